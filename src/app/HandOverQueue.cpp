#include "HandOverQueue.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "StartArgs.h"

HandOverQueue::HandOverQueue(QWidget *window, std::function<void(const QStringList &, int)> apply)
    : QObject(window)
    , m_window(window)
    , m_apply(std::move(apply))
{
    // A modal dialog that closes unblocks the window.
    m_window->installEventFilter(this);
}

void HandOverQueue::add(const QString &message)
{
    if (m_waiting.size() >= MaxWaiting || m_waitingChars + message.size() > MaxWaitingChars) {
        ++m_dropped;
        return;
    }
    m_waiting << message;
    m_waitingChars += message.size();
    applyWaiting();
}

void HandOverQueue::applyWaiting()
{
    // Inside a dialog's own event loop: later, when it has closed and its loop has returned.
    while (!m_applying && !QApplication::activeModalWidget() && !m_waiting.isEmpty()) {
        QStringList items;
        for (const QString &message : std::as_const(m_waiting))
            items += StartArgs::fromMessage(message);
        m_waiting.clear();
        m_waitingChars = 0;
        const int dropped = m_dropped;
        m_dropped = 0;
        m_applying = true;
        m_apply(items, dropped);
        m_applying = false;
    }
}

bool HandOverQueue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowUnblocked && !m_waiting.isEmpty())
        QTimer::singleShot(0, this, &HandOverQueue::applyWaiting);
    return false;
}
