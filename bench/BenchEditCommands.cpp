// tln-bench command: an edit command of the editor view on a whole large file (everything selected; for a
// conversion nothing, which means the whole text), then its one undo. The two phases are timed on their own, the
// text is checked to come back exactly, and the peak memory of the phases is reported against the file's size.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <cstring>

#include "BenchCommand.h"
#include "BenchHost.h"
#include "Buffer.h"
#include "Document.h"
#include "EditView.h"
#include "TextCursor.h"
#include "TypeSettings.h"

namespace {

// Drops debug messages and sends every other message to stderr, so the report is not buried in
// debug logging.
void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << msg << '\n';
}

// Returns the number after the last line of /proc/self/status that starts with key (in kB for
// VmRSS: and VmHWM:). It returns 0 when the file cannot be opened or no line matches.
long statusKib(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long v = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0)
            std::sscanf(line + n, "%ld", &v);
    }
    std::fclose(f);
    return v;
}

// From here on the peak resident size counts anew (Linux: "5" to clear_refs).
void resetPeak()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// FNV-1a over the units, read in place: the check that undo gave the text back costs no copy of it.
quint64 textHash(const Buffer &b)
{
    quint64 h = 1469598103934665603ull;
    // The two parts are hashed in turn, which gives the same value as hashing the whole text in
    // one piece, wherever the text is split between them.
    auto run = [&h](const char16_t *p, int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    run(b.store().firstPart(), b.store().firstPartLength());
    run(b.store().secondPart(), b.store().secondPartLength());
    return h;
}

int runCommand(const QStringList &args)
{
    qInstallMessageHandler(quietDebug);
    QTextStream err(stderr);
    QTextStream out(stdout);
    static const QStringList names = {QStringLiteral("indent"),    QStringLiteral("unindent"),
                                      QStringLiteral("join"),      QStringLiteral("encomment"),
                                      QStringLiteral("decomment"), QStringLiteral("newlines"),
                                      QStringLiteral("boxpaste"),  QStringLiteral("paste"),
                                      QStringLiteral("upper"),     QStringLiteral("zenhan"),
                                      QStringLiteral("tabs")};
    // The command name must be one of names; any arguments after it are ignored.
    if (args.size() < 2 || !names.contains(args[1])) {
        err << "usage: tln-bench command FILE " << names.join(QLatin1Char('|')) << '\n';
        return 2;
    }
    const QString path = args[0];
    const QString name = args[1];
    BenchHost host;
    // The file is read as UTF-8 rather than through encoding detection.
    auto *doc = new Document;
    if (!doc->load(path, QByteArrayLiteral("UTF-8"))) {
        err << "cannot load " << path << '\n';
        return 1;
    }
    // Every command runs with the settings of the CPP type.
    TypeSettings *ts = host.typeSettings(QStringLiteral("CPP"));
    auto *view = new EditView(&host, doc, ts);
    view->resize(1200, 900);
    Buffer *b = doc->buffer();
    const double fileMib = double(QFileInfo(path).size()) / (1024.0 * 1024.0);

    // Untimed preparation.
    if (name == QLatin1String("decomment")) {
        // decomment needs commented text, so the whole file is commented first and the undo
        // history cleared. That leaves the timed decomment as the only step the later undo can
        // take back.
        view->selectAll();
        view->encomment();
        b->clearUndo();
    }
    if (name == QLatin1String("newlines"))
        doc->setNewLineCode(static_cast<NewLineCode>(0)); // every LF becomes CR LF
    QString payload;
    if (name == QLatin1String("paste")) {
        const QString line = QStringLiteral("pasted text of about fifty megabytes in lines of some length\n");
        // The payload is built up to at least 50,000,000 units in whole lines and handed to the
        // clipboard. It is then cleared, so paste takes it from the clipboard and this string
        // holds nothing during the timed phase.
        payload.reserve(50 * 1000 * 1000 + line.size());
        while (payload.size() < 50 * 1000 * 1000)
            payload += line;
        QApplication::clipboard()->setText(payload);
        payload.clear();
        // The paste lands at the start of the middle line, inside the text rather than at either
        // end.
        view->textCursor()->setPosition(int(b->lineStartPosition(b->lineCount() / 2)));
    } else if (name == QLatin1String("boxpaste")) {
        // Builds 10,000 rows, row00000 to row09999, each number padded to five digits.
        for (int i = 0; i < 10000; ++i)
            payload += QStringLiteral("row%1\n").arg(i, 5, 10, QLatin1Char('0'));
        // The box is pasted 10 units past the start of the middle line.
        view->textCursor()->setPosition(int(b->lineStartPosition(b->lineCount() / 2)) + 10);
    } else if (name == QLatin1String("upper") || name == QLatin1String("zenhan") || name == QLatin1String("tabs")) {
        // Conversions take the whole text when nothing is selected.
        view->textCursor()->setPosition(0);
    } else {
        view->selectAll();
    }
    // The text's hash and size before the command are what the single undo must give back.
    const quint64 before = textHash(*b);
    const int64_t sizeBefore = b->size();
    // Resetting the peak just before the command makes the later VmHWM readings cover the command
    // and its undo alone. baseKib is the resident size they start from.
    resetPeak();
    const long baseKib = statusKib("VmRSS:");

    QElapsedTimer t;
    t.start();
    if (name == QLatin1String("indent") || name == QLatin1String("unindent")) {
        int first = 0;
        int last = 0;
        // indent and unindent act on the line range the selection covers, which is every line when
        // everything is selected.
        view->selectedLineRange(first, last);
        if (name == QLatin1String("indent"))
            view->indentLines(first, last, false);
        else
            view->unindentLines(first, last, false);
    } else if (name == QLatin1String("join")) {
        view->joinLines();
    } else if (name == QLatin1String("encomment")) {
        view->encomment();
    } else if (name == QLatin1String("decomment")) {
        view->decomment();
    } else if (name == QLatin1String("newlines")) {
        view->replaceToCurrentNewLine();
    } else if (name == QLatin1String("boxpaste")) {
        view->boxPaste(payload);
    } else if (name == QLatin1String("upper")) {
        view->toUpperCase();
    } else if (name == QLatin1String("zenhan")) {
        view->zenToHan(true);
    } else if (name == QLatin1String("tabs")) {
        view->tabToSpace();
    } else {
        view->paste();
    }
    const double commandSeconds = double(t.nsecsElapsed()) / 1e9;
    // This is the peak resident size up to the end of the command; peakKib below extends it
    // through the undo.
    const long commandPeakKib = statusKib("VmHWM:");
    const int64_t sizeAfter = b->size();
    // changed guards against a command that did nothing, which would otherwise pass the restore
    // check.
    const bool changed = textHash(*b) != before;

    t.restart();
    view->undo();
    const double undoSeconds = double(t.nsecsElapsed()) / 1e9;
    // Restored requires the same size, the same hash and nothing left to undo, so the command must
    // have been taken back by exactly one undo.
    const bool restored = b->size() == sizeBefore && textHash(*b) == before && !b->canUndo();
    const long peakKib = statusKib("VmHWM:");

    // QString::arg fills the lowest-numbered placeholder first. So %10, the peak after the
    // command, takes the last arg even though it stands before %9 in the text.
    err << QStringLiteral("%1: %2 units -> %3; command %4 s, undo %5 s; peak %6 MiB (%7 x file, %8 MiB before, "
                          "%10 MiB after the command); %9\n")
               .arg(name)
               .arg(sizeBefore)
               .arg(sizeAfter)
               .arg(commandSeconds, 0, 'f', 3)
               .arg(undoSeconds, 0, 'f', 3)
               .arg(peakKib / 1024)
               .arg(peakKib / 1024.0 / fileMib, 0, 'f', 2)
               .arg(baseKib / 1024)
               .arg(changed && restored ? QStringLiteral("one undo restored the text")
                                        : QStringLiteral("TEXT NOT RESTORED OR UNCHANGED"))
               .arg(commandPeakKib / 1024);
    // Writes one machine-readable line to stdout: command seconds, undo seconds, peak KiB, and 1
    // when the text changed and came back, else 0.
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(commandSeconds, 0, 'f', 4)
               .arg(undoSeconds, 0, 'f', 4)
               .arg(peakKib)
               .arg(changed && restored ? 1 : 0);
    delete view;
    // The exit code is 0 only when the command changed the text and one undo restored it.
    return changed && restored ? 0 : 1;
}

const BenchCommand commandCommand(
    "command", "command FILE indent|unindent|join|encomment|decomment|newlines|boxpaste|paste|upper|zenhan|tabs   an "
               "edit command on everything (a paste in the middle, a conversion with nothing selected), then its undo: "
               "phase times and peak memory",
    runCommand);

} // namespace
