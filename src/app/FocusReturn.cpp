#include "FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
// How long after the close the system's own focus change still counts as part of it.
constexpr qint64 CloseSettlesMs = 500;
}

FocusReturn::FocusReturn(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!focus)
            check();
    });
}

bool FocusReturn::isOurs(const QWidget *w) const
{
    if (w == m_window || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    const QWidget *top = w;
    while (const QWidget *parent = top->parentWidget())
        top = parent->window();
    return top == m_window || top == w;
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto *closed = static_cast<QWidget *>(watched);
    if (!isOurs(closed))
        return false;
    // Only when the program has the keyboard: a window closed while another program is in front gives nothing back.
    // (Some systems have already taken the activation from the window by now, but not yet its focus.)
    const QWidget *active = QApplication::activeWindow();
    const QWindow *focus = QGuiApplication::focusWindow();
    if (active != closed && active != m_window && !(focus && focus == closed->windowHandle()))
        return false;
    m_closed.start();
    QTimer::singleShot(0, this, &FocusReturn::check);
    return false;
}

void FocusReturn::check()
{
    if (!m_closed.isValid() || m_closed.elapsed() > CloseSettlesMs)
        return;
    const QWindow *focus = QGuiApplication::focusWindow();
    if (QApplication::activeWindow() && focus && focus->isVisible())
        return;
    m_closed.invalidate();
    // A box closed over a dialog gives the keyboard to that dialog.
    QWidget *to = QApplication::activeModalWidget();
    if (!to)
        to = m_window;
    if (to && to->isVisible())
        to->activateWindow();
}
