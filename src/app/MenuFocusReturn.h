#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QMenuBar;
class QWidget;

// A menu of the bar closed with Esc gives the keyboard back to the widget that had it before the bar took it (the
// view, the find box), as a second Esc would. The bar would otherwise keep it with nothing shown open, and the next
// letters typed would open its menus and run their commands.
class MenuFocusReturn : public QObject
{
public:
    // Watches the menus of bar as they are now; made and owned by bar. elsewhere gives the keyboard away when the
    // widget that had it is gone.
    MenuFocusReturn(QMenuBar *bar, std::function<void()> elsewhere);

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    void check();

    QMenuBar *m_bar;
    std::function<void()> m_elsewhere;
    // Had the keyboard when the bar took it.
    QPointer<QWidget> m_before;
};
