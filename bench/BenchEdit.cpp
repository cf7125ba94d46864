#include <QElapsedTimer>
#include <QTextStream>

#include "BenchCommand.h"
#include "Buffer.h"

namespace {

void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << msg << '\n';
}

// A text of about `units` units in lines of 79 letters and an LF.
QString makeText(qint64 units)
{
    QString line;
    for (int i = 0; i < 79; ++i)
        line += QChar(char16_t(u'a' + i % 26));
    line += u'\n';
    QString text;
    text.reserve(units + line.size());
    while (text.size() < units)
        text += line;
    return text;
}

// Types `keys` units one at a time at pos (or at the end when pos < 0), a line break every
// 60 keys, as recorded edits; returns nanoseconds per key.
double typeKeys(const QString &text, qint64 pos, qint64 keys)
{
    Buffer b;
    b.basicInsertText(0, text);
    qint64 at = pos < 0 ? b.size() : pos;
    QElapsedTimer timer;
    timer.start();
    for (qint64 k = 0; k < keys; ++k) {
        const char16_t key = k % 60 == 59 ? u'\n' : char16_t(u'a' + k % 26);
        b.insertText(int(at), &key, 1);
        ++at;
    }
    const qint64 ns = timer.nsecsElapsed();
    // Keep the result honest: the last key must be where it was typed.
    if (b.charAt(at - 1) != (keys % 60 == 0 ? u'\n' : char16_t(u'a' + (keys - 1) % 26)))
        QTextStream(stderr) << "typed text is not where it belongs\n";
    return double(ns) / double(keys);
}

int runEdit(const QStringList &args)
{
    qInstallMessageHandler(quietDebug);
    const qint64 keys = args.size() > 0 ? args[0].toLongLong() : 1000000;
    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 10;
    if (keys <= 0 || megabytes <= 0) {
        QTextStream(stderr) << "usage: tln-bench edit [KEYS] [MEGABYTES]\n";
        return 2;
    }
    const QString text = makeText(megabytes * 1000 * 1000);
    QTextStream out(stdout);
    out << "typing " << keys << " keys into a text of " << text.size() << " units\n";
    out << QStringLiteral("at the end:    %1 ns per key\n").arg(typeKeys(text, -1, keys), 0, 'f', 1);
    out << QStringLiteral("in the middle: %1 ns per key\n").arg(typeKeys(text, text.size() / 2, keys), 0, 'f', 1);
    return 0;
}

const BenchCommand editCommand("edit", "edit [KEYS] [MEGABYTES]   type keys one at a time at the end and in the middle of a text",
                               runEdit);

} // namespace
