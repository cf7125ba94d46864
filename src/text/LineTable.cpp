/*
 * Keeps a start and a LineFlag byte per line in two vectors kept index for index, plus a pending
 * shift: entries after m_stepLine are stored without m_stepDelta, and start() adds it on read. An
 * edit that moves later lines only slides that boundary from the last edit to the new one. Inserts
 * and removals first settle entries up to where they touch, then move the boundary with the
 * indices.
 */
#include "LineTable.h"

#include <algorithm>

#include "GapBuffer.h"
#include "SpliceList.h"

LineTable::LineTable(const GapBuffer *text)
    : m_text(text)
{
    reset();
}

void LineTable::setFlags(int i, uint32_t bits)
{
    if (i >= 0 && i < m_flags.size())
        m_flags[i] |= static_cast<uint8_t>(bits);
}

void LineTable::clearFlags(int i, uint32_t bits)
{
    if (i >= 0 && i < m_flags.size())
        m_flags[i] &= static_cast<uint8_t>(~bits);
}

void LineTable::setFlagWord(int i, uint32_t word)
{
    if (i >= 0 && i < m_flags.size())
        m_flags[i] = static_cast<uint8_t>(word);
}

int LineTable::lineFromPosition(int64_t pos) const
{
    const int n = count();
    if (n <= 1)
        return 0;
    const int64_t len = m_text->length();
    // At or past the end the last line is the empty one after a final break, or else the line
    // before the closing entry that holds the length.
    if (pos != 0 && pos >= len) {
        if (len == 0)
            return 0;
        char16_t last = m_text->at(len - 1);
        return last == u'\r' || last == u'\n' ? n - 1 : n - 2;
    }
    // Lookups near the last edit are answered from the step line and its neighbours before any
    // binary search.
    const int s = m_stepLine;
    if (pos >= start(s)) {
        if (s + 1 < n && pos < start(s + 1))
            return s;
        if (s + 2 < n && pos < start(s + 2))
            return s + 1;
    } else if (s != 0 && pos >= start(s - 1)) {
        return s - 1;
    }
    int lo = 0, hi = n - 1;
    while (lo < hi) {
        // Finds the last line starting at or before pos; rounding mid up keeps lo moving when hi
        // is lo + 1.
        int mid = lo + (hi - lo + 1) / 2;
        if (pos < start(mid))
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

void LineTable::reset()
{
    m_starts.clear();
    m_flags.clear();
    // Without memory for the first blocks the table stays empty until reserve() succeeds.
    if (!m_starts.insert(0, 0u) || !m_flags.insert(0, uint8_t(0))) {
        m_starts.clear();
        m_flags.clear();
    }
    m_stepLine = 0;
    m_stepDelta = 0;
}

bool LineTable::reserve(int64_t n)
{
    // The table lost even its first entry, so one more is reserved and reset() puts entry 0 back.
    if (m_starts.isEmpty()) {
        if (!m_starts.reserve(n + 1) || !m_flags.reserve(n + 1))
            return false;
        reset();
        return true;
    }
    return m_starts.reserve(n) && m_flags.reserve(n);
}

bool LineTable::insertLineStart(int line, int64_t start)
{
    if (!reserve(m_starts.size() + 1))
        return false;
    // Entries up to line are settled so the new exact entry lands on the exact side; the increment
    // keeps the boundary on the same stored entry once later ones shift up one index.
    if (m_stepLine < line)
        applyStep(line);
    m_starts.insert(line + 1, static_cast<uint32_t>(static_cast<int32_t>(start)));
    m_flags.insert(line + 1, uint8_t(0));
    ++m_stepLine;
    return true;
}

void LineTable::removeLineStart(int line)
{
    removeLineStarts(line, 1);
}

void LineTable::removeLineStarts(int first, int n)
{
    if (n <= 0 || first < 0 || first >= count())
        return;
    // Settling through first + n makes the entry that slides down to first exact, and stepLine
    // drops by n to stay on it.
    if (m_stepLine < first + n)
        applyStep(first + n);
    m_stepLine -= n;
    if (m_stepLine < 0)
        m_stepLine = 0;
    m_starts.remove(first, n);
    m_flags.remove(first, n);
}

void LineTable::setStart(int i, int64_t start)
{
    if (i < 0 || i >= m_starts.size())
        return;
    // Entries after the step line read with m_stepDelta added, so it is taken off before storing.
    writeStored(i, i > m_stepLine ? start - m_stepDelta : start);
}

void LineTable::setEntry(int i, int64_t start)
{
    if (i < 0 || i >= m_starts.size())
        return;
    m_flags[i] = 0;
    setStart(i, start);
}

void LineTable::applyStep(int target)
{
    if (target == m_stepLine || m_stepDelta == 0)
        return;
    const int n = count();
    // Forward, the delta is written into entries up to target, and reaching the last entry leaves
    // nothing pending; backward, it is taken out again so they read unchanged.
    if (target > m_stepLine) {
        int end = target < n - 1 ? target : n - 1;
        for (int i = m_stepLine + 1; i <= end; ++i)
            writeStored(i, stored(i) + m_stepDelta);
        m_stepLine = target;
        if (target >= n - 1) {
            m_stepLine = n - 1;
            m_stepDelta = 0;
        }
    } else {
        for (int i = target + 1; i <= m_stepLine && i < n; ++i)
            writeStored(i, stored(i) - m_stepDelta);
        m_stepLine = target;
    }
}

void LineTable::shiftLinesAfter(int line, int delta)
{
    if (delta == 0)
        return;
    if (m_stepDelta == 0) {
        m_stepDelta = delta;
        m_stepLine = line;
    } else if (m_stepLine <= line || m_stepLine - count() / 10 <= line) {
        applyStep(line);
        m_stepDelta += delta;
        if (m_stepDelta == 0)
            m_stepLine = line;
    } else {
        applyStep(count() - 1);
        m_stepDelta = delta;
        m_stepLine = line;
    }
}

void LineTable::splice(const SpliceList &edits, int first, int last)
{
    if (edits.isEmpty())
        return;
    // Lines up to the last edited one get the growth of the edits before them; the rest, all of it, lazily.
    last = std::min(last, count() - 2);
    SpliceList::Reader edit(edits);
    SpliceEdit e;
    bool more = edit.next(e);
    int64_t growth = 0;
    // Example: edits of +2 at 3 and -1 at 20 move starts 10 and 25 to 12 and 26.
    for (int i = first + 1; i <= last; ++i) {
        const int64_t s = start(i);
        while (more && e.pos < s) {
            growth += int64_t(e.added) - e.removed;
            more = edit.next(e);
        }
        if (growth != 0)
            setStart(i, s + growth);
    }
    shiftLinesAfter(last, static_cast<int>(edits.growth()));
}
