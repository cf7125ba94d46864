// tln-bench ex FILE CMD...: FILE opened in the real main window (offscreen) and each ex command line run on it in
// turn, as ':' and Enter would; the time of the load and of each command, the text's size after it, and the
// process's peak resident memory are printed.
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>

#include "BenchCommand.h"
#include "BenchViWindow.h"
#include "EditView.h"
#include "MainWindow.h"

namespace {

long peakKib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int runEx(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: tln-bench ex FILE CMD...\n";
        return 2;
    }
    BenchViWindow bench;
    MainWindow *window = bench.window.get();

    QElapsedTimer t;
    t.start();
    EditView *view = window->openFile(args[0]);
    QApplication::processEvents();
    if (!view) {
        err << "cannot open " << args[0] << "\n";
        return 1;
    }
    out << QStringLiteral("load %1 ms, %2 lines, peak %3 MiB\n")
               .arg(t.elapsed())
               .arg(view->lineCount())
               .arg(peakKib() / 1024);
    for (int i = 1; i < args.size(); ++i) {
        t.restart();
        window->doExCommand(args[i]);
        QApplication::processEvents();
        out << QStringLiteral(":%1  %2 ms, %3 lines, %4 units, peak %5 MiB\n")
                   .arg(args[i])
                   .arg(t.elapsed())
                   .arg(view->lineCount())
                   .arg(view->textLength())
                   .arg(peakKib() / 1024);
        out.flush();
    }
    // The window's teardown is not what is measured.
    out.flush();
    std::_Exit(0);
}

const BenchCommand exCommand("ex", "ex FILE CMD...   (ex command lines on a file in the main window)", runEx);

} // namespace
