// tln-bench handover [N] [--missing] [--runs R]: a real main window (settings in a scratch store) is handed N
// existing small files (3,000 by default) in one hand-over message, as a second start hands them over. Reported are
// the time from the message to the last file's tab being current with everything the opening left for the event
// loop done, and the longest pause of the window's event loop meanwhile: the longest a key typed then would have
// waited. --missing hands over N names of files that do not exist, and the question about them is answered No.
// Run it offscreen or, with DISPLAY set, in a real X server.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "BenchCommand.h"
#include "BenchStats.h"
#include "MainWindow.h"
#include "Prompter.h"
#include "StartArgs.h"
#include "TabWidget.h"

namespace {

struct Figures
{
    double totalMs = 0;
    double longestPauseMs = 0;
    int pausesOver100 = 0;
    int tabs = 0;
};

// Measures the gaps between the turns of the event loop with a timer that runs at every turn: a key typed meanwhile
// waits as long as the gap it falls into.
class PauseProbe : public QObject
{
public:
    PauseProbe()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            const double gap = now - m_last;
            longest = std::max(longest, gap);
            if (gap > 100)
                ++over100;
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        longest = 0;
        over100 = 0;
        m_timer.start(0);
    }
    void stop()
    {
        // The turn that ends the measure counts too.
        const double now = m_clock.nsecsElapsed() / 1e6;
        longest = std::max(longest, now - m_last);
        m_timer.stop();
    }

    double longest = 0;
    int over100 = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
};

// Answers No where a box asks, and counts the boxes.
class NoPrompter : public RecordingPrompter
{
public:
    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override
    {
        ++asked;
        RecordingPrompter::message(icon, title, text, buttons, defaultButton);
        return buttons & No ? int(No) : defaultAnswer(buttons, defaultButton);
    }
    int asked = 0;
};

Figures handOver(const QStringList &files, bool missing)
{
    NoPrompter prompter;
    Prompter::set(&prompter);
    // The window roots its FileSystem pane at the folder it starts in, which an earlier run left at the files'
    // folder: listing thousands of names there is no part of a hand-over.
    QDir::setCurrent(QDir::tempPath());
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat);
    MainWindow window(QStringList(), &store);
    window.resize(1200, 900);
    window.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    Figures f;
    PauseProbe probe;
    QElapsedTimer clock;
    bool done = false;
    QTimer::singleShot(0, &window, [&] {
        probe.start();
        clock.start();
        window.onRecieved(StartArgs::toMessage(files).toUtf8());
    });
    // Done once the batch has ended with the last file's tab current, and what it posted has been delivered.
    QTimer watch;
    bool markerPosted = false;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (markerPosted || !clock.isValid() || window.isOpeningFiles())
            return;
        const int count = window.tabWidget()->count();
        if (missing ? prompter.asked == 0
                    : count < files.size() || window.indexOfFile(files.last()) != window.tabWidget()->currentIndex())
            return;
        markerPosted = true;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                f.totalMs = clock.nsecsElapsed() / 1e6;
                probe.stop();
                done = true;
            },
            Qt::QueuedConnection);
    });
    watch.start(5);
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 30 * 60 * 1000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    f.longestPauseMs = probe.longest;
    f.pausesOver100 = probe.over100;
    f.tabs = missing ? files.size() : window.tabWidget()->count();
    Prompter::set(nullptr);
    return f;
}

int runHandOver(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    int runs = 1;
    QStringList positional;
    const bool missing = args.contains(QStringLiteral("--missing"));
    if (!takeRuns(args, runs, positional) || runs < 1 || positional.removeAll(QStringLiteral("--missing")) > 1
        || positional.size() > 1) {
        err << "usage: tln-bench handover [N] [--missing] [--runs R]\n";
        return 2;
    }
    bool ok = true;
    const int n = positional.isEmpty() ? 3000 : positional.first().toInt(&ok);
    if (!ok || n < 1) {
        err << "usage: tln-bench handover [N] [--missing] [--runs R]\n";
        return 2;
    }
    QTemporaryDir files;
    QStringList names;
    for (int i = 0; i < n; ++i) {
        names << files.filePath(QStringLiteral("f%1.txt").arg(i));
        if (missing)
            continue;
        QFile file(names.last());
        if (!file.open(QIODevice::WriteOnly) || file.write("one\ntwo\nthree\n") != 14) {
            err << "cannot write " << names.last() << "\n";
            return 1;
        }
    }
    std::vector<double> totals;
    std::vector<double> pauses;
    for (int run = 0; run < runs; ++run) {
        const Figures f = handOver(names, missing);
        if (f.tabs < n) {
            err << "only " << f.tabs << " tabs of " << n << "\n";
            return 1;
        }
        totals.push_back(f.totalMs);
        pauses.push_back(f.longestPauseMs);
        out << QStringLiteral("hand-over of %1 %2 (%3): %4 ms in all, longest pause of the event loop %5 ms, "
                              "%6 pauses over 100 ms   target: linear in N, every pause <= 100 ms\n")
                   .arg(n)
                   .arg(missing ? QStringLiteral("missing names") : QStringLiteral("files"))
                   .arg(QGuiApplication::platformName())
                   .arg(f.totalMs, 0, 'f', 0)
                   .arg(f.longestPauseMs, 0, 'f', 1)
                   .arg(f.pausesOver100);
        out.flush();
    }
    if (runs > 1)
        out << QStringLiteral("median of %1 runs: %2 ms in all, longest pause %3 ms\n")
                   .arg(runs)
                   .arg(percentile(totals, 0.5), 0, 'f', 0)
                   .arg(percentile(pauses, 0.5), 0, 'f', 1);
    out.flush();
    // Tearing down windows of thousands of tabs is no part of the figures.
    std::fflush(nullptr);
    _exit(0);
}

const BenchCommand handOverCommand("handover", "handover [N] [--missing] [--runs R]", runHandOver);

} // namespace
