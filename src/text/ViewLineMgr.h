#pragma once

#include <QObject>
#include <cstdint>

#include "GapVector.h"

class Buffer;
class CursorHost;

// One view line: the document line it shows and where it starts in it. offset is 0 for the
// first view line of a laid-out line and the start relative to the line's start for a
// continuation line. A negative offset marks the rest of the line from -offset - 1 on as not
// laid out yet, one entry standing for all of it: -1 for a whole line, less for the tail of a
// long line that was laid out only as far as a view needed.
struct ViewLineEntry
{
    int32_t docLine;
    int32_t offset;

    int start() const { return offset >= 0 ? offset : -offset - 1; }
    bool isLaidOut() const { return offset >= 0; }
    bool isFirst() const { return offset == 0 || offset == -1; }
};

// Maps document lines to the lines a view shows: several view lines per document line when
// wrapping at the view width, none for lines hidden by a fold. An empty table is the identity
// map. Wrapping is lazy: lines are marked not laid out and wrapped when the view needs them,
// a long line a few screens at a time, so that neither a resize nor a key typed into a huge
// line costs more than what the view shows. Follows every edit of its Buffer through the
// buffer's signals, which it connects itself.
class ViewLineMgr : public QObject
{
    Q_OBJECT

public:
    ViewLineMgr(Buffer *buffer, CursorHost *host, QObject *parent = nullptr);
    ~ViewLineMgr() override;

    Buffer *buffer() const { return m_buffer; }

    void setLineBreak(bool on);
    bool lineBreak() const { return m_lineBreak; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    int size() const { return static_cast<int>(m_lines.size()); }
    // The entry of a view line (with its document line up to date); {0, 0} outside the table.
    ViewLineEntry entry(int viewLine) const;

    // Drops every continuation line and marks the others not laid out; builds the table when
    // there is none.
    void resetLayout();
    // Lays out the view lines from viewLine on when it is marked not laid out, up to a few
    // screens of them; true when it was.
    bool ensureLaidOut(int viewLine);
    // Wraps docLine whole from its view line viewLine on; viewLine returns the last view line made.
    void layoutLine(int docLine, int &viewLine);
    // Lays out the view line that holds pos and the rows view lines before it (all there are when fewer), each line
    // before it whole, so that the rows just above pos are those a view shows there; returns the view line of pos.
    int layOutBefore(int pos, int rows);

    int docLineToViewLine(int dln) const;
    int viewLineToDocLine(int viewLine, int *offset = nullptr) const;
    int viewLineStartPosition(int viewLine) const;
    int positionToViewLine(int pos) const;
    int viewLineSize(int viewLine) const;
    int lastViewLine() const;
    bool isFirstViewLine(int viewLine) const;
    int firstViewLine(int viewLine) const;
    bool isFolded(int viewLine) const;
    // Hides the document lines after the one of view line first, up to the one of view line last.
    void collapse(int first, int last);
    // Shows the lines hidden after the document line of viewLine.
    void expand(int viewLine);

public Q_SLOTS:
    void clear();
    void inserted(int dln, int d);
    void deleted(int dln, int d);
    void linesReplaced(int first, int last);

private:
    int docLineAt(int i) const
    {
        const ViewLineEntry &e = m_lines[i];
        return i > m_stepIndex ? e.docLine + m_stepDelta : e.docLine;
    }
    int offsetAt(int i) const { return m_lines[i].offset; }
    int startAt(int i) const { return m_lines[i].start(); }
    bool isFirstAt(int i) const { return m_lines[i].isFirst(); }
    void setOffset(int i, int offset) { m_lines[i].offset = offset; }
    // The index after the last entry of the document line whose entry is at i.
    int lineEnd(int i) const { return lowerBound(docLineAt(i) + 1); }
    int notLaidOut() const { return m_lineBreak ? -1 : 0; }

    bool insertEntries(int i, int firstDocLine, int count, int offset);
    void removeEntries(int i, int n);
    void shiftDocLines(int from, int delta);
    void applyStep(int target);
    void dropTable();

    int lowerBound(int docLine) const;
    int wrapWidth() const;
    int chunkLines() const;
    int fitUnits(int64_t pos, int64_t end, int width) const;
    void relayout(int docLine, int viewLine, int64_t editAt, int64_t removed, int64_t added, int maxLines);
    int entryAtOffset(int first, int lineEnd, int64_t editAt) const;
    void markNotLaidOut(int docLine);
    bool incrementalInsert(int dln, int d, int lo, int64_t added);
    void incrementalDelete(int dln, int d, int lo, int64_t pos, int64_t removed, int k);

    bool m_lineBreak = false;
    Buffer *m_buffer;
    CursorHost *m_host;
    GapVector<ViewLineEntry> m_lines;
    // Entries after m_stepIndex still lack m_stepDelta in their docLine, so that an edit that
    // adds or removes lines costs the entries between it and the last edit, not all after it.
    int m_stepIndex = 0;
    int m_stepDelta = 0;
    // The text length after the last change this map followed: with the buffer's last edit
    // position it tells where an edit happened and how long it was.
    int64_t m_textLength = 0;
    // Where the last docLine lookup ended.
    mutable int m_hint = 0;
};
