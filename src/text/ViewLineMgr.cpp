#include "ViewLineMgr.h"

#include <QChar>
#include <algorithm>
#include <climits>
#include <vector>

#include "Buffer.h"
#include "CursorHost.h"

namespace {

inline bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// An edit position beyond every old view line: nothing of the old layout is taken over.
constexpr int64_t NoEdit = INT64_MAX / 4;

} // namespace

ViewLineMgr::ViewLineMgr(Buffer *buffer, CursorHost *host, QObject *parent)
    : QObject(parent)
    , m_buffer(buffer)
    , m_host(host)
    , m_textLength(buffer->size())
{
    connect(buffer, &Buffer::onInserted, this, &ViewLineMgr::inserted, Qt::UniqueConnection);
    connect(buffer, &Buffer::onDeleted, this, &ViewLineMgr::deleted, Qt::UniqueConnection);
    connect(buffer, &Buffer::onLinesReplaced, this, &ViewLineMgr::linesReplaced, Qt::UniqueConnection);
    connect(buffer, &Buffer::onCleared, this, &ViewLineMgr::clear, Qt::UniqueConnection);
}

ViewLineMgr::~ViewLineMgr() = default;

ViewLineEntry ViewLineMgr::entry(int viewLine) const
{
    if (viewLine < 0 || viewLine >= size())
        return ViewLineEntry{0, 0};
    return ViewLineEntry{docLineAt(viewLine), offsetAt(viewLine)};
}

// ---------------------------------------------------------------------------------------
// Table primitives

void ViewLineMgr::applyStep(int target)
{
    const int n = size();
    if (target > n - 1)
        target = n - 1;
    if (m_stepDelta == 0) {
        m_stepIndex = target;
        return;
    }
    if (target > m_stepIndex) {
        for (int i = m_stepIndex + 1; i <= target; ++i)
            m_lines[i].docLine += m_stepDelta;
    } else {
        for (int i = target + 1; i <= m_stepIndex && i < n; ++i)
            m_lines[i].docLine -= m_stepDelta;
    }
    m_stepIndex = target;
    if (m_stepIndex >= n - 1)
        m_stepDelta = 0;
}

void ViewLineMgr::shiftDocLines(int from, int delta)
{
    const int n = size();
    if (delta == 0 || from >= n)
        return;
    if (from < 0)
        from = 0;
    const int target = from - 1;
    if (m_stepDelta == 0) {
        m_stepIndex = target;
        m_stepDelta = delta;
        return;
    }
    // Taking the pending shift back over a long way costs more than finishing it.
    if (target < m_stepIndex && m_stepIndex - target > n - 1 - m_stepIndex) {
        applyStep(n - 1);
        m_stepIndex = target;
        m_stepDelta = delta;
        return;
    }
    applyStep(target);
    m_stepDelta += delta;
}

bool ViewLineMgr::insertEntries(int i, int firstDocLine, int count, int offset)
{
    if (count <= 0)
        return true;
    if (!m_lines.reserve(m_lines.size() + count))
        return false;
    const bool lacking = i > m_stepIndex;
    const int base = lacking ? firstDocLine - m_stepDelta : firstDocLine;
    if (count == 1) {
        m_lines.insert(i, ViewLineEntry{base, offset});
    } else {
        std::vector<ViewLineEntry> run(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j)
            run[j] = ViewLineEntry{base + j, offset};
        m_lines.insert(i, run.data(), count);
    }
    if (!lacking)
        m_stepIndex += count;
    return true;
}

void ViewLineMgr::removeEntries(int i, int n)
{
    const int count = size();
    if (i < 0 || i >= count || n <= 0)
        return;
    n = std::min(n, count - i);
    m_lines.remove(i, n);
    if (m_stepIndex >= i)
        m_stepIndex = std::max(i - 1, m_stepIndex - n);
}

void ViewLineMgr::dropTable()
{
    m_lines.release();
    m_stepIndex = 0;
    m_stepDelta = 0;
}

int ViewLineMgr::lowerBound(int docLine) const
{
    const int n = size();
    // Edits and lookups come in runs near each other: try around the last answer first.
    const int h = std::min(m_hint, n);
    for (int i = std::max(h - 2, 0); i <= h + 2 && i <= n; ++i) {
        if ((i == n || docLineAt(i) >= docLine) && (i == 0 || docLineAt(i - 1) < docLine)) {
            m_hint = i;
            return i;
        }
    }
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (docLineAt(mid) < docLine)
            lo = mid + 1;
        else
            hi = mid;
    }
    m_hint = lo;
    return lo;
}

// ---------------------------------------------------------------------------------------
// Modes and layout

void ViewLineMgr::setLineBreak(bool on)
{
    m_lineBreak = on;
    if (on)
        resetLayout();
    else
        dropTable();
    m_textLength = m_buffer->size();
}

void ViewLineMgr::resetLayout()
{
    m_textLength = m_buffer->size();
    const int off = notLaidOut();
    if (m_lines.isEmpty()) {
        const int count = m_buffer->lineCount() + 1;
        if (!m_lines.resize(count)) {
            dropTable();
            return;
        }
        m_stepIndex = 0;
        m_stepDelta = 0;
        for (int i = 0; i < count; ++i)
            m_lines[i] = ViewLineEntry{i, off};
        return;
    }
    applyStep(size() - 1);
    int w = 0;
    const int n = size();
    for (int r = 0; r < n; ++r) {
        if (!isFirstAt(r))
            continue;
        ViewLineEntry e = m_lines[r];
        e.offset = off;
        m_lines[w++] = e;
    }
    m_lines.resize(w);
    m_stepIndex = 0;
    m_stepDelta = 0;
}

// How many view lines one lay-out step makes at most: a long line is laid out a few screens
// at a time.
int ViewLineMgr::chunkLines() const
{
    return std::max(2 * m_host->linesPerScreen(), 8);
}

int ViewLineMgr::wrapWidth() const
{
    return std::max(m_host->viewportWidth() - m_host->lineNumberAreaWidth() - 63, 64);
}

int ViewLineMgr::fitUnits(int64_t pos, int64_t end, int width) const
{
    const int64_t len = m_buffer->size();
    int n = m_host->xToOffset(static_cast<int>(pos), static_cast<int>(end), width);
    if (n <= 0) {
        // A unit wider than the whole width still takes a view line of its own; without this
        // the rest of the line would never wrap.
        if (pos >= len || isBreak(m_buffer->charAt(pos)))
            return 0;
        n = 1;
    }
    const int64_t b = pos + n;
    if (b < len && QChar::isLowSurrogate(m_buffer->charAt(b)) && QChar::isHighSurrogate(m_buffer->charAt(b - 1)))
        n = n > 1 ? n - 1 : n + 1;
    return n;
}

// Wraps docLine again from its view line viewLine, whose start is still right. The old
// continuation lines after it are replaced; when the text changed only in
// [editAt, editAt + added) (removed units were there before), a new break that lands on an old
// break past the edit ends the work: from there on the text and so the wrapping are as before.
// After maxLines view lines the rest of the line is left marked not laid out.
void ViewLineMgr::relayout(int docLine, int viewLine, int64_t editAt, int64_t removed, int64_t added, int maxLines)
{
    const int64_t start = m_buffer->lineStartPosition(docLine);
    const int64_t end = start + m_buffer->lineSize(docLine);
    const int64_t len = m_buffer->size();
    const int width = wrapWidth();
    const int64_t delta = added - removed;
    if (offsetAt(viewLine) < 0)
        setOffset(viewLine, startAt(viewLine));
    int64_t pos = start + offsetAt(viewLine);
    int next = viewLine + 1;
    for (int made = 0;; ++made) {
        const int n = fitUnits(pos, end, width);
        if (n == 0)
            break;
        const int64_t nb = pos + n;
        if (nb >= end || nb >= len || isBreak(m_buffer->charAt(nb)))
            break;
        const int64_t no = nb - start;
        while (next < size() && !isFirstAt(next)) {
            const int64_t o = startAt(next);
            if (o >= editAt + removed) {
                const int64_t mapped = o + delta;
                if (mapped == no && no >= editAt + added) {
                    // The rest is as before, moved by delta; a tail not laid out stays so.
                    if (delta != 0) {
                        for (int i = next; i < size() && !isFirstAt(i); ++i) {
                            const int off = offsetAt(i);
                            setOffset(i, static_cast<int>(off >= 0 ? off + delta : off - delta));
                        }
                    }
                    return;
                }
                if (mapped > no)
                    break;
            }
            removeEntries(next, 1);
        }
        // Enough for now: one entry stands for the rest of the line until a view needs it.
        const int offset = made >= maxLines ? static_cast<int>(-no - 1) : static_cast<int>(no);
        if (!insertEntries(next, docLine, 1, offset))
            break;
        ++next;
        if (offset < 0)
            break;
        pos = nb;
    }
    if (next < size() && !isFirstAt(next))
        removeEntries(next, lowerBound(docLine + 1) - next);
}

void ViewLineMgr::layoutLine(int docLine, int &viewLine)
{
    if (viewLine < 0 || viewLine >= size())
        return;
    if (!m_lineBreak) {
        setOffset(viewLine, startAt(viewLine));
        return;
    }
    relayout(docLine, viewLine, NoEdit, 0, 0, INT_MAX);
    viewLine = lineEnd(viewLine) - 1;
}

bool ViewLineMgr::ensureLaidOut(int viewLine)
{
    if (viewLine < 0 || viewLine >= size() || offsetAt(viewLine) >= 0)
        return false;
    if (!m_lineBreak) {
        setOffset(viewLine, startAt(viewLine));
        return true;
    }
    relayout(docLineAt(viewLine), viewLine, NoEdit, 0, 0, chunkLines());
    return true;
}

int ViewLineMgr::layOutBefore(int pos, int rows)
{
    int v = positionToViewLine(pos);
    if (m_lines.isEmpty())
        return v;
    while (ensureLaidOut(v))
        v = positionToViewLine(pos);
    int above = 0;
    for (int i = v - 1; i >= 0 && above < rows; --i) {
        if (offsetAt(i) >= 0) {
            ++above;
            continue;
        }
        // A line not laid out, or the tail of one: how many rows it makes just above is known only from the
        // whole of it, a long line a chunk at a time.
        const int before = size();
        for (int last = i; offsetAt(last) < 0; last = lineEnd(i) - 1)
            ensureLaidOut(last);
        v += size() - before;
        // On from the last row of the line, now laid out.
        i = lineEnd(i);
    }
    return v;
}

// ---------------------------------------------------------------------------------------
// Lookups

int ViewLineMgr::docLineToViewLine(int dln) const
{
    if (m_lines.isEmpty())
        return dln;
    const int i = lowerBound(dln);
    if (i < size() && docLineAt(i) == dln)
        return i;
    if (i == 0)
        return 0;
    // A hidden line: the shown line before it.
    return lowerBound(docLineAt(i - 1));
}

int ViewLineMgr::viewLineToDocLine(int viewLine, int *offset) const
{
    if (offset)
        *offset = 0;
    if (m_lines.isEmpty())
        return viewLine;
    if (viewLine >= size())
        return m_buffer->lineCount();
    if (viewLine < 0)
        viewLine = 0;
    if (offset)
        *offset = startAt(viewLine);
    return docLineAt(viewLine);
}

int ViewLineMgr::viewLineStartPosition(int viewLine) const
{
    int offset = 0;
    const int dl = viewLineToDocLine(viewLine, &offset);
    return static_cast<int>(m_buffer->lineStartPosition(dl) + offset);
}

int ViewLineMgr::positionToViewLine(int pos) const
{
    if (m_lines.isEmpty())
        return m_buffer->positionToLine(pos);
    if (pos >= m_buffer->size())
        return lastViewLine();
    int lo = 0;
    int hi = size();
    while (lo < hi - 1) {
        const int mid = lo + (hi - lo) / 2;
        const int s = viewLineStartPosition(mid);
        if (pos < s)
            hi = mid;
        else if (pos == s)
            return mid;
        else
            lo = mid;
    }
    return lo;
}

int ViewLineMgr::viewLineSize(int viewLine) const
{
    if (m_lines.isEmpty())
        return static_cast<int>(m_buffer->lineSize(viewLine));
    if (viewLine < 0 || viewLine >= size())
        return 0;
    const int off = startAt(viewLine);
    if (viewLine + 1 < size() && !isFirstAt(viewLine + 1))
        return startAt(viewLine + 1) - off;
    // The rest of the document line, also for the last entry: lines after it may be folded.
    return static_cast<int>(m_buffer->lineSize(docLineAt(viewLine)) - off);
}

int ViewLineMgr::lastViewLine() const
{
    if (m_lines.isEmpty())
        return m_buffer->lastLine();
    return std::max(0, m_buffer->endsWithNewLine() ? size() - 1 : size() - 2);
}

bool ViewLineMgr::isFirstViewLine(int viewLine) const
{
    return m_lines.isEmpty() || viewLine < 0 || viewLine >= size() || isFirstAt(viewLine);
}

int ViewLineMgr::firstViewLine(int viewLine) const
{
    if (isFirstViewLine(viewLine))
        return viewLine;
    return lowerBound(docLineAt(viewLine));
}

bool ViewLineMgr::isFolded(int viewLine) const
{
    if (m_lines.isEmpty() || viewLine < 0 || viewLine >= size())
        return false;
    const int dl = docLineAt(viewLine);
    const int next = lowerBound(dl + 1);
    if (next < size())
        return docLineAt(next) != dl + 1;
    // The last shown line: folded when the lines after it up to the end are hidden.
    return dl < m_buffer->lineCount();
}

// ---------------------------------------------------------------------------------------
// Folding

void ViewLineMgr::collapse(int first, int last)
{
    if (first < 0)
        first = 0;
    if (first >= last)
        return;
    if (m_lines.isEmpty()) {
        const int count = m_buffer->lineCount() + 1;
        last = std::min(last, count - 1);
        if (first >= last)
            return;
        const int kept = first + 1 + (count - 1 - last);
        if (!m_lines.resize(kept)) {
            dropTable();
            return;
        }
        m_stepIndex = 0;
        m_stepDelta = 0;
        const int off = notLaidOut();
        int w = 0;
        for (int i = 0; i <= first; ++i)
            m_lines[w++] = ViewLineEntry{i, off};
        for (int i = last + 1; i < count; ++i)
            m_lines[w++] = ViewLineEntry{i, off};
        m_textLength = m_buffer->size();
        return;
    }
    const int n = size();
    if (first >= n)
        return;
    last = std::min(last, n - 1);
    // Whole document lines only: a fold never hides part of a wrapped line.
    first = lowerBound(docLineAt(first) + 1) - 1;
    last = lowerBound(docLineAt(last) + 1) - 1;
    if (first >= last)
        return;
    removeEntries(first + 1, last - first);
}

void ViewLineMgr::expand(int viewLine)
{
    if (m_lines.isEmpty() || viewLine < 0 || viewLine >= size())
        return;
    const int dl = docLineAt(viewLine);
    const int after = lowerBound(dl + 1);
    // Lines folded up to the end of the text come back too.
    const int b = after < size() ? docLineAt(after) : m_buffer->lineCount() + 1;
    if (b > dl + 1)
        insertEntries(after, dl + 1, b - dl - 1, notLaidOut());
}

// ---------------------------------------------------------------------------------------
// Following the buffer

void ViewLineMgr::clear()
{
    m_lineBreak = false;
    dropTable();
    m_textLength = m_buffer->size();
}

// The last entry of the document line whose entries are [first, lineEnd) that starts before
// editAt (first when none does).
int ViewLineMgr::entryAtOffset(int first, int lineEnd, int64_t editAt) const
{
    int a = first;
    int b = lineEnd - 1;
    while (a < b) {
        const int m = a + (b - a + 1) / 2;
        if (startAt(m) < editAt)
            a = m;
        else
            b = m - 1;
    }
    return a;
}

void ViewLineMgr::markNotLaidOut(int docLine)
{
    const int i = lowerBound(docLine);
    if (i >= size() || docLineAt(i) != docLine)
        return;
    removeEntries(i + 1, lineEnd(i) - i - 1);
    setOffset(i, notLaidOut());
}

// The buffer tells the line and the change of the line count; where the edit happened and how
// long it was follow from its last edit position and the change of the text length.
void ViewLineMgr::inserted(int dln, int d)
{
    const int64_t len = m_buffer->size();
    const int64_t added = len - m_textLength;
    m_textLength = len;
    if (m_lines.isEmpty())
        return;
    const int lo = lowerBound(dln);
    if (lo >= size() || docLineAt(lo) != dln) {
        // Inserted into a folded line: the new lines stay folded with it.
        shiftDocLines(lo, d);
        return;
    }
    if (m_lineBreak && offsetAt(lo) >= 0 && incrementalInsert(dln, d, lo, added))
        return;
    if (m_lineBreak)
        removeEntries(lo + 1, lineEnd(lo) - lo - 1);
    if (d > 0) {
        if (!insertEntries(lo, dln, d, notLaidOut())) {
            // No memory for the table: the identity map rather than a wrong one.
            dropTable();
            return;
        }
        shiftDocLines(lo + d, d);
    }
    if (m_lineBreak)
        setOffset(lo + d, -1);
}

// No line came or went: only the wrapping of the changed ones is out of date.
void ViewLineMgr::linesReplaced(int first, int last)
{
    m_textLength = m_buffer->size();
    if (m_lines.isEmpty() || !m_lineBreak)
        return;
    for (int dln = first; dln <= last; ++dln)
        markNotLaidOut(dln);
}

// Typing into a laid-out line keeps its view lines before the edit and wraps again only
// until the new breaks meet the old ones, or a few screens on.
bool ViewLineMgr::incrementalInsert(int dln, int d, int lo, int64_t added)
{
    if (added <= 0)
        return false;
    const int64_t start = m_buffer->lineStartPosition(dln);
    const int64_t pos = m_buffer->m_lastEditPos - added;
    if (pos < start)
        return false;
    if (d == 0 ? pos + added > start + m_buffer->lineSize(dln) : pos > m_buffer->lineStartPosition(dln + 1))
        return false;
    const int end = lowerBound(dln + 1);
    const int at = entryAtOffset(lo, end, pos - start);
    // Inside the part not laid out yet: the view lines before it do not change.
    if (d == 0 && offsetAt(at) < 0 && startAt(at) < pos - start)
        return true;
    // A break may depend on the unit after it and on the word it ends in: one view line back.
    const int r = std::max(lo, at - 1);
    if (d == 0) {
        relayout(dln, r, pos - start, 0, added, chunkLines());
        return true;
    }
    // The new lines and the old line's tail after the last new break wrap anew when shown.
    removeEntries(r + 1, end - r - 1);
    if (!insertEntries(r + 1, dln + 1, d, -1)) {
        dropTable();
        return true;
    }
    shiftDocLines(r + 1 + d, d);
    relayout(dln, r, NoEdit, 0, 0, chunkLines());
    return true;
}

void ViewLineMgr::deleted(int dln, int d)
{
    const int64_t len = m_buffer->size();
    const int64_t removed = m_textLength - len;
    m_textLength = len;
    if (m_lines.isEmpty())
        return;
    // Usually the text after the deletion joins line dln; when the deletion began on the LF
    // of a CR LF pair the CR still ends line dln and the rest forms line dln + 1.
    const int64_t pos = m_buffer->m_lastEditPos;
    const bool known = removed > 0 && pos >= 0 && pos <= len;
    const int k = known ? m_buffer->positionToLine(pos) - dln : 1;
    const int lo = lowerBound(dln);
    const bool shown = lo < size() && docLineAt(lo) == dln;
    if (m_lineBreak && shown && known && (k == 0 || k == 1) && offsetAt(lo) >= 0) {
        incrementalDelete(dln, d, lo, pos, removed, k);
        return;
    }
    if (d > 0) {
        removeEntries(lo, lowerBound(dln + d) - lo);
        shiftDocLines(lo, -d);
        if (shown && (lo >= size() || docLineAt(lo) != dln)) {
            // The joined line was folded: the line the deletion began in stays shown.
            if (!insertEntries(lo, dln, 1, notLaidOut())) {
                dropTable();
                return;
            }
        }
    }
    if (m_lineBreak) {
        markNotLaidOut(dln);
        if (k != 0)
            markNotLaidOut(dln + 1);
    }
}

void ViewLineMgr::incrementalDelete(int dln, int d, int lo, int64_t pos, int64_t removed, int k)
{
    const int64_t start = m_buffer->lineStartPosition(dln);
    const int end = lowerBound(dln + 1);
    const int at = entryAtOffset(lo, end, pos - start);
    if (d == 0 && k == 0 && offsetAt(at) < 0 && startAt(at) < pos - start)
        return;
    const int r = std::max(lo, at - 1);
    if (d == 0 && k == 0) {
        relayout(dln, r, pos - start, removed, 0, chunkLines());
        return;
    }
    removeEntries(r + 1, lowerBound(dln + d + 1) - r - 1);
    shiftDocLines(r + 1, -d);
    relayout(dln, r, NoEdit, 0, 0, chunkLines());
    if (k != 0)
        markNotLaidOut(dln + 1);
}
