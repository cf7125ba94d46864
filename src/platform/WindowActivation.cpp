#include "WindowActivation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if __has_include(<xcb/xcb.h>) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define TLN_HAS_XCB 1
#endif

namespace {
// Long enough for the server's answer to the first request to have come back.
constexpr int SecondRequestMs = 200;

#ifdef TLN_HAS_XCB
void requestNow(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow *handle = window->windowHandle();
    if (!x11 || !handle || !handle->isExposed())
        return;
    xcb_connection_t *connection = x11->connection();
    // As of the server's own now: never older than the window manager's last move of the keyboard.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(handle->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}
#endif
} // namespace

void WindowActivation::activate(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    window->activateWindow();
#ifdef TLN_HAS_XCB
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    QTimer::singleShot(SecondRequestMs, window, [target = QPointer<QWidget>(window)] {
        if (!target || !target->isVisible())
            return;
        const QWindow *focus = QGuiApplication::focusWindow();
        if (focus && focus == target->windowHandle())
            return;
        // Another window of ours took the keyboard meanwhile: that was meant.
        if (focus)
            return;
        requestNow(target);
    });
#endif
}
