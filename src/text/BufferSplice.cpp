// Many replacements that keep every line where it is, made in one pass as one undo record.
#include "Buffer.h"

#include <algorithm>
#include <cstdlib>

#include "SpliceList.h"
#include "UndoMgr.h"

namespace {
inline bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Whether unit u ends a line when next follows it.
inline bool endsLine(char16_t u, char16_t next)
{
    return u == u'\n' || (u == u'\r' && next != u'\n');
}
} // namespace

bool Buffer::keepsLines(const SpliceList &edits, const std::u16string &units) const
{
    const int64_t length = m_text.length();
    if (edits.first() < 0 || edits.end() > length || edits.addedUnits() != int64_t(units.size()))
        return false;
    // Each edit: the unit before it ends a line after it exactly when it did before, and a line end among the
    // units it removes or adds can only be the last of them, on both sides or on neither. Then the k-th line
    // end stays the k-th, and a line starts after an edit's units exactly when it started after the old ones.
    SpliceList::Reader edit(edits);
    SpliceEdit prev{-1, 0, 0};
    SpliceEdit e;
    SpliceEdit next;
    bool have = edit.next(e);
    bool more = have && edit.next(next);
    const char16_t *t = units.data();
    const char16_t *prevLast = nullptr; // the last new unit of the edit before, if it has one
    while (have) {
        const int64_t end = int64_t(e.pos) + e.removed;
        const bool afterPrev = prev.pos >= 0 && int64_t(prev.pos) + prev.removed == e.pos;
        const bool beforeNext = more && next.pos == end;
        // Edits that meet an edit which only removes would need the units beyond it: made one by one instead.
        if ((afterPrev && prev.added == 0) || (beforeNext && next.added == 0))
            return false;
        const char16_t before = afterPrev ? *prevLast : m_text.at(int64_t(e.pos) - 1);
        const char16_t after = beforeNext ? t[e.added] : m_text.at(end);
        bool plain = !afterPrev && !beforeNext && end < length && before != u'\r';
        for (int k = 0; k < e.removed && plain; ++k)
            plain = !isBreak(m_text.at(int64_t(e.pos) + k));
        for (int k = 0; k < e.added && plain; ++k)
            plain = !isBreak(t[k]);
        // The common case: no break in the edit nor a CR before it, so no line end can come or go.
        if (!plain) {
            if (e.pos > 0 && endsLine(before, e.added > 0 ? t[0] : after)
                                 != endsLine(m_text.at(int64_t(e.pos) - 1), m_text.at(e.pos)))
                return false;
            bool oldEnd = false;
            for (int k = 0; k < e.removed; ++k) {
                oldEnd = endsLine(m_text.at(int64_t(e.pos) + k), m_text.at(int64_t(e.pos) + k + 1));
                if (oldEnd && k + 1 < e.removed)
                    return false;
            }
            bool newEnd = false;
            for (int k = 0; k < e.added; ++k) {
                newEnd = endsLine(t[k], k + 1 < e.added ? t[k + 1] : after);
                if (newEnd && k + 1 < e.added)
                    return false;
            }
            if (oldEnd != newEnd)
                return false;
            // A text that ends with a break has an empty last line; it must keep ending the way it did.
            if (end == length) {
                const char16_t lastNew = e.added > 0 ? t[e.added - 1] : e.pos > 0 || afterPrev ? before : 0;
                if ((length == 0 || isBreak(m_text.at(length - 1))) != (lastNew == 0 || isBreak(lastNew)))
                    return false;
            }
        }
        if (e.added > 0)
            prevLast = t + e.added - 1;
        t += e.added;
        prev = e;
        e = next;
        have = more;
        more = have && edit.next(next);
    }
    return true;
}

bool Buffer::spliceText(SpliceList &edits, std::u16string &units)
{
    return m_gameRanges.empty() && keepsLines(edits, units) && makeSplice(edits, units);
}

bool Buffer::makeSplice(SpliceList &edits, std::u16string &units)
{
    if (edits.isEmpty())
        return true;
    adoptComposition();
    const int first = positionToLine(edits.first());
    int last = first;
    {
        SpliceList::BackReader back(edits);
        SpliceEdit e;
        back.next(e);
        last = positionToLine(e.pos);
    }
    bool backward = false;
    if (!reserveSplice(edits, backward) || !m_undoMgr->recordSplice(std::move(edits), first, last))
        return false;
    const SpliceList &made = m_undoMgr->lastSplice();
    basicSplice(made, units.data(), first, last, backward);

    // The lines of the edits are changed; the edited positions follow them, then take the ends of the last ones.
    const int64_t count = made.count();
    SpliceList::Reader edit(made);
    SpliceEdit e;
    int line = first;
    int marked = first - 1;
    int64_t growth = 0;
    int64_t i = 0;
    std::vector<int64_t> ends;
    while (edit.next(e)) {
        const int64_t at = e.pos + growth;
        while (line < last && m_lines.start(line + 1) <= at)
            ++line;
        if (line != marked) {
            m_lines.setFlags(line, Modified);
            m_lines.clearFlags(line, Saved);
            marked = line;
        }
        for (auto &p : m_changeList) {
            if (p > at)
                p = std::max(at, p + e.added - e.removed);
        }
        growth += int64_t(e.added) - e.removed;
        if (count - i++ <= MaxChanges)
            ends.push_back(at + e.added);
    }
    for (int64_t p : ends) {
        dropOldestChange();
        m_changeList.push_back(p);
    }
    m_changeIndex = static_cast<int>(m_changeList.size()) - 1;
    ++m_editCounter;
    m_modified = true;
    return true;
}

bool Buffer::reserveSplice(const SpliceList &edits, bool &backward)
{
    if (edits.isEmpty())
        return true;
    // The pass runs away from the gap: front to back it needs room at the first edit for what the edits add up
    // to any point, back to front after the last edit for what they add from any point on. The way that moves
    // the fewest units to make that room is taken.
    const int64_t growth = edits.growth();
    if (growth > GapBuffer::MaxLength - m_text.length())
        return false;
    int64_t sum = 0;
    int64_t most = 0;
    int64_t least = 0;
    SpliceList::Reader edit(edits);
    SpliceEdit e;
    while (edit.next(e)) {
        least = std::min(least, sum);
        sum += int64_t(e.added) - e.removed;
        most = std::max(most, sum);
    }
    const int64_t mostAhead = most;
    const int64_t mostBehind = growth - least;
    const int64_t lo = edits.first();
    const int64_t hi = edits.end();
    const int64_t gap = m_text.gapLen();
    const int64_t length = m_text.length();
    // An empty gap moves for free.
    auto moving = [&](int64_t to) { return gap > 0 ? std::abs(m_text.gapPos() - to) : 0; };
    const int64_t costAhead = moving(lo) + (gap < mostAhead ? length - lo : 0);
    const int64_t costBehind = moving(hi) + (gap < mostBehind ? length - hi : 0);
    backward = costBehind < costAhead;
    return backward ? m_text.reserveGapAt(hi, mostBehind) : m_text.reserveGapAt(lo, mostAhead);
}

void Buffer::basicSplice(const SpliceList &edits, const char16_t *units, int first, int last, bool backward)
{
    if (edits.isEmpty())
        return;
    textChanging(edits.first(), edits.end() - edits.first(), edits.end() - edits.first() + edits.growth());
    m_text.splice(edits, units, backward);
    m_lines.splice(edits, first, last);
    if (m_marks.count() > 0)
        m_marks.onSpliced(edits);
    m_lastEditPos = edits.end() + edits.growth();
    m_splicing = &edits;
    Q_EMIT onLinesReplaced(first, last);
    m_splicing = nullptr;
}
