#pragma once

#include <QSize>
#include <QString>
#include <QTabBar>

#include <vector>

class QStyleOptionTab;

// The tab bar of the main window's tabs: every tab has a close mark, which the bar paints and answers itself. The
// toolkit's close buttons are a widget each, and every one added lays all the tabs out again with their widgets,
// so that a thousand tabs took minutes to open. For the same reason the size of each tab is kept until its text
// changes: the bar asks for the sizes of all its tabs whenever one is added.
class TabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TabBar(QWidget *parent = nullptr);

    // Where the close mark of tab index is; empty when the tab is not shown.
    QRect closeRect(int index) const;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void initStyleOption(QStyleOptionTab *option, int tabIndex) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void tabLayoutChange() override;

private:
    struct Size
    {
        QString text;
        qint64 icon = 0;
        bool selected = false;
        QSize size;
    };

    QSize closeSize() const;
    int closeAt(const QPoint &pos) const;
    // The size of tab index from sizes, or computed by compute and kept there.
    template <typename Compute>
    QSize kept(std::vector<Size> &sizes, int index, Compute compute) const;
    void forgetSizes();

    mutable std::vector<Size> m_sizes;
    mutable std::vector<Size> m_minimumSizes;
    // The close mark under the mouse, and the one pressed (-1 for none).
    int m_hovered = -1;
    int m_pressed = -1;
    // A tab is being dragged: the marks would not move with it.
    QPoint m_pressPos;
    bool m_tabPressed = false;
    bool m_dragging = false;
    // Inside the toolkit's paint of the tabs.
    bool m_painting = false;
};
