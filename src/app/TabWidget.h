#pragma once

#include <QWidget>

#include <vector>

class QStyleOptionTabWidgetFrame;
class TabBar;

// The main window's tabs: the tab bar (TabBar) over the page of the current tab, in the style's frame. Its own
// rather than the toolkit's tab widget, whose bar places all tabs again for each one added and whose stack of pages
// looks at every page whenever it is laid out: a hand-over of thousands of files took the square of their number.
// Here adding a tab at the end, closing one and showing another cost the same whatever the number of tabs.
// It answers as the toolkit's does, as far as the window uses it: a page is shown only while it is current, a page
// taken out stays the caller's (not deleted), and a page deleted takes its tab with it.
class TabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);

    int addTab(QWidget *page, const QString &text) { return insertTab(count(), page, text); }
    int insertTab(int index, QWidget *page, const QString &text);
    void removeTab(int index);
    int count() const { return int(m_pages.size()); }
    int currentIndex() const;
    QWidget *currentWidget() const;
    QWidget *widget(int index) const;
    // Looks at the pages before it.
    int indexOf(const QWidget *page) const;
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    QString tabToolTip(int index) const;
    void setTabToolTip(int index, const QString &tip);
    bool isMovable() const;
    void setMovable(bool movable);
    TabBar *tabBar() const { return m_bar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *page);

signals:
    void currentChanged(int index);
    void tabCloseRequested(int index);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void barCurrentChanged(int index);
    void barTabMoved(int from, int to);
    // Shows the page of tab index in place of the one shown.
    void showPage(int index);
    void takeOut(int index, bool deleted);
    void moveTo(QWidget *page, QWidget *parent);
    void layOut();
    void initFrameOption(QStyleOptionTabWidgetFrame *option) const;

    TabBar *m_bar;
    // The shown page's parent, under the bar inside the frame; the others wait in a parent that is never shown, for
    // a paint walks all the children of what it paints, shown or not.
    QWidget *m_stack;
    QWidget *m_waiting;
    bool m_moving = false;
    std::vector<QWidget *> m_pages;
    // The page shown, which is the current tab's once the bar has told its change.
    QWidget *m_shown = nullptr;
    QRect m_panel;
};
