// tln-bench refresh: how much of each second the GUI thread spends on the preview and outline docks while a large
// file is typed into. The window runs with both docks shown and then with both hidden, typing the same way; the
// difference of the event loop's busy time is what the refresh costs.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTextEdit>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/resource.h>

#include "BenchCommand.h"
#include "EditView.h"
#include "MainWindow.h"
#include "OutlineBar.h"
#include "OutlineSource.h"

namespace {

const char *const usage = "refresh FILE [--seconds N] [--at body|name|newline] [--first-keys N [--interval MS]]";

struct Busy
{
    qint64 totalNs = 0;   // processor time of the GUI thread
    qint64 longestNs = 0; // wall time of the longest stretch
};

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Runs the events for ms milliseconds while typing at pos every 100 ms; the GUI thread's processor time spent
// handling them (wall time would count what other processes take on a shared machine), and the longest stretch.
Busy typeAndMeasure(EditView *view, int pos, const QString &typed, int ms)
{
    Busy busy;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        view->insertTextAt(pos, typed);
        pos += int(typed.size());
    });
    typing.start(100);
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < ms) {
        QElapsedTimer stretch;
        stretch.start();
        const qint64 cpu = threadCpuNs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        busy.totalNs += threadCpuNs() - cpu;
        busy.longestNs = std::max(busy.longestNs, stretch.nsecsElapsed());
        QThread::msleep(1);
    }
    return busy;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Keys typed into the view right after the window opens with the HTML dock shown, one every intervalMs: for each,
// from when it was due to when it and its repaint were handled.
int typeFirstKeys(MainWindow &w, EditView *view, int keys, int intervalMs)
{
    QTextStream out(stdout);
    auto *html = w.findChild<QDockWidget *>(QStringLiteral("HTML"));
    html->setVisible(true);
    html->raise();
    view->setFocus();
    QCoreApplication::processEvents();
    std::vector<double> latencies;
    std::vector<double> handling;
    QElapsedTimer clock;
    clock.start();
    // Each key is due intervalMs after the one before was due; a key that the window holds up is typed as soon
    // as it can be, and what it waited counts.
    QEventLoop loop;
    int typed = 0;
    std::function<void()> typeOne = [&] {
        const double due = double(typed + 1) * intervalMs;
        const double start = clock.nsecsElapsed() / 1e6;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(view, &release);
        QCoreApplication::processEvents();
        const double end = clock.nsecsElapsed() / 1e6;
        latencies.push_back(std::max(0.0, end - due));
        handling.push_back(end - start);
        if (++typed == keys) {
            loop.quit();
            return;
        }
        QTimer::singleShot(std::max(0, int(due + intervalMs - end)), typeOne);
    };
    QTimer::singleShot(intervalMs, typeOne);
    loop.exec();
    // What the keys left for later (a refresh due after them) is part of the cost too.
    const int pending = 3000;
    QElapsedTimer after;
    after.start();
    qint64 longestAfter = 0;
    while (after.elapsed() < pending) {
        QElapsedTimer stretch;
        stretch.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestAfter = std::max(longestAfter, stretch.nsecsElapsed());
        QThread::msleep(1);
    }
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    QStringList each;
    for (size_t i = 0; i < latencies.size(); ++i)
        each << QStringLiteral("%1(%2)").arg(latencies[i], 0, 'f', 0).arg(handling[i], 0, 'f', 0);
    auto *preview = w.findChild<QTextEdit *>(QStringLiteral("htmlView"));
    out << QStringLiteral("%1 keys from the first, one every %2 ms, HTML dock shown: late by p50 %3 ms, max %4 ms; "
                          "longest stall in the %5 ms after %6 ms; peak memory %7 MB; preview %9 characters\n"
                          "  each, from due to handled (of which handling), ms: %8\n")
               .arg(keys)
               .arg(intervalMs)
               .arg(sorted[sorted.size() / 2], 0, 'f', 0)
               .arg(sorted.back(), 0, 'f', 0)
               .arg(pending)
               .arg(longestAfter / 1e6, 0, 'f', 0)
               .arg(peakRssMb())
               .arg(each.join(QLatin1Char(' ')))
               .arg(preview ? preview->document()->characterCount() : -1);
    return 0;
}

int runRefresh(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList positional;
    int seconds = 10;
    QString at = QStringLiteral("body");
    int keys = 0;
    int interval = 150;
    bool ok = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--first-keys") && i + 1 < args.size())
            keys = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--interval") && i + 1 < args.size())
            interval = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--at") && i + 1 < args.size())
            at = args[++i];
        else
            positional << args[i];
    }
    if (!ok || positional.size() != 1 || seconds < 1 || keys < 0 || interval < 1
        || !QStringList{QStringLiteral("body"), QStringLiteral("name"), QStringLiteral("newline")}.contains(at)) {
        err << "usage: tln-bench " << usage << "\n";
        return 2;
    }
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    MainWindow w({QFileInfo(positional[0]).absoluteFilePath()}, &store);
    if (keys > 0)
        w.resize(1270, 770);
    else
        w.resize(1600, 1000);
    EditView *view = w.currentEditView();
    auto *html = w.findChild<QDockWidget *>(QStringLiteral("HTML"));
    auto *outline = w.findChild<QDockWidget *>(QStringLiteral("Outline"));
    if (!view || !html || !outline) {
        err << "cannot open " << positional[0] << "\n";
        return 1;
    }
    // Where the cursor is after opening: the start of the text.
    if (keys > 0) {
        w.show();
        return typeFirstKeys(w, view, keys, interval);
    }
    auto *source = w.findChild<OutlineSource *>();
    auto *bar = w.findChild<OutlineBar *>();
    if (!bar) {
        err << "no outline pane\n";
        return 1;
    }

    // The window shows with both docks and the outline is made: how long the window's thread goes without a
    // break meanwhile.
    html->setVisible(true);
    outline->setVisible(true);
    QElapsedTimer opening;
    opening.start();
    w.show();
    html->raise();
    outline->raise();
    qint64 openingLongest = 0;
    // The first turn paints the window and the text, with the docks or without; the outline's part comes after it.
    qint64 firstShow = 0;
    bool first = true;
    while (opening.elapsed() < 120000
           && (bar->m_changeCount != view->editCounter() || (source && source->isParsing()) || opening.elapsed() < 1500)) {
        QElapsedTimer stretch;
        stretch.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (first)
            firstShow = stretch.nsecsElapsed();
        else
            openingLongest = std::max(openingLongest, stretch.nsecsElapsed());
        first = false;
        QThread::msleep(1);
    }
    const double shownAfter = opening.nsecsElapsed() / 1e9;
    const int entries = bar->entryCount();
    const long openedPeak = peakRssMb();
    // Where typing goes, from the middle of the text on: into a comment or paragraph, into a function's name, or
    // new lines that move every entry below.
    const QString text = view->allText();
    const int middle = int(text.size() / 2);
    int pos = middle;
    QString typed = QStringLiteral("x");
    if (at == QLatin1String("body")) {
        const qsizetype line = text.indexOf(QLatin1Char('\n'), middle);
        pos = line < 0 ? middle : int(line);
    } else if (at == QLatin1String("name")) {
        const qsizetype name = text.indexOf(QLatin1String("::"), middle);
        pos = name < 0 ? middle : int(name) + 3;
    } else {
        const qsizetype line = text.indexOf(QLatin1Char('\n'), middle);
        pos = line < 0 ? middle : int(line) + 1;
        typed = QStringLiteral("\n");
    }
    // The first edit of a freshly loaded text costs the editor more than the later ones; it is not measured.
    view->insertTextAt(pos, typed);
    view->deleteTextAt(pos, int(typed.size()));

    const auto run = [&](bool shown) {
        html->setVisible(shown);
        outline->setVisible(shown);
        if (shown) {
            html->raise();
            outline->raise();
        }
        // Until the outline shows the text and has been painted: the first build of a large outline is not
        // part of what typing costs.
        for (int waited = 0; waited < 60000 && shown && source
             && (source->isParsing() || bar->m_changeCount != view->editCounter());
             waited += 200)
            settle(200);
        settle(qEnvironmentVariableIntValue("TLN_SETTLE_MS") > 0 ? qEnvironmentVariableIntValue("TLN_SETTLE_MS") : 1500);
        const int parses = source ? source->parseCount() : 0;
        const Busy busy = typeAndMeasure(view, pos, typed, seconds * 1000);
        const int refreshed = source ? source->parseCount() - parses : 0;
        return std::make_pair(busy, refreshed);
    };
    const auto [withDocks, parses] = run(true);
    const auto [withoutDocks, none] = run(false);
    Q_UNUSED(none);
    const double perSecondWith = withDocks.totalNs / 1e6 / seconds;
    const double perSecondWithout = withoutDocks.totalNs / 1e6 / seconds;
    out << QStringLiteral("%1 (%2, typing at %3): GUI thread busy %4 ms/s with both docks, %5 ms/s without; refresh %6 ms/s; "
                          "longest stall %7 ms with the docks, %8 ms without; %9 outline parses in %10 s\n")
               .arg(QFileInfo(positional[0]).fileName(), view->typeName(), at)
               .arg(perSecondWith, 0, 'f', 1)
               .arg(perSecondWithout, 0, 'f', 1)
               .arg(perSecondWith - perSecondWithout, 0, 'f', 1)
               .arg(withDocks.longestNs / 1e6, 0, 'f', 1)
               .arg(withoutDocks.longestNs / 1e6, 0, 'f', 1)
               .arg(parses)
               .arg(seconds);
    out << QStringLiteral("  opening with both docks: first show %5 ms; the outline (%1 entries) shows after %2 s, longest "
                          "stall after the first show %3 ms (target <= 50 ms); peak resident %6 MB when opened, %4 MB "
                          "in all (target <= 700 MB)\n")
               .arg(entries)
               .arg(shownAfter, 0, 'f', 1)
               .arg(openingLongest / 1e6, 0, 'f', 1)
               .arg(peakRssMb())
               .arg(firstShow / 1e6, 0, 'f', 1)
               .arg(openedPeak);
    return 0;
}

BenchCommand refreshCommand("refresh", usage, runRefresh);

} // namespace
