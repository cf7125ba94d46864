#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTreeWidget>

class EditView;

// The outline pane: a tree of the current view's structure. Enter or a double click on an entry asks for a jump
// to its line; Tab asks for the filter. The refresh remembers here what the tree was built from.
class OutlineBar : public QTreeWidget
{
    Q_OBJECT

public:
    // Item data role of the entry's line, counted from 1 (0: the title node, which does not jump).
    static constexpr int LineRole = Qt::UserRole + 2;

    explicit OutlineBar(QWidget *parent = nullptr);

    // Emits jump(line - 1) for the current entry when it has a line.
    void jumpToCurrent();

    QPointer<EditView> m_view;
    int m_changeCount = -1;
    // Started at each rebuild; invalid before the first.
    QElapsedTimer m_lastBuild;

signals:
    void focusIn();
    // A document line counted from 0.
    void jump(int line);
    void tabPressed();

protected:
    bool event(QEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
};
