#include "FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "WindowActivation.h"

namespace {
// How long after the close the system's own focus change still counts as part of it. On X11 a loss is told only
// after 0.4 s spent waiting for a focus that might follow it, and a window manager may take the keyboard away
// only after the program had it back.
constexpr qint64 CloseSettlesMs = 1500;
constexpr const char *OpenedWithKeyboard = "tlnOpenedWithKeyboard";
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

bool FocusReturn::hasKeyboard() const
{
    return QApplication::activeWindow() || QGuiApplication::focusWindow() || m_closePending
           || (m_closed.isValid() && m_closed.elapsed() <= CloseSettlesMs);
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!isOurs(window))
        return false;
    if (type == QEvent::Show) {
        // Opened from the program's own keys: a window manager that leaves the keyboard with the window under the
        // pointer may never make it the active window, and its keys reach it all the same.
        window->setProperty(OpenedWithKeyboard, hasKeyboard());
        return false;
    }
    // Only when the program has the keyboard, or had it when the window opened: a window closed while another
    // program is in front gives nothing back. The closing window itself may have lost the activation by now; the
    // focus can even be in a list it popped up (a file name's completions take the Return that accepts the file
    // dialog, and close after it).
    if (!hasKeyboard() && !window->property(OpenedWithKeyboard).toBool())
        return false;
    m_closed.invalidate();
    m_closePending = true;
    QTimer::singleShot(0, this, &FocusReturn::check);
    return false;
}

void FocusReturn::check()
{
    // The moments after the close count from when the program gets back to its events: what an accepted dialog
    // set going (a large file's load) may have held it up for long, and the system's focus events wait till then.
    if (m_closePending) {
        m_closePending = false;
        m_closed.start();
    }
    if (!m_closed.isValid() || m_closed.elapsed() > CloseSettlesMs)
        return;
    const QWindow *focus = QGuiApplication::focusWindow();
    if (QApplication::activeWindow() && focus && focus->isVisible())
        return;
    // Still watched after this: a loss that follows within the moments after the close is given back as well.
    // A box closed over a dialog gives the keyboard to that dialog.
    QWidget *to = QApplication::activeModalWidget();
    if (!to)
        to = m_window;
    if (to && to->isVisible())
        WindowActivation::activate(to);
}
