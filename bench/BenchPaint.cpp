// tln-bench paint: a full viewport of an editor view painted into an image, at the top, the middle and the end
// of a large file, and on one very long line with wrapping off and on (cursor at its end). Reports p50 and p95.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

#include "BenchCommand.h"
#include "BenchHost.h"
#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "GlobalSettings.h"
#include "TextCursor.h"
#include "TextSearch.h"
#include "TypeSettings.h"
#include "TypeSettingsManager.h"
#include "ViewHost.h"
#include "ViewLineMgr.h"

namespace {

constexpr int Width = 1200;
constexpr int Height = 900;
constexpr int Warmup = 3;
constexpr int Runs = 60;
// Units in the long single line.
constexpr int LongLine = 10 * 1000 * 1000;

struct Figures
{
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

Figures measure(EditView *view)
{
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    for (int i = 0; i < Warmup; ++i)
        view->paintTo(&image);
    std::vector<double> ms;
    ms.reserve(Runs);
    QElapsedTimer t;
    for (int i = 0; i < Runs; ++i) {
        t.start();
        view->paintTo(&image);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    Figures f;
    f.p50 = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, size_t(ms.size() * 95 / 100))];
    f.max = ms.back();
    return f;
}

EditView *makeView(BenchHost &host, Document *doc)
{
    return host.makeView(doc, QStringLiteral("CPP"), Width, Height);
}

void report(QTextStream &out, const QString &name, const Figures &f)
{
    out << QStringLiteral("%1  p50 %2 ms  p95 %3 ms  max %4 ms\n")
               .arg(name, -34)
               .arg(f.p50, 6, 'f', 2)
               .arg(f.p95, 6, 'f', 2)
               .arg(f.max, 6, 'f', 2);
    out.flush();
}

void showCursor(EditView *view, int pos)
{
    view->textCursor()->setPosition(pos);
    const int vl = view->textCursor()->viewLine();
    const int rows = view->linesPerScreen();
    view->verticalScrollBar()->setValue(std::max(0, vl - rows + 2));
}

int runPaint(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: tln-bench paint FILE\n";
        return 2;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        err << "tln-bench paint needs a widget application (QApplication in bench/main.cpp)\n";
        return 2;
    }
    BenchHost host;
    QElapsedTimer t;

    // The large file, at its top, middle and end.
    Document *doc = loadViewDocument(args[0], out, err);
    if (!doc)
        return 1;
    EditView *view = makeView(host, doc);
    out << QStringLiteral("viewport %1 x %2, %3 lines on screen\n")
               .arg(view->viewport()->width())
               .arg(view->viewport()->height())
               .arg(view->linesPerScreen());
    showCursor(view, 0);
    report(out, QStringLiteral("100 MB file, top"), measure(view));
    showCursor(view, view->lineStartPosition(view->lineCount() / 2));
    report(out, QStringLiteral("100 MB file, middle"), measure(view));
    showCursor(view, view->textLength());
    report(out, QStringLiteral("100 MB file, end"), measure(view));

    // The long single line: the start of the file with its breaks made spaces.
    QString line = doc->text(0, std::min<int64_t>(LongLine, doc->size()));
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    delete view; // and the document with it
    auto *longDoc = new Document;
    longDoc->buffer()->basicInsertText(0, line);
    line.clear();
    EditView *longView = makeView(host, longDoc);
    showCursor(longView, longView->textLength());
    report(out, QStringLiteral("10 MB line, wrap off, cursor at end"), measure(longView));

    t.start();
    longView->viewLineMgr()->setLineBreak(true);
    longView->invalidateLineStates();
    showCursor(longView, longView->textLength());
    QImage image(longView->viewport()->size(), QImage::Format_RGB32);
    longView->paintTo(&image);
    out << QStringLiteral("10 MB line, wrap on: first layout and paint %1 ms, %2 view lines\n")
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 0)
               .arg(longView->viewLineCount());
    report(out, QStringLiteral("10 MB line, wrap on, cursor at end"), measure(longView));

    // Typing at the end of the long line: each keystroke is followed by a paint. The document map is redrawn
    // after every edit, so it is measured with the map on and off.
    for (bool map : {true, false}) {
        host.globalSettings()->setFlag(GlobalSettings::Flag::wholeMap, map);
        std::vector<double> ms;
        for (int i = 0; i < Runs; ++i) {
            t.start();
            longView->textCursor()->insertText(QStringLiteral("x"));
            longView->paintTo(&image);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        Figures typing;
        typing.p50 = ms[ms.size() / 2];
        typing.p95 = ms[ms.size() * 95 / 100];
        typing.max = ms.back();
        report(out, map ? QStringLiteral("10 MB line, wrap on, type + paint") : QStringLiteral("  the same, map off"),
               typing);
    }
    delete longView;
    return 0;
}

const BenchCommand paintCommand("paint", "paint FILE", runPaint);

} // namespace
