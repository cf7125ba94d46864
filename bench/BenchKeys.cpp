// tln-bench keys FILE [--wrap]: keys pressed in a real editor view offscreen, each followed by the repaint it asks
// for: End from the start of the file, a character typed at the end and in the middle of the first line, a block
// comment opened and closed again at the very start (every second key changes the lexical state of all the text
// after it), keys typed after rests while such a comment stays open, how long the flags take to follow it to the end
// of the text while the keys rest, and the idle CPU use of the view with its caret blinking, against a small
// document. Made for files of one long line, and for large files of many lines.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include "BenchCommand.h"
#include "BenchHost.h"
#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "LineFlag.h"
#include "TextCursor.h"
#include "ViewLineMgr.h"

namespace {

constexpr int Width = 1200;
constexpr int Height = 900;
constexpr int Keys = 60;
constexpr int IdleMs = 3000;

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One key press and everything it leads to before the event loop is idle again (the repaint included): wall
// time and the GUI thread's CPU time, in ms. On a busy machine the CPU time is the fairer figure.
struct Cost
{
    double wall = 0;
    double cpu = 0;
};

Cost press(EditView *view, int key, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(view, &e);
    QApplication::processEvents();
    return Cost{t.nsecsElapsed() / 1e6, threadCpuMs() - cpu};
}

void report(QTextStream &out, const QString &name, const std::vector<Cost> &costs)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Cost &c : costs) {
        wall.push_back(c.wall);
        cpu.push_back(c.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    auto p95 = [](const std::vector<double> &v) { return v[std::min(v.size() - 1, v.size() * 95 / 100)]; };
    out << QStringLiteral("%1  wall p50 %2 p95 %3 max %4 ms | cpu p50 %5 p95 %6 ms\n")
               .arg(name, -34)
               .arg(wall[wall.size() / 2], 6, 'f', 2)
               .arg(p95(wall), 6, 'f', 2)
               .arg(wall.back(), 6, 'f', 2)
               .arg(cpu[cpu.size() / 2], 6, 'f', 2)
               .arg(p95(cpu), 6, 'f', 2);
    out.flush();
}

std::vector<Cost> typeKeys(EditView *view)
{
    std::vector<Cost> costs;
    for (int i = 0; i < Keys; ++i)
        costs.push_back(press(view, Qt::Key_X, QStringLiteral("x")));
    return costs;
}

// Percent of one core the process uses while the event loop idles for IdleMs.
double idleCpu()
{
    QApplication::processEvents();
    const double before = cpuSeconds();
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(IdleMs, qApp, &QCoreApplication::quit);
    QApplication::exec();
    return 100.0 * (cpuSeconds() - before) / (t.nsecsElapsed() / 1e9);
}

void focus(EditView *view)
{
    view->activateWindow();
    view->setFocus();
    QApplication::processEvents();
}

int runKeys(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool wrap = args.contains(QStringLiteral("--wrap"));
    QStringList files = args;
    files.removeAll(QStringLiteral("--wrap"));
    if (files.size() != 1) {
        err << "usage: tln-bench keys FILE [--wrap]\n";
        return 2;
    }
    BenchHost host;

    // The idle use of a small document, for comparison.
    auto *small = new Document;
    small->buffer()->basicInsertText(0, QStringLiteral("int main()\n{\n    return 0;\n}\n").repeated(25));
    EditView *smallView = host.makeView(small, QStringLiteral("JS"), Width, Height);
    focus(smallView);
    const double smallIdle = idleCpu();
    delete smallView;

    QElapsedTimer t;
    t.start();
    auto *doc = new Document;
    if (!doc->load(files[0])) {
        err << "cannot load " << files[0] << "\n";
        return 1;
    }
    const int firstLineLength = int(doc->buffer()->lineSize(0));
    out << QStringLiteral("file: %1 lines, %2 units, first line %3 units, loaded in %4 ms; wrap %5\n")
               .arg(doc->lineCount())
               .arg(doc->size())
               .arg(firstLineLength)
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 0)
               .arg(wrap ? "on" : "off");
    EditView *view = host.makeView(doc, QStringLiteral("JS"), Width, Height);
    PaintCounter paints;
    view->viewport()->installEventFilter(&paints);
    if (wrap) {
        view->viewLineMgr()->setLineBreak(true);
        view->invalidateLineStates();
    }
    focus(view);

    // End, the first time and again after Home. With wrapping on End keeps to the view line: Ctrl+End goes to
    // the end of the text, laying the whole line out the first time.
    const Qt::KeyboardModifiers endMods = wrap ? Qt::ControlModifier : Qt::NoModifier;
    // To the end of the first line: with wrapping on, the end of the text and one unit back over the last break.
    auto toLineEnd = [&] {
        Cost c = press(view, Qt::Key_End, QString(), endMods);
        if (wrap) {
            const Cost left = press(view, Qt::Key_Left);
            c.wall += left.wall;
            c.cpu += left.cpu;
        }
        return c;
    };
    const Cost firstEnd = toLineEnd();
    out << QStringLiteral("%1  wall %2 ms, cpu %3 ms; cursor at %4 of %5, x %6 shown from %7\n")
               .arg(wrap ? "Ctrl+End, Left (lays the line out)" : "End, first", -34)
               .arg(firstEnd.wall, 0, 'f', 2)
               .arg(firstEnd.cpu, 0, 'f', 2)
               .arg(view->cursorPosition())
               .arg(firstLineLength - 1)
               .arg(view->positionToX(view->textCursor()->viewLine(),
                                      view->cursorPosition() - view->viewLineStart(view->textCursor()->viewLine())))
               .arg(view->horizontalScrollBar()->value());
    std::vector<Cost> ends;
    for (int i = 0; i < 10; ++i) {
        press(view, Qt::Key_Home, QString(), endMods);
        ends.push_back(toLineEnd());
    }
    report(out, wrap ? QStringLiteral("Ctrl+End, Left after Ctrl+Home") : QStringLiteral("End after Home"), ends);
    toLineEnd();

    const int before = paints.paints;
    report(out, QStringLiteral("type x at the end of the line"), typeKeys(view));
    const int painted = paints.paints - before;

    view->textCursor()->setPosition(firstLineLength / 2);
    view->makeCursorVisible();
    QApplication::processEvents();
    report(out, QStringLiteral("type x in the middle of the line"), typeKeys(view));

    // "/*" typed at the start of the text and taken back with two Backspaces, again and again.
    view->textCursor()->setPosition(0);
    view->makeCursorVisible();
    QApplication::processEvents();
    std::vector<Cost> comment;
    for (int i = 0; i < Keys / 4; ++i) {
        comment.push_back(press(view, Qt::Key_Slash, QStringLiteral("/")));
        comment.push_back(press(view, Qt::Key_Asterisk, QStringLiteral("*")));
        comment.push_back(press(view, Qt::Key_Backspace));
        comment.push_back(press(view, Qt::Key_Backspace));
    }
    report(out, QStringLiteral("/* typed at the start, Backspaces"), comment);

    // "/*" left open at the start: while the keys rest the flags are worked out on to the end of the text in short
    // slices. Keys typed meanwhile, each after a rest that lets slices run; then how long until the last line
    // follows, and the same once the comment is taken back.
    Buffer *buffer = doc->buffer();
    const int lastLine = buffer->lastLine();
    auto lastInComment = [&] { return (buffer->lineFlags(lastLine) & InBlockComment) != 0; };
    auto rest = [](int ms) {
        QElapsedTimer r;
        r.start();
        while (r.elapsed() < ms)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, ms - int(r.elapsed()));
    };
    auto untilLast = [&](bool inComment) {
        QElapsedTimer w;
        w.start();
        const double cpu = threadCpuMs();
        while (lastInComment() != inComment && w.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return Cost{w.nsecsElapsed() / 1e6, threadCpuMs() - cpu};
    };
    press(view, Qt::Key_Slash, QStringLiteral("/"));
    press(view, Qt::Key_Asterisk, QStringLiteral("*"));
    std::vector<Cost> resting;
    for (int i = 0; i < 10; ++i) {
        rest(150);
        resting.push_back(press(view, Qt::Key_X, QStringLiteral("x")));
        rest(150);
        resting.push_back(press(view, Qt::Key_Backspace));
    }
    report(out, QStringLiteral("x, Backspace after rests, /* open"), resting);
    const Cost opened = untilLast(true);
    press(view, Qt::Key_Backspace);
    press(view, Qt::Key_Backspace);
    const Cost closed = untilLast(false);
    out << QStringLiteral("/* open: last line in the comment after wall %1 ms, cpu %2 ms; taken back: out after wall "
                          "%3 ms, cpu %4 ms\n")
               .arg(opened.wall, 0, 'f', 0)
               .arg(opened.cpu, 0, 'f', 0)
               .arg(closed.wall, 0, 'f', 0)
               .arg(closed.cpu, 0, 'f', 0);

    toLineEnd();
    // What was left for the idle time after the keys (states far into the line) is done first.
    const double catchUp = idleCpu();
    const double idle = idleCpu();
    out << QStringLiteral("CPU in the %1 ms after the keys: %2 % of a core\n").arg(IdleMs).arg(catchUp, 0, 'f', 1);
    out << QStringLiteral("idle CPU: %1 % of a core (small document %2 %)\n").arg(idle, 0, 'f', 1).arg(smallIdle, 0, 'f', 1);
    out << QStringLiteral("paints while typing at the end: %1 for %2 keys\n").arg(painted).arg(Keys);
    delete view;
    return 0;
}

const BenchCommand keysCommand("keys", "keys FILE [--wrap]", runKeys);

} // namespace
