// tln-bench isearch and replacedlg: the find box typed into one key at a time on a large file, and replace-all,
// undo and redo from the replace dialog, each through the real main window (offscreen).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

#include "BenchCommand.h"
#include "Buffer.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "IncrementalSearch.h"
#include "MainWindow.h"
#include "ReplaceDlg.h"
#include "SearchScan.h"
#include "TextSearch.h"
#include "TextCursor.h"

namespace {

double ms(qint64 ns)
{
    return ns / 1e6;
}

struct Stats
{
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

Stats stats(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.p50 = v[(v.size() - 1) / 2];
    s.p95 = v[std::min(v.size() - 1, (v.size() * 95 + 99) / 100 - 1)];
    s.max = v.back();
    return s;
}

// A window with its settings in a scratch store and the file open.
struct BenchWindow
{
    explicit BenchWindow(const QString &path)
        : store(dir.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat)
    {
        store.setValue(QStringLiteral("global/boolLoopSearch"), true);
        window = std::make_unique<MainWindow>(QStringList{path}, &store);
        window->resize(1400, 1000);
        window->show();
        QApplication::processEvents();
        view = window->currentEditView();
    }
    QTemporaryDir dir;
    QSettings store;
    std::unique_ptr<MainWindow> window;
    EditView *view = nullptr;
};

struct Typing
{
    std::vector<double> handler;  // the key's own handling, first slice included
    std::vector<double> frame;    // the same and a paint of the view
    double longestAnswer = 0;     // from the key to the search's result
    double longestStall = 0;      // the longest turn of the event loop while a scan runs
    int scans = 0;                // keys whose search ran past its first slice
};

// Types pattern into the find box one key at a time from the cursor at `at`, waiting for each result as a user
// who watches the screen would.
Typing typePattern(BenchWindow &b, const QString &pattern, int at)
{
    Typing t;
    MainWindow &w = *b.window;
    IncrementalSearch *search = w.incrementalSearch();
    w.setFindBoxText(QString());
    b.view->textCursor()->clearSelection();
    b.view->textCursor()->setPosition(at);
    QImage image(b.view->viewport()->size(), QImage::Format_RGB32);
    QElapsedTimer clock;
    for (int k = 1; k <= pattern.size(); ++k) {
        clock.start();
        w.setFindBoxText(pattern.left(k), true);
        t.handler.push_back(ms(clock.nsecsElapsed()));
        b.view->paintTo(&image);
        t.frame.push_back(ms(clock.nsecsElapsed()));
        if (search->isRunning())
            ++t.scans;
        // The first turn of the event loop paints the frame of the key; the later ones are the scan's slices.
        for (bool first = true; search->isRunning(); first = false) {
            QElapsedTimer slice;
            slice.start();
            QApplication::processEvents();
            if (!first)
                t.longestStall = std::max(t.longestStall, ms(slice.nsecsElapsed()));
        }
        t.longestAnswer = std::max(t.longestAnswer, ms(clock.nsecsElapsed()));
    }
    return t;
}

void report(QTextStream &out, const QString &what, const Typing &t)
{
    const Stats h = stats(t.handler);
    const Stats f = stats(t.frame);
    out << QStringLiteral("  %1 key p50 %2 p95 %3 | key+paint p50 %4 p95 %5 | slowest answer %6 | stall %7"
                          " | scans %8\n")
               .arg(what, -24)
               .arg(h.p50, 6, 'f', 2)
               .arg(h.p95, 6, 'f', 2)
               .arg(f.p50, 6, 'f', 2)
               .arg(f.p95, 6, 'f', 2)
               .arg(t.longestAnswer, 7, 'f', 1)
               .arg(t.longestStall, 5, 'f', 2)
               .arg(t.scans);
    out.flush();
}

bool needsWidgets(QTextStream &err, const char *name)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    err << "tln-bench " << name << " needs a widget application\n";
    return false;
}

int runFindBox(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: tln-bench isearch FILE\n";
        return 2;
    }
    if (!needsWidgets(err, "isearch"))
        return 2;
    QElapsedTimer clock;
    clock.start();
    BenchWindow b(args[0]);
    if (!b.view || b.view->textLength() == 0) {
        err << "cannot load " << args[0] << "\n";
        return 1;
    }
    out << QStringLiteral("file: %1 units, %2 lines, window and load %3 ms\n")
               .arg(b.view->textLength())
               .arg(b.view->lineCount())
               .arg(ms(clock.nsecsElapsed()), 0, 'f', 0);
    out << "times in ms; a miss scans the whole text, wrapping around, in slices between events\n";

    const int middle = b.view->lineStartPosition(b.view->lineCount() / 2);
    // Near hit: twelve units a little way after the cursor.
    const QString near = b.view->text(middle + 2000, 12);
    // "q" is followed by "u" only in the text: the second key misses. A pattern of its own per algorithm, so
    // that no miss is answered from the memory of an earlier one.
    const QString misses[] = {QStringLiteral("qzxjvkwyfpgh"), QStringLiteral("qkzxjvwyfpgh"),
                              QStringLiteral("qvzxjkwyfpgh"), QStringLiteral("qyzxjvkwfpgh"),
                              QStringLiteral("qwzxjvkyfpgh")};
    const QString regexMiss = QStringLiteral("qz[0-9]+xyzw");
    const char *names[] = {"StdSearch", "QuickSearch", "ShiftAnd", "Tessolin", "BNDM"};
    GlobalSettings *g = b.window->globalSettings();
    // Once before measuring: the first screen at the middle of the file is laid out here.
    typePattern(b, near, middle);
    for (int algorithm = 0; algorithm <= 4; ++algorithm) {
        b.window->setSearchAlgorithm(algorithm);
        g->setFlag(GlobalSettings::Flag::RegExp, false);
        out << names[algorithm] << (algorithm == 3 ? " (default)" : "") << "\n";
        report(out, QStringLiteral("near hit"), typePattern(b, near, middle));
        report(out, QStringLiteral("literal miss"), typePattern(b, misses[algorithm], middle));
    }
    g->setFlag(GlobalSettings::Flag::RegExp, true);
    out << "RegExp\n";
    report(out, QStringLiteral("near hit"), typePattern(b, b.view->regExpEscape(near), middle));
    report(out, QStringLiteral("expression miss"), typePattern(b, regexMiss, middle));

    // The scan of one miss on its own: the figure to hold against grep -c.
    g->setFlag(GlobalSettings::Flag::RegExp, false);
    b.window->setSearchAlgorithm(3);
    std::vector<double> scans;
    for (int run = 0; run < 5; ++run) {
        b.window->setFindBoxText(QString());
        b.view->textCursor()->setPosition(middle);
        const QString pattern = QStringLiteral("qh%1").arg(run);
        clock.start();
        b.window->setFindBoxText(pattern, true);
        while (b.window->incrementalSearch()->isRunning())
            QApplication::processEvents();
        scans.push_back(ms(clock.nsecsElapsed()));
    }
    // The same scan at once, with no event loop between its chunks: what the slicing adds is the difference.
    std::vector<double> bare;
    for (int run = 0; run < 5; ++run) {
        TextSearch search;
        search.setup(QStringLiteral("qh%1").arg(run), 0, 3);
        clock.start();
        SearchScan scan(*b.view->buffer(), search, middle, middle + 1);
        scan.run();
        bare.push_back(ms(clock.nsecsElapsed()));
    }
    const Stats s = stats(scans);
    out << QStringLiteral("one literal miss from key to answer (Tessolin): p50 %1 ms, max %2 ms; the scan alone p50 %3 ms\n")
               .arg(s.p50, 0, 'f', 1)
               .arg(s.max, 0, 'f', 1)
               .arg(stats(bare).p50, 0, 'f', 1);
    return 0;
}

int runReplaceDlg(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 3) {
        err << "usage: tln-bench replacedlg FILE FIND REPL [--regex] [--ignore-case]\n";
        return 2;
    }
    if (!needsWidgets(err, "replacedlg"))
        return 2;
    BenchWindow b(args[0]);
    if (!b.view || b.view->textLength() == 0) {
        err << "cannot load " << args[0] << "\n";
        return 1;
    }
    ReplaceDlg dlg(b.view, b.window->globalSettings(), b.window.get(), &b.store);
    dlg.setFindText(args[1]);
    dlg.setReplaceString(args[2]);
    dlg.setRegExp(args.contains(QStringLiteral("--regex")));
    dlg.setIgnoreCase(args.contains(QStringLiteral("--ignore-case")));
    dlg.setWholeWordOnly(false);
    QElapsedTimer clock;
    clock.start();
    dlg.replaceAll();
    const double replaceMs = ms(clock.nsecsElapsed());
    const QString report = b.window->statusBar()->currentMessage();
    clock.start();
    dlg.undo();
    const double undoMs = ms(clock.nsecsElapsed());
    clock.start();
    dlg.redo();
    const double redoMs = ms(clock.nsecsElapsed());
    out << report << "\n";
    out << QStringLiteral("replace-all %1 ms, undo %2 ms, redo %3 ms\n")
               .arg(replaceMs, 0, 'f', 1)
               .arg(undoMs, 0, 'f', 1)
               .arg(redoMs, 0, 'f', 1);
    return 0;
}

BenchCommand findBoxCommand("isearch", "isearch FILE", runFindBox);
BenchCommand replaceDlgCommand("replacedlg", "replacedlg FILE FIND REPL [--regex] [--ignore-case]", runReplaceDlg);

} // namespace
