/*
 * Works out, from a pane's text seen only through the Text callbacks, which older part to drop so
 * that the newest part fits the limits. The running counts, and the notice built from them, carry
 * on only while the pane still starts with the notice written last.
 */
#include "OutputTail.h"

#include <QCoreApplication>

#include <algorithm>

#include "PluralText.h"

// Limits below 1 are raised to 1, so a zero or negative limit still keeps one unit and one line.
OutputTail::OutputTail(qsizetype maxUnits, int maxLines)
    : m_maxUnits(std::max<qsizetype>(maxUnits, 1))
    , m_maxLines(std::max(maxLines, 1))
{
}

QString OutputTail::noticeText(qint64 lines, qint64 units)
{
    const QString lineCount = PluralText::pick(lines, QCoreApplication::translate("OutputTail", "%n line"),
                                               QCoreApplication::translate("OutputTail", "%n lines"));
    const QString unitCount = PluralText::pick(units, QCoreApplication::translate("OutputTail", "%n character"),
                                               QCoreApplication::translate("OutputTail", "%n characters"));
    return QCoreApplication::translate("OutputTail", "* %1, %2 of earlier output dropped.").arg(lineCount, unitCount);
}

std::optional<OutputTail::Trim> OutputTail::trim(const Text &text)
{
    // The pane was cleared or written over since: a new count.
    // (Its length first: the first line may be long.)
    const bool hasNotice = !m_notice.isEmpty() && text.lines > 1 && text.lineStart(1) == m_notice.size() + 1
                           && text.firstLine() == m_notice;
    if (!hasNotice) {
        m_droppedUnits = 0;
        m_droppedLines = 0;
        m_notice.clear();
    }
    const qsizetype keep = hasNotice ? text.lineStart(1) : 0;
    const int keptLines = hasNotice ? 1 : 0;
    const qsizetype units = text.size - keep;
    const int lines = text.lines - keptLines;
    // With a limit of 8 units, trimming starts only past 9 units (8 + 8/8): 9 units give nothing,
    // 10 cut down to 8.
    if (units <= m_maxUnits + m_maxUnits / 8 && lines <= m_maxLines + m_maxLines / 8)
        return std::nullopt;

    qsizetype cut = keep;
    if (lines > m_maxLines)
        cut = std::max(cut, text.lineStart(text.lines - m_maxLines));
    if (units > m_maxUnits) {
        const qsizetype pos = text.size - m_maxUnits;
        const int line = text.lineOf(pos);
        // The next whole line; a line longer than the whole limit is cut inside.
        qsizetype atLine = text.lineStart(line);
        // Example: size 20 and limit 8 give pos 12; if that line starts at 10 and the next at 15,
        // the cut is 15 and 5 units stay. The last line has no next start, so the cut falls at
        // pos, inside it.
        if (atLine < pos)
            atLine = line + 1 < text.lines ? text.lineStart(line + 1) : pos;
        cut = std::max(cut, atLine);
    }
    if (cut <= keep)
        return std::nullopt;

    m_droppedUnits += cut - keep;
    m_droppedLines += text.lineOf(cut) - text.lineOf(keep);
    m_notice = noticeText(m_droppedLines, m_droppedUnits);
    Trim t;
    t.from = keep;
    t.to = cut;
    // [0, noticeLength) lies before from, so taking out [from, to) first leaves it where it was.
    t.noticeLength = keep;
    t.notice = m_notice;
    return t;
}
