#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The items of one command line or hand-over (StartArgs), opened a slice at a time: a slice ends after SliceMs,
// and until the next one the window paints and takes input, so that a thousand files never freeze it. A batch of
// a few items opens at once. While a dialog is open the batch waits, so that it never opens a box inside another.
class OpenBatch : public QObject
{
    Q_OBJECT

public:
    struct Steps
    {
        // The file of an item, and an item that cannot be opened (its bytes), as StartArgs::apply calls them.
        std::function<void(const QString &)> open;
        std::function<void(const QByteArray &)> refuse;
        // Around each slice: opened counts the items done so far of total.
        std::function<void()> sliceStarting;
        std::function<void(int opened, int total)> sliceEnded;
        // After the last item; not when cancelled.
        std::function<void()> finished;
    };

    // pendingLine is the window's "-line=" value, carried from item to item and from slice to slice.
    OpenBatch(QObject *parent, const QStringList &items, int &pendingLine, Steps steps);

    // Opens the first slice now; the rest follow from the event loop.
    void start();
    // Opens nothing more; finished is not called.
    void cancel();
    bool isRunning() const { return m_running; }

    static constexpr int SliceMs = 100;
    // A slice opens at least these many items, whatever the time: a batch of this many opens at once.
    static constexpr int FewItems = 32;
    // How long the batch waits before it looks again whether the dialog that holds it up has closed.
    static constexpr int DialogWaitMs = 200;

signals:
    // After finished; not when cancelled.
    void ended();

private:
    void runSlice();

    QStringList m_items;
    qsizetype m_next = 0;
    int &m_pendingLine;
    Steps m_steps;
    bool m_running = false;
};
