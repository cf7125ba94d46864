#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The items of one command line or hand-over (StartArgs), opened a slice at a time: a slice ends after a bounded
// amount of work, and until the next one the window paints and takes input, so that thousands of files never
// freeze it. The bound is one of work, not of time, so that a slice does as much on a busy machine as on an idle
// one. A batch of a few items opens at once. While a dialog is open the batch waits, so that it never opens a box
// inside another.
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
        // After the last item, in a turn of the event loop of its own when the batch went on from the event loop;
        // not when cancelled.
        std::function<void()> finished;
        // The work done so far, in entries walked (WalkCounter) and the like; none: items are counted alone.
        std::function<qint64()> work;
    };

    // pendingLine is the window's "-line=" value, carried from item to item and from slice to slice.
    OpenBatch(QObject *parent, const QStringList &items, int &pendingLine, Steps steps);

    // Opens the first slice now; the rest follow from the event loop.
    void start();
    // Opens nothing more; finished is not called.
    void cancel();
    bool isRunning() const { return m_running; }

    // A batch opens its first these many items at once, whatever they cost.
    static constexpr int FewItems = 32;
    // A later slice opens at most these many items, and ends sooner once its work has come to SliceWork, each item
    // counting ItemWork besides what work tells (the tabs looked at, the folder entries read, the text loaded):
    // some 10 ms of an idle desktop machine's time.
    static constexpr int SliceItems = 16;
    static constexpr qint64 SliceWork = 50000;
    static constexpr qint64 ItemWork = 1500;
    // How long the batch waits before it looks again whether the dialog that holds it up has closed.
    static constexpr int DialogWaitMs = 200;

signals:
    // After finished; not when cancelled.
    void ended();

private:
    void runSlice();
    void finish();
    qint64 workDone() const;

    QStringList m_items;
    qsizetype m_next = 0;
    int &m_pendingLine;
    Steps m_steps;
    bool m_running = false;
};
