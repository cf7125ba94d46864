// tln-bench vitest SCRIPT...: each test script of vi keys and ex lines run in a fresh "Test" tab of the real main
// window (offscreen), its dots and summary printed; the exit status is 1 when a check failed, a script could not
// be read or tested nothing.
#include <QApplication>
#include <QTextStream>
#include <memory>

#include "BenchCommand.h"
#include "BenchViWindow.h"
#include "MainWindow.h"
#include "ViTestRunner.h"

namespace {

int runViTests(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: tln-bench vitest SCRIPT...\n";
        return 2;
    }
    BenchViWindow bench;
    MainWindow *window = bench.window.get();

    int status = 0;
    for (const QString &script : args) {
        out << script << "\n";
        ViTestRunner runner(window, window->viEngine(), script);
        runner.setOutput([&out](const QString &text) { out << text; });
        runner.run();
        out.flush();
        if (!runner.opened() || runner.failedCount() > 0 || runner.testedCount() == 0) {
            if (runner.opened() && runner.testedCount() == 0)
                out << "nothing tested.\n";
            status = 1;
        }
    }
    return status;
}

const BenchCommand viTestCommand("vitest", "vitest SCRIPT...   (test scripts of vi keys and ex lines)", runViTests);

} // namespace
