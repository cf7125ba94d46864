// tln-bench open FILE [--first-paint]: a real main window (offscreen, settings in a scratch store) opens FILE the
// way File > Open does; reported are the time from the open to the first complete paint of its view, then one
// key typed at the top of the text with its repaint, and the peak memory. --first-paint ends the process right
// after that paint, so that bench/compare.sh can time the whole process against other editors.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "BenchCommand.h"
#include "BenchHost.h"
#include "EditView.h"
#include "FontSubstitutes.h"
#include "MainWindow.h"
#include "TextCursor.h"

namespace {

long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the event loop until the watched widget has been painted (or 60 s have passed).
void untilPainted(PaintCounter &watch, int before)
{
    QElapsedTimer t;
    t.start();
    while (watch.paints == before && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

int runOpen(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool firstPaintOnly = args.contains(QStringLiteral("--first-paint"));
    QStringList files = args;
    files.removeAll(QStringLiteral("--first-paint"));
    if (files.size() != 1 || !QFileInfo(files[0]).isFile()) {
        err << "usage: tln-bench open FILE [--first-paint]\n";
        return 2;
    }
    const QString path = QFileInfo(files[0]).absoluteFilePath();
    const double fileMiB = QFileInfo(path).size() / 1048576.0;

    QElapsedTimer t;
    t.start();
    FontSubstitutes::install();
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat);
    MainWindow window(QStringList(), &store);
    window.resize(1200, 900);
    window.show();
    QApplication::processEvents();
    const double windowMs = t.nsecsElapsed() / 1e6;

    // As File > Open: the file's view is made, loaded and put into a tab; then it paints.
    t.start();
    const double cpu0 = cpuMs();
    EditView *view = window.openFile(path, false);
    const double openMs = t.nsecsElapsed() / 1e6;
    if (!view) {
        err << "cannot open " << path << "\n";
        return 1;
    }
    PaintCounter watch;
    view->viewport()->installEventFilter(&watch);
    untilPainted(watch, 0);
    const double firstPaintMs = t.nsecsElapsed() / 1e6;
    const double firstPaintCpu = cpuMs() - cpu0;
    const long openPeak = peakKiB();
    if (firstPaintOnly) {
        out << QStringLiteral("open to first paint %1 ms\n").arg(firstPaintMs, 0, 'f', 1);
        out.flush();
        // The figure is taken; tearing the window down is no part of it.
        std::fflush(nullptr);
        _exit(0);
    }

    // One key at the top of the text, and its repaint.
    view->textCursor()->setPosition(0);
    view->setFocus();
    QApplication::processEvents();
    const int before = watch.paints;
    t.start();
    const double cpu1 = cpuMs();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(view, &key);
    untilPainted(watch, before);
    const double keyMs = t.nsecsElapsed() / 1e6;
    const double keyCpu = cpuMs() - cpu1;
    const long keyPeak = peakKiB();

    out << QStringLiteral("file: %1 MiB, %2 lines\n").arg(fileMiB, 0, 'f', 1).arg(view->lineCount());
    out << QStringLiteral("window made and shown          %1 ms\n").arg(windowMs, 8, 'f', 1);
    out << QStringLiteral("open (load, type, flags, tab)  %1 ms\n").arg(openMs, 8, 'f', 1);
    out << QStringLiteral("open to first paint            %1 ms (cpu %2 ms)   target <= 0.5 x vim (bench/compare.sh)\n")
               .arg(firstPaintMs, 8, 'f', 1)
               .arg(firstPaintCpu, 0, 'f', 1);
    out << QStringLiteral("first key at the top + repaint %1 ms (cpu %2 ms)   target <= 100 ms\n")
               .arg(keyMs, 8, 'f', 1)
               .arg(keyCpu, 0, 'f', 1);
    out << QStringLiteral("peak memory after open %1 MiB (%2 x file), after the key %3 MiB (%4 x file)   target <= 2.6 x\n")
               .arg(openPeak / 1024.0, 0, 'f', 0)
               .arg(openPeak / 1024.0 / fileMiB, 0, 'f', 2)
               .arg(keyPeak / 1024.0, 0, 'f', 0)
               .arg(keyPeak / 1024.0 / fileMiB, 0, 'f', 2);
    out.flush();
    // The window goes with its documents; that teardown is no part of the figures either.
    std::fflush(nullptr);
    _exit(0);
}

const BenchCommand openCommand("open", "open FILE [--first-paint]", runOpen);

} // namespace
