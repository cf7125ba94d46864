#include "OpenBatch.h"

#include <QApplication>
#include <QTimer>

#include "StartArgs.h"

OpenBatch::OpenBatch(QObject *parent, const QStringList &items, int &pendingLine, Steps steps)
    : QObject(parent)
    , m_items(items)
    , m_pendingLine(pendingLine)
    , m_steps(std::move(steps))
{
}

void OpenBatch::start()
{
    m_running = true;
    runSlice();
}

qint64 OpenBatch::workDone() const
{
    return m_steps.work ? m_steps.work() : 0;
}

void OpenBatch::cancel()
{
    m_running = false;
}

void OpenBatch::runSlice()
{
    if (!m_running)
        return;
    // A box of a slice would stand in the dialog's own loop.
    if (m_next > 0 && QApplication::activeModalWidget()) {
        QTimer::singleShot(DialogWaitMs, this, &OpenBatch::runSlice);
        return;
    }
    if (m_steps.sliceStarting)
        m_steps.sliceStarting();
    const qsizetype first = m_next;
    const qint64 workBefore = workDone();
    while (m_running && m_next < m_items.size()) {
        // One item at a time: "-line=" goes on in m_pendingLine to the file after it.
        StartArgs::apply({m_items.at(m_next)}, m_pendingLine, m_steps.open, m_steps.refuse);
        ++m_next;
        const qsizetype opened = m_next - first;
        if (first == 0 ? opened >= FewItems
                       : opened >= SliceItems || opened * ItemWork + workDone() - workBefore >= SliceWork)
            break;
    }
    if (m_steps.sliceEnded)
        m_steps.sliceEnded(int(m_next), int(m_items.size()));
    if (!m_running)
        return;
    if (m_next < m_items.size()) {
        // After what is waiting, the paints of this slice among it.
        QTimer::singleShot(0, this, &OpenBatch::runSlice);
        return;
    }
    // A batch that went on from the event loop ends in a turn of its own: its end is work of its own.
    if (first > 0) {
        QTimer::singleShot(0, this, &OpenBatch::finish);
        return;
    }
    finish();
}

void OpenBatch::finish()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_steps.finished)
        m_steps.finished();
    emit ended();
}
