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
// The X connection, only on the X platform and only while it works: another platform (the offscreen one) may answer
// the X11 interface with no connection behind it, and a broken connection takes no more requests.
xcb_connection_t *liveConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    return connection;
}

void requestNow(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle || !handle->isExposed())
        return;
    xcb_connection_t *connection = liveConnection();
    if (!connection)
        return;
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
    if (!liveConnection())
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
