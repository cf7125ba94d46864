#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QStyleOptionTab;
class QToolButton;

// The bar of the main window's tabs: their names side by side in the style's look, each with a close mark, the
// current one raised, scroll arrows when they are wider than the bar; a tab is chosen by a click or the wheel and
// moved by dragging it. Its own rather than the toolkit's, whose bar places every tab again and looks at all of them
// for each one added, which made a hand-over of thousands of files take the square of their number. Here each tab's
// width is measured once for its text, and places are kept from the first tab on: a tab added at the end is placed
// alone, and a paint draws only the tabs it shows.
class TabBar : public QWidget
{
    Q_OBJECT

public:
    explicit TabBar(QWidget *parent = nullptr);

    int count() const { return int(m_tabs.size()); }
    int addTab(const QString &text) { return insertTab(count(), text); }
    // The first tab becomes current; the current one stays current when another comes before it.
    int insertTab(int index, const QString &text);
    // When the current tab goes, the one after it becomes current, else the one before.
    void removeTab(int index);
    void moveTab(int from, int to);
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    QString tabToolTip(int index) const;
    void setTabToolTip(int index, const QString &tip);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    bool isMovable() const { return m_movable; }
    void setMovable(bool movable) { m_movable = movable; }

    // Where tab index is in the bar, scrolled as it is (outside the bar when scrolled away); empty for no tab.
    QRect tabRect(int index) const;
    // Where the close mark of tab index is.
    QRect closeRect(int index) const;
    // The tab at pos among those the bar shows, or -1.
    int tabAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);
    void tabCloseRequested(int index);
    void tabMoved(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Tab
    {
        QString text;
        QString toolTip;
        // Measured for the text; -1 until then.
        int width = -1;
    };

    QSize closeSize() const;
    int tabHeight() const;
    int tabWidth(int index) const;
    // The left edge of tab index before scrolling; of count() the width of all tabs.
    int leftOf(int index) const;
    // The first tab whose right edge passes x (before scrolling), or count().
    int firstEndingAfter(int x) const;
    void forgetPlacesFrom(int index);
    void forgetSizes();
    // The width the tabs are shown in: the bar's, less the scroll arrows when they are shown.
    int shownWidth() const;
    void placeArrows();
    void setOffset(int offset);
    void makeVisible(int index);
    void scrollBack();
    void scrollOn();
    // After the tabs changed: arrows, the current tab in sight, the paint, and the size asked again.
    void tabsChanged();
    void initStyleOption(QStyleOptionTab *option, int index) const;
    // Where the close mark is in the tab that option describes.
    QRect markRect(const QStyleOptionTab &option) const;
    int closeAt(const QPoint &pos) const;
    void setHovered(int tab, int mark);

    std::vector<Tab> m_tabs;
    // The left edges of the first tabs, from tab 0 on, and after the last one kept the right edge of that one.
    mutable std::vector<int> m_left{0};
    mutable int m_tabHeight = -1;
    int m_current = -1;
    bool m_movable = false;
    // How far the tabs are scrolled to the left.
    int m_offset = 0;
    QToolButton *m_back = nullptr;
    QToolButton *m_on = nullptr;
    // The tab and the close mark under the mouse, and the mark pressed (-1 for none).
    int m_hoveredTab = -1;
    int m_hoveredMark = -1;
    int m_pressedMark = -1;
    // The tab pressed, which a drag moves; where it was pressed.
    int m_pressedTab = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    // Wheel turns not yet taken as a tab.
    int m_wheelDelta = 0;
};
