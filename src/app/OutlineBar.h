#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class EditView;
class OutlineLayout;

// The outline pane: the current view's structure as a tree under a title entry. Enter or a double click on an
// entry asks for a jump to its line; Tab asks for the filter. The entries are drawn straight from the layout, a
// screenful at a time, and nothing is made per entry, so a million entries cost the window no more than ten.
// Entries are numbered in tree order, the title being 0, whether a folded entry hides them or not. The refresh
// remembers here what the tree was built from.
class OutlineBar : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // The role under which data() gives an entry's line, counted from 1 (none for the title and for qualifiers).
    static constexpr int LineRole = Qt::UserRole + 2;

    explicit OutlineBar(QWidget *parent = nullptr);
    ~OutlineBar() override;

    // Shows the title and the entries under it. When the layout was compared with the one shown, the entries the
    // two share keep their state (folded, current, first in view); otherwise all is unfolded and none is current.
    void setOutline(const QString &title, std::shared_ptr<const OutlineLayout> layout);
    void clearOutline();
    const std::shared_ptr<const OutlineLayout> &layout() const { return m_layout; }

    // The title included; 0 when cleared.
    int entryCount() const;
    // Display, tool tip and decoration, and LineRole.
    QVariant data(int entry, int role) const;
    QString text(int entry) const;
    int depth(int entry) const;
    bool hasChildren(int entry) const;
    bool isExpanded(int entry) const;
    void setExpanded(int entry, bool expanded);
    int currentEntry() const { return m_current; }
    // -1 for none; scrolls to it.
    void setCurrentEntry(int entry);
    // Where the entry lies in the viewport (also outside its area); empty when a folded entry hides it.
    QRect entryRect(int entry) const;
    // -1 below the last.
    int entryAt(const QPoint &viewportPos) const;
    void scrollToEntry(int entry);

    // Emits jump(line - 1) for the current entry when it has a line.
    void jumpToCurrent();

    // The most entries drawn or laid out in one go.
    qint64 largestBatch() const { return m_largestBatch; }

    QPointer<EditView> m_view;
    int m_changeCount = -1;
    // Started at each rebuild; invalid before the first.
    QElapsedTimer m_lastBuild;
    // What the refresh built the tree for: title, type and filter.
    QStringList m_key;

signals:
    void focusIn();
    // A document line counted from 0.
    void jump(int line);
    void tabPressed();

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // Rows are the entries shown: those a folded entry hides are left out.
    int rowCount() const { return entryCount() - m_hiddenTotal; }
    int entryOfRow(int row) const;
    // -1 when hidden.
    int rowOfEntry(int entry) const;
    int subtreeEnd(int entry) const;
    int parentOf(int entry) const;
    QRect branchRect(int entry, int y) const;
    void drawEntry(QPainter &painter, int entry, int y);
    void refold();
    void updateScrollBars();
    void updateMetrics();
    void moveCurrent(int entry);
    void keyboardSearch(const QString &text);

    QString m_title;
    std::shared_ptr<const OutlineLayout> m_layout;
    // Folded entries, ascending.
    std::vector<int> m_folded;
    // The entries they hide: runs starting at start, apart and ascending, with the hidden entries before each.
    struct Hidden
    {
        int start;
        int count;
        int before;
    };
    std::vector<Hidden> m_hidden;
    int m_hiddenTotal = 0;
    int m_current = -1;
    int m_rowHeight = 20;
    int m_indent = 20;
    qint64 m_largestBatch = 0;
    QString m_search;
    QElapsedTimer m_searchTime;
};
