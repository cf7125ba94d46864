#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// How much text an output pane keeps: the newest part, at most a number of units and of lines, cut at a line start,
// under one line that tells how much went before it. A command that never ends would otherwise fill the memory.
// The pane itself holds the text; this only says what to take out, and keeps the count of what went.
class OutputTail
{
public:
    // 8 MiB of text; lines are counted too, since each costs a pane far more than its characters.
    static constexpr qsizetype DefaultMaxUnits = qsizetype(4) << 20;
    static constexpr int DefaultMaxLines = 100000;

    explicit OutputTail(qsizetype maxUnits = DefaultMaxUnits, int maxLines = DefaultMaxLines);

    // A pane's text as the tail sees it: its length, its line count, where a line starts, the line of a position,
    // and its first line (without the break). The notice ends with one unit of line break.
    struct Text
    {
        qsizetype size = 0;
        int lines = 0;
        std::function<qsizetype(int line)> lineStart;
        std::function<int(qsizetype pos)> lineOf;
        std::function<QString()> firstLine;
    };
    // What to change: [from, to) goes, then the first noticeLength units (the old notice and its break, or none)
    // become notice followed by a line break.
    struct Trim
    {
        qsizetype from = 0;
        qsizetype to = 0;
        qsizetype noticeLength = 0;
        QString notice;
    };
    // Nothing while the text is not more than an eighth over the limits, so that the cost of cutting is shared
    // by many appends; else the cut that brings it down to them. The counts of what went grow by the cut.
    std::optional<Trim> trim(const Text &text);

    qint64 droppedUnits() const { return m_droppedUnits; }
    qint64 droppedLines() const { return m_droppedLines; }
    static QString noticeText(qint64 lines, qint64 units);

private:
    qsizetype m_maxUnits;
    int m_maxLines;
    qint64 m_droppedUnits = 0;
    qint64 m_droppedLines = 0;
    // The notice last written, to know it again at the top of the pane.
    QString m_notice;
};
