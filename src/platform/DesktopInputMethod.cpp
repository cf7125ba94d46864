/*
 * Turns composition on or off for one widget and tells the application's input method, dropping
 * any text being composed on close.
 */
#include "DesktopInputMethod.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

std::unique_ptr<InputMethodControl> InputMethodControl::create()
{
    return std::make_unique<DesktopInputMethod>();
}

void DesktopInputMethod::setOpen(QObject *widget, bool open)
{
    auto *w = qobject_cast<QWidget *>(widget);
    // Non-widgets and widgets already in the wanted state return early, so no reset or update is
    // sent.
    if (!w || w->testAttribute(Qt::WA_InputMethodEnabled) == open)
        return;
    w->setAttribute(Qt::WA_InputMethodEnabled, open);
    if (QInputMethod *im = QGuiApplication::inputMethod()) {
        if (!open)
            im->reset();
        // The platform asks again whether the focus widget takes composed text.
        if (w->hasFocus())
            im->update(Qt::ImEnabled);
    }
}
