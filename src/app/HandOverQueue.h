#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

// Hand-over messages wait here while a dialog is open or an earlier hand-over is being applied (which may go on
// from the event loop), and are applied together once the window is free again: a message never opens a box inside
// another box.
class HandOverQueue : public QObject
{
    Q_OBJECT

public:
    // Calls done once the items are applied, at once or later.
    using Apply = std::function<void(const QStringList &items, int dropped, const std::function<void()> &done)>;

    // apply gets the items of every message that waited, in the order they came, and how many were dropped.
    HandOverQueue(QWidget *window, Apply apply);

    // Applies the message now when the window is free, else when it becomes free.
    void add(const QByteArray &message);
    int waiting() const { return static_cast<int>(m_waiting.size()); }

    // Beyond these, further messages are dropped (and counted) until the waiting ones are applied.
    static constexpr int MaxWaiting = 1000;
    static constexpr qsizetype MaxWaitingChars = qsizetype(16) << 20;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWaiting();

    QWidget *m_window;
    Apply m_apply;
    QList<QByteArray> m_waiting;
    qsizetype m_waitingChars = 0;
    int m_dropped = 0;
    bool m_applying = false;
};
