#include "HandOverQueue.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "StartArgs.h"

HandOverQueue::HandOverQueue(QWidget *window, Apply apply)
    : QObject(window)
    , m_window(window)
    , m_apply(std::move(apply))
{
    // A modal dialog that closes unblocks the window.
    m_window->installEventFilter(this);
}

void HandOverQueue::add(const QByteArray &message)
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
        for (const QByteArray &message : std::as_const(m_waiting))
            items += StartArgs::fromMessage(message);
        m_waiting.clear();
        m_waitingChars = 0;
        const int dropped = m_dropped;
        m_dropped = 0;
        m_applying = true;
        // 0 while applying, 1 when done came meanwhile, 2 once apply has returned without it.
        const auto state = std::make_shared<int>(0);
        m_apply(items, dropped, [self = QPointer<HandOverQueue>(this), state] {
            if (*state == 0) {
                *state = 1;
            } else if (self) {
                self->m_applying = false;
                QTimer::singleShot(0, self, &HandOverQueue::applyWaiting);
            }
        });
        if (*state == 0) {
            // Goes on from the event loop; what comes meanwhile waits for its done.
            *state = 2;
            return;
        }
        m_applying = false;
    }
}

bool HandOverQueue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowUnblocked && !m_waiting.isEmpty())
        QTimer::singleShot(0, this, &HandOverQueue::applyWaiting);
    return false;
}
