#pragma once

#include <QSize>
#include <QSplitter>

// The splitter that holds a tab's views. The window's layout asks the tab widget, and so its current page, for size
// hints whenever it is laid out; working them out again from the views each time is a walk through every widget of
// them. The hints are kept until the views, their visibility or the splitter's look change.
//
// No Q_OBJECT: the window tells its pages by the class name QSplitter.
class PageSplitter : public QSplitter
{
public:
    explicit PageSplitter(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    // hint, or the splitter's own answer kept there.
    template <typename Compute>
    QSize kept(QSize &hint, Compute compute) const;
    void forgetHints() const;

    mutable QSize m_sizeHint;
    mutable QSize m_minimumSizeHint;
    // The orientation the hints were worked out for: it may change without an event to the splitter.
    mutable Qt::Orientation m_hintOrientation = Qt::Horizontal;
};
