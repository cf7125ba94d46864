#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

// Keys as the window system hands them over: posted to the window that has the keyboard when each is typed (the
// fallback's window when none has), handled whenever the program gets to them, none waiting for the one before.
namespace PostedKeys {

inline void postKey(QWidget *fallback, QChar c)
{
    QWindow *to = QGuiApplication::focusWindow();
    if (!to)
        to = fallback->window()->windowHandle();
    int key = 0;
    const QString text(c);
    if (c == QLatin1Char('\b'))
        key = Qt::Key_Backspace;
    else if (c == QLatin1Char('\r'))
        key = Qt::Key_Return;
    else if (c.isLetter())
        key = Qt::Key_A + (c.toLower().unicode() - u'a');
    else
        key = c.unicode(); // digits, space and punctuation have their ASCII codes as keys
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace PostedKeys
