// tln-bench vi FILE KEYS...: a file loaded into a view (not shown) and each KEYS argument typed into the vi key
// parser in command mode, one after the other; the time of each is printed. In KEYS, \e is Esc and \r Enter;
// KEYS*N types KEYS N times as one argument (for '.' repeated).
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include "BenchCommand.h"
#include "BenchHost.h"
#include "Document.h"
#include "EditView.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViEngine.h"

namespace {

QString parseKeys(QString arg)
{
    int times = 1;
    const qsizetype star = arg.lastIndexOf(QLatin1Char('*'));
    if (star > 0) {
        bool ok = false;
        const int n = arg.mid(star + 1).toInt(&ok);
        if (ok && n > 0) {
            times = n;
            arg.truncate(star);
        }
    }
    arg.replace(QStringLiteral("\\e"), QString(QChar(27))).replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    return arg.repeated(times);
}

int runVi(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: tln-bench vi FILE KEYS...\n";
        return 2;
    }
    BenchHost host;
    ViEngine vi;
    host.vi = &vi;
    Document *doc = loadViewDocument(args[0], out, err);
    if (!doc)
        return 1;
    QElapsedTimer t;
    TypeSettings *ts = host.typeSettings(QStringLiteral("TXT"));
    auto *view = new EditView(&host, doc, ts);
    view->resize(1200, 900);

    // Wired as the main window wires the parser to its current view.
    QObject::connect(&vi, &ViEngine::insertText, view, [view](const QString &s) { view->insertText(s); });
    QObject::connect(&vi, &ViEngine::replaceText, view, [view](const QString &s) { view->replaceText(s); });
    QObject::connect(&vi, &ViEngine::clearSelection, view, [view] { view->clearSelection(); });
    QObject::connect(&vi, &ViEngine::visualEnds, view, [view] { view->endVisualSelection(); });
    QObject::connect(&vi, &ViEngine::cmdFixed, view, [&vi, view] {
        if (vi.m_cmd == ViCmd::ReplayRegister)
            vi.replayRegister();
        else if (vi.m_cmd != ViCmd::SaveAllAndClose)
            view->execViCommand();
    });
    QObject::connect(&vi, &ViEngine::modeChanged, view, [&vi, view] {
        if (vi.m_mode == ViEngine::Command && (vi.m_prevMode == ViEngine::Insert || vi.m_prevMode == ViEngine::Replace))
            view->moveCursor(MoveOp::Left, 1, true);
    });
    QObject::connect(view, &EditView::textInserted, &vi, [&vi](const QString &s) { vi.appendInsertedText(s); });
    vi.setMode(ViEngine::Command);

    for (int i = 1; i < args.size(); ++i) {
        const QString keys = parseKeys(args[i]);
        t.start();
        vi.processKeys(keys, view->hasSelection());
        const double ms = t.nsecsElapsed() / 1e6;
        QString shown = args[i];
        out << QStringLiteral("%1  %2 ms  (%3 units, cursor %4)\n")
                   .arg(shown, -16)
                   .arg(ms, 9, 'f', 1)
                   .arg(view->textLength())
                   .arg(view->cursorPosition());
        out.flush();
    }
    delete view;
    return 0;
}

const BenchCommand viCommand("vi", "vi FILE KEYS...   (\\e Esc, \\r Enter, KEYS*N repeated)", runVi);

} // namespace
