/*
 * An application-wide event filter that acts on each dialog's Show. When the dialog has no focus
 * widget yet, focus goes to the first widget of its tab chain that takes tab focus, is enabled, is
 * visible and lies inside the dialog, unless that widget is a push button.
 */
#include "DialogOpeningFocus.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPushButton>

DialogOpeningFocus::DialogOpeningFocus(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

QWidget *DialogOpeningFocus::openingFocus(QWidget *dialog)
{
    // Walks the focus chain from the dialog until it comes back to the dialog, skipping other
    // windows and widgets that cannot take the keyboard.
    for (QWidget *w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        if (w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(dialog)
            || !dialog->isAncestorOf(w))
            continue;
        // Only the first widget that qualifies decides: a push button gives null.
        return qobject_cast<QPushButton *>(w) ? nullptr : w;
    }
    return nullptr;
}

bool DialogOpeningFocus::eventFilter(QObject *watched, QEvent *event)
{
    // Show comes before the window is on the screen, and before QDialog looks for a focus widget of its own.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    // A dialog that already has a focus widget keeps it.
    if (!dialog || !dialog->isWindow() || dialog->focusWidget())
        return false;
    if (QWidget *first = openingFocus(dialog))
        first->setFocus(Qt::ActiveWindowFocusReason);
    // Always false, so the Show event still reaches the dialog.
    return false;
}
