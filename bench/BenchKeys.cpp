// tln-bench keys FILE [--wrap]: keys pressed in a real editor view offscreen, each followed by the repaint it asks
// for: End from the start of the file, a character typed at the end and in the middle of the first line, and the
// idle CPU use of the view with its caret blinking, against a small document. Made for files of one long line.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <vector>

#include <sys/resource.h>

#include "BenchCommand.h"
#include "BenchHost.h"
#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "TextCursor.h"
#include "ViewLineMgr.h"

namespace {

constexpr int Width = 1200;
constexpr int Height = 900;
constexpr int Keys = 60;
constexpr int IdleMs = 3000;

// Counts the paint events of the view's viewport, so that a figure is known to include its repaint.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One key press and everything it leads to before the event loop is idle again (the repaint included), in ms.
double press(EditView *view, int key, const QString &text = QString())
{
    QElapsedTimer t;
    t.start();
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view, &e);
    QApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

void report(QTextStream &out, const QString &name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    out << QStringLiteral("%1  p50 %2 ms  p95 %3 ms  max %4 ms\n")
               .arg(name, -36)
               .arg(ms[ms.size() / 2], 7, 'f', 2)
               .arg(ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], 7, 'f', 2)
               .arg(ms.back(), 7, 'f', 2);
    out.flush();
}

std::vector<double> typeKeys(EditView *view)
{
    std::vector<double> ms;
    for (int i = 0; i < Keys; ++i)
        ms.push_back(press(view, Qt::Key_X, QStringLiteral("x")));
    return ms;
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

    // End, the first time (with wrapping on: the first layout of the line) and again after Home.
    const double firstEnd = press(view, Qt::Key_End);
    out << QStringLiteral("%1  %2 ms   cursor at %3 of %4\n")
               .arg(wrap ? "End, first (lays the line out)" : "End, first", -36)
               .arg(firstEnd, 7, 'f', 2)
               .arg(view->cursorPosition())
               .arg(firstLineLength - 1);
    std::vector<double> ends;
    for (int i = 0; i < 10; ++i) {
        press(view, Qt::Key_Home);
        ends.push_back(press(view, Qt::Key_End));
    }
    report(out, QStringLiteral("End after Home"), ends);

    const int before = paints.paints;
    report(out, QStringLiteral("type x at the end of the line"), typeKeys(view));
    const int painted = paints.paints - before;

    view->textCursor()->setPosition(firstLineLength / 2);
    view->makeCursorVisible();
    QApplication::processEvents();
    report(out, QStringLiteral("type x in the middle of the line"), typeKeys(view));

    press(view, Qt::Key_End);
    const double idle = idleCpu();
    out << QStringLiteral("idle CPU: %1 % of a core (small document %2 %)\n").arg(idle, 0, 'f', 1).arg(smallIdle, 0, 'f', 1);
    out << QStringLiteral("paints while typing at the end: %1 for %2 keys\n").arg(painted).arg(Keys);
    delete view;
    return 0;
}

const BenchCommand keysCommand("keys", "keys FILE [--wrap]", runKeys);

} // namespace
