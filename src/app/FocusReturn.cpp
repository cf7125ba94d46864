#include "FocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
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

bool FocusReturn::isOurs(const QDialog *dialog) const
{
    const QWidget *top = dialog;
    while (const QWidget *parent = top->parentWidget())
        top = parent->window();
    return top == m_window || top == dialog;
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->isWindow() || !isOurs(dialog))
        return false;
    // Only when the program has the keyboard: a dialog closed while another program is in front gives nothing back.
    // (Some systems have already taken the activation from the dialog by now, but not yet its focus.)
    const QWidget *active = QApplication::activeWindow();
    const QWindow *focus = QGuiApplication::focusWindow();
    if (active != dialog && active != m_window && !(focus && focus == dialog->windowHandle()))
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
