#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "Buffer.h"

// The plain reference the text store is checked against: a QString split into lines by
// walking it unit by unit (CR LF is one break, a lone CR or LF is one break).
namespace TextReference {

inline bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The line-table entries a text must have: 0, the position after every break, and the
// length as a closing entry when the text does not end with a break.
inline QList<qint64> lineEntries(const QString &text)
{
    QList<qint64> starts{0};
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            starts.append(i + 1);
        } else if (text[i] == u'\n') {
            starts.append(i + 1);
        }
    }
    if (n > 0 && !isBreak(text[n - 1]))
        starts.append(n);
    return starts;
}

// Number of line breaks, which is also the last line's index.
inline int breakCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (isBreak(text[i]))
            ++count;
    }
    return count;
}

// The line that holds pos; the last line for positions at or past the end.
inline int lineOf(const QString &text, qint64 pos)
{
    if (pos >= text.size())
        return breakCount(text);
    if (pos <= 0)
        return 0;
    const QList<qint64> starts = lineEntries(text);
    int line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= pos)
        ++line;
    return line;
}

inline QString show(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

inline QString showList(const QList<qint64> &l)
{
    QStringList parts;
    for (qint64 v : l)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

inline QList<qint64> bufferEntries(const Buffer &b)
{
    QList<qint64> starts;
    for (int i = 0; i <= b.lineCount(); ++i)
        starts.append(b.lineStartPosition(i));
    return starts;
}

inline QString bufferText(const Buffer &b)
{
    const GapBuffer &s = b.store();
    QString t;
    t.reserve(s.length());
    t.append(reinterpret_cast<const QChar *>(s.firstPart()), s.firstPartLength());
    t.append(reinterpret_cast<const QChar *>(s.secondPart()), s.secondPartLength());
    return t;
}

// Empty when the buffer holds text with the right line table; otherwise what differs.
inline QString compare(const Buffer &b, const QString &text)
{
    const QString got = bufferText(b);
    if (got != text)
        return QStringLiteral("text \"%1\", expected \"%2\"").arg(show(got), show(text));
    if (getText(b, 0, b.size()) != text)
        return QStringLiteral("getText differs from the parts");
    const QList<qint64> want = lineEntries(text);
    const QList<qint64> have = bufferEntries(b);
    if (want != have)
        return QStringLiteral("line starts %1, expected %2 for \"%3\"").arg(showList(have), showList(want), show(text));
    if (b.lastLine() != breakCount(text))
        return QStringLiteral("lastLine %1, expected %2").arg(b.lastLine()).arg(breakCount(text));
    const GapBuffer &s = b.store();
    if (s.gapPos() < 0 || s.gapPos() > s.length() || s.gapLen() < 0 || s.endReserve() < 0)
        return QStringLiteral("gap out of bounds");
    return QString();
}

} // namespace TextReference
