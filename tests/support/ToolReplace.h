#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include "SearchFlag.h"

// What the real line tools make of a replacement: sed -E, or perl where an expression needs look-arounds or the
// whole-word filter. Both judge every match of a line against the line as it was. Patterns and replacements are
// written as the editor takes them (\0 to \9 for groups, \n \r \t); the texts are ASCII.
namespace ToolReplace {

// Where the next unit begins a word or ends one by the editor's classes (blanks, word units, other printables):
// no word unit on both sides and no punctuation on both sides.
inline QString perlWordEdge()
{
    return QStringLiteral("(?!(?<=\\w)\\w)(?!(?<=[^\\w\\s])[^\\w\\s])");
}

// The replacement in the tool's own syntax.
inline QString toolReplacement(const QString &rep, bool perl)
{
    QString out;
    for (qsizetype i = 0; i < rep.size(); ++i) {
        QChar c = rep[i];
        if (c == u'\\' && i + 1 < rep.size()) {
            const QChar d = rep[++i];
            if (d.isDigit()) {
                if (perl)
                    out += d == u'0' ? QStringLiteral("$&") : QStringLiteral("${%1}").arg(d);
                else
                    out += d == u'0' ? QStringLiteral("&") : QStringLiteral("\\") + d;
                continue;
            }
            if (d == u'n' || d == u'r' || d == u't') {
                out += QStringLiteral("\\") + d;
                continue;
            }
            c = d;
        }
        const QString special = perl ? QStringLiteral("\\$@/") : QStringLiteral("\\&/");
        if (special.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

// Perl is needed for look-arounds and for the whole-word filter.
inline bool needsPerl(const QString &pattern, unsigned flags)
{
    return (flags & SearchFlag::WholeWordOnly) || pattern.contains(QStringLiteral("(?"));
}

// The tool's s command for one replacement. With whole word the pattern should have one match length at each
// start (the filter does not try shorter matches there).
inline QString command(const QString &pattern, const QString &rep, unsigned flags, bool global, bool perl)
{
    QString pat = pattern;
    QString opts = global ? QStringLiteral("g") : QString();
    if (flags & SearchFlag::IgnoreCase)
        opts += perl ? u'i' : u'I';
    if (flags & SearchFlag::WholeWordOnly)
        pat = perlWordEdge() + QStringLiteral("(?:") + pat + QStringLiteral(")") + perlWordEdge();
    return QStringLiteral("s/%1/%2/%3").arg(pat, toolReplacement(rep, perl), opts);
}

// The tool's output for a script over text, or a null string when it cannot be run or fails.
inline QString runScript(const QString &script, const QString &text, bool perl)
{
    QTemporaryFile file;
    if (!file.open())
        return QString();
    file.write(script.toLatin1());
    file.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    // -l: the line without its LF, so that $ means the same as in sed.
    if (perl)
        p.start(QStringLiteral("perl"), {QStringLiteral("-lp"), file.fileName()});
    else
        p.start(QStringLiteral("sed"), {QStringLiteral("-E"), QStringLiteral("-f"), file.fileName()});
    // No time limit of their own: a loaded machine only makes them slow, and the test runner's limit stands.
    if (!p.waitForStarted(-1))
        return QString();
    p.write(text.toLatin1());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    QString out = QString::fromLatin1(p.readAllStandardOutput());
    // perl -l ends the last line with an LF even where the input had none.
    if (perl && !text.endsWith(u'\n') && out.endsWith(u'\n'))
        out.chop(1);
    return out.isNull() ? QStringLiteral("") : out;
}

// The tool's output for text (lines ended by LF), or a null string when the tool cannot be run.
inline QString run(const QString &pattern, const QString &rep, unsigned flags, bool global, const QString &text,
                   bool perl)
{
    return runScript(command(pattern, rep, flags, global, perl) + u'\n', text, perl);
}

struct Case
{
    QString pattern;
    QString rep;
    unsigned flags = 0;
    bool global = true;
    QString text; // one line or more, each ended by an LF
};

// Many cases through one run of the tool: each case's command applies to its own lines only, and a mark after
// each line's result tells the lines apart again. The outputs in the order of the cases, empty when the tool could
// not be run or refused one of the commands.
inline QStringList runMany(const QList<Case> &cases, bool perl)
{
    const QChar mark = u'~';
    QString input;
    QString script;
    QList<int> lineCounts;
    int line = 1;
    for (const Case &c : cases) {
        const int n = int(c.text.count(u'\n'));
        const QString s = command(c.pattern, c.rep, c.flags, c.global, perl);
        if (perl)
            script += QStringLiteral("if ($. >= %1 && $. <= %2) { %3; }\n").arg(line).arg(line + n - 1).arg(s);
        else
            script += QStringLiteral("%1,%2{%3\n}\n").arg(line).arg(line + n - 1).arg(s);
        input += c.text;
        lineCounts.append(n);
        line += n;
    }
    script += perl ? QStringLiteral("$_ .= '%1';\n").arg(mark) : QStringLiteral("s/$/%1/\n").arg(mark);
    const QString out = runScript(script, input, perl);
    if (out.isNull())
        return {};
    const QStringList results = out.split(QString(mark) + u'\n');
    if (results.size() != line)
        return {};
    QStringList outputs;
    int at = 0;
    for (const int n : lineCounts) {
        QString joined;
        for (int i = 0; i < n; ++i)
            joined += results[at + i] + u'\n';
        outputs.append(joined);
        at += n;
    }
    return outputs;
}

} // namespace ToolReplace
