#include "MenuFocusReturn.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

MenuFocusReturn::MenuFocusReturn(QMenuBar *bar, std::function<void()> elsewhere)
    : QObject(bar)
    , m_bar(bar)
    , m_elsewhere(std::move(elsewhere))
{
    connect(qApp, &QApplication::focusChanged, this, &MenuFocusReturn::onFocusChanged);
    const QList<QAction *> actions = bar->actions();
    for (QAction *a : actions) {
        // The bar takes the keyboard after the menu has gone, in the same key press: the check waits for it.
        if (QMenu *menu = a->menu())
            connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &MenuFocusReturn::check); });
    }
}

void MenuFocusReturn::onFocusChanged(QWidget *old, QWidget *now)
{
    if (now == m_bar && old && old != m_bar && old->window() == m_bar->window())
        m_before = old;
}

void MenuFocusReturn::check()
{
    // Another menu of the bar opened meanwhile (Left or Right), or a command took the keyboard elsewhere: nothing
    // to give back.
    if (QApplication::activePopupWidget() || QApplication::focusWidget() != m_bar)
        return;
    QWidget *to = m_before;
    m_before = nullptr;
    if (to && to->isVisible() && to->isEnabled())
        to->setFocus(Qt::MenuBarFocusReason);
    else if (m_elsewhere)
        m_elsewhere();
}
