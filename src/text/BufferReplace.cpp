// Buffer operations that combine the search engine with editing.
#include "Buffer.h"

#include <algorithm>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "PageAllocator.h"
#include "SpliceList.h"
#include "TextSearch.h"

bool Buffer::isWordBegin(int64_t pos) const
{
    if (pos <= 0)
        return true;
    const char16_t before = m_text.at(pos - 1);
    return before <= 32 || charClass(before) != charClass(m_text.at(pos));
}

bool Buffer::isWordEnd(int64_t pos) const
{
    if (pos >= m_text.length())
        return true;
    const char16_t at = m_text.at(pos);
    return at <= 32 || charClass(m_text.at(pos - 1)) != charClass(at);
}

namespace {
// Units of a dense run's new text whose pages are faulted in at a time.
constexpr size_t FaultAheadUnits = size_t(1) << 19;
// A run with this many hits is taken to go on at its rate.
constexpr int DenseRunHits = 64;
// Bounds the new text of one edit, which is held in memory until the edit is made.
constexpr int64_t MaxRunUnits = int64_t(1) << 26;
// The new text of the replacements gathered for one splice: made in pieces of about this size, they need
// little more memory than what the undo record keeps.
constexpr int64_t SpliceUnits = int64_t(1) << 20;

inline bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

bool hasBreak(const char16_t *p, int64_t n)
{
    return std::any_of(p, p + n, isBreak);
}

// Fresh pages of text's room from its end on, a piece at a time ahead of the writing: much cheaper than one fault
// at a time as the units land on them. faulted: the units of the room whose pages are in.
void faultAhead(std::u16string &text, size_t &faulted)
{
    if (text.size() <= faulted || text.capacity() < size_t(DenseRunHits) * 64)
        return;
    const size_t from = text.size();
    const size_t to = std::min(text.capacity(), from + FaultAheadUnits);
    PageAllocator::populate(text.data() + from, (to - from) * sizeof(char16_t));
    faulted = to;
}
} // namespace

// Hits found on the unchanged text one right after the other, and the new text for [start, end)
// that replaces them. A hit that changes the lines ends its run.
struct Buffer::ReplaceRun
{
    int64_t start = -1;
    int64_t end = 0;
    int64_t lastOffset = 0; // where the last replacement begins in text
    int hits = 0;
    // The unit before start once the edits before the run are made.
    char16_t before = 0;
    // No hit in it adds or takes away a line end, or makes a CR and an LF one.
    bool keepsLines = true;
    std::u16string text;
    size_t faulted = 0; // units of text's room whose pages are in
    // Lines whose Modified and Saved bits the edit of the run must leave as they were, counted
    // from the run's first line, which edits before the run may still move.
    std::vector<std::pair<int, uint32_t>> untouched;
    // Lines ended by a lone CR that one replacement per hit would mark modified: taking a hit
    // out between the CR and an LF joins them for a moment. Counted as untouched is.
    std::vector<int> crLines;

    bool isOpen() const { return start >= 0; }
    void reset()
    {
        start = -1;
        hits = 0;
        keepsLines = true;
        text.clear();
        // The room stays, and with it the pages already in: faulting them in again for every run would cost
        // far more than the run.
        faulted = std::min(faulted, text.capacity());
        untouched.clear();
        crLines.clear();
    }
};

// Runs that keep the lines, gathered to be made in one pass, one undo record a piece. Until then the text reads as
// it was, so their positions, and all positions after them, are those of the text as it stands.
struct Buffer::ReplaceSplice
{
    SpliceList edits;
    std::u16string units;
    size_t faulted = 0;
    // The unit before edits.end() once they are made, and whether the last of them adds nothing.
    char16_t lastUnit = 0;
    bool lastRemovesOnly = false;
};

bool Buffer::gatherReplaceRun(ReplaceRun &run, ReplaceSplice &splice)
{
    const int64_t n = run.end - run.start;
    const auto m = static_cast<int64_t>(run.text.size());
    const bool meetsLast = !splice.edits.isEmpty() && splice.edits.end() == run.start;
    // Taken only when it can neither add nor take away a line end, nor move one, wherever it lies: no break in what
    // it removes or adds, no lone CR before it (a CR LF pair joined or split), no edit beside it that only removes,
    // and no change to how the text ends.
    if (!run.keepsLines || run.before == u'\r' || !run.crLines.empty()
        || (run.end >= m_text.length() && (n == 0 || m == 0)) || (meetsLast && (splice.lastRemovesOnly || m == 0)))
        return false;
    const char16_t lastUnit = m > 0 ? run.text.back() : run.before;
    const size_t units = splice.units.size();
    // A run as large as a piece comes alone: its text is taken over rather than copied.
    const bool taken = units == 0 && m >= SpliceUnits;
    try {
        if (taken) {
            splice.units.swap(run.text);
            std::swap(splice.faulted, run.faulted);
        } else {
            splice.units.append(run.text);
        }
    } catch (const std::bad_alloc &) {
        splice.units.resize(units);
        return false;
    }
    if (!splice.edits.append(run.start, n, m)) {
        if (taken) {
            splice.units.swap(run.text);
            std::swap(splice.faulted, run.faulted);
        }
        splice.units.resize(units);
        return false;
    }
    faultAhead(splice.units, splice.faulted);
    splice.lastUnit = lastUnit;
    splice.lastRemovesOnly = m == 0;
    return true;
}

bool Buffer::makeReplaceSplice(ReplaceSplice &splice, int &last, int64_t &shift)
{
    shift = 0;
    if (splice.edits.isEmpty())
        return true;
    const int64_t growth = splice.edits.growth();
    // Every run was taken only when it keeps the lines: no need to check them all again.
    bool ok = makeSplice(splice.edits, splice.units);
    if (!ok) {
        // Refused for want of memory, or a text that would grow too long: one edit each, as far as they go.
        SpliceList::Reader edit(splice.edits);
        SpliceEdit e;
        const char16_t *u = splice.units.data();
        ok = true;
        while (ok && edit.next(e)) {
            ok = replaceText(static_cast<int>(e.pos + shift), e.removed, u, e.added);
            if (ok)
                shift += int64_t(e.added) - e.removed;
            u += e.added;
        }
    } else {
        shift = growth;
    }
    // Replace-all leaves no edited positions to step through, as its single edits do.
    m_changeList.clear();
    last += static_cast<int>(shift);
    // The room stays, its pages in, for the next piece.
    splice.edits.clear();
    splice.units.clear();
    return ok;
}

// Makes, or gathers into splice, the edit of an open run; shift: how far the text after the run moved. False when
// an edit could not be made.
bool Buffer::flushReplaceRun(ReplaceRun &run, ReplaceSplice *splice, int &count, int &last, int &lastHit,
                             int64_t &shift)
{
    shift = 0;
    if (!run.isOpen())
        return true;
    const int64_t n = run.end - run.start;
    const auto m = static_cast<int64_t>(run.text.size());
    if (n == 0 && m == 0) {
        // Empty matches replaced by nothing count where they lie, and make no edit (which would mark the line).
        count += run.hits;
        lastHit = static_cast<int>(run.start + (splice ? splice->edits.growth() : 0));
        run.reset();
        return true;
    }
    if (splice && m >= SpliceUnits && !splice->edits.isEmpty()) {
        // Made apart from the ones gathered before it, so that its text need not be copied.
        if (!makeReplaceSplice(*splice, last, shift)) {
            run.reset();
            return false;
        }
        run.start += shift;
        run.end += shift;
    }
    // Where the run begins once the edits gathered before it are made.
    const int64_t made = run.start + (splice ? splice->edits.growth() : 0);
    if (splice && gatherReplaceRun(run, *splice)) {
        count += run.hits;
        lastHit = static_cast<int>(made + run.lastOffset);
        run.reset();
        // Bounded: made now, they need not all be held at once.
        if (static_cast<int64_t>(splice->units.size()) >= SpliceUnits) {
            int64_t grown = 0;
            const bool ok = makeReplaceSplice(*splice, last, grown);
            shift += grown;
            return ok;
        }
        return true;
    }
    // Made on its own, after the ones gathered before it.
    if (splice) {
        int64_t grown = 0;
        const bool ok = makeReplaceSplice(*splice, last, grown);
        run.start += grown;
        run.end += grown;
        shift += grown;
        if (!ok) {
            run.reset();
            return false;
        }
    }
    const int firstLine = positionToLine(run.start);
    // The edit of the whole run marks the line of a CR just before it by its own rule: the line
    // gets the state the edits of the single hits give it.
    if (m_text.at(run.start - 1) == u'\r' && m_text.at(run.start) != u'\n')
        run.untouched.emplace_back(-1, m_lines.flags(firstLine - 1) & (Modified | Saved));
    const bool ok = m - n <= GapBuffer::MaxLength - m_text.length()
                    && replaceText(static_cast<int>(run.start), static_cast<int>(n), run.text.data(),
                                   static_cast<int>(m), firstLine);
    if (ok) {
        for (const auto &[line, states] : run.untouched) {
            m_lines.clearFlags(firstLine + line, Modified | Saved);
            m_lines.setFlags(firstLine + line, states);
        }
        for (int line : run.crLines) {
            m_lines.setFlags(firstLine + line, Modified);
            m_lines.clearFlags(firstLine + line, Saved);
        }
        count += run.hits;
        last += static_cast<int>(m - n);
        lastHit = static_cast<int>(run.start + run.lastOffset);
        shift += m - n;
    }
    run.reset();
    return ok;
}

// Every hit is found and judged in the text as it stood before the replace-all: the edit of a run
// waits until no later search can look at the text it replaces (a look-behind, \b, ^ and the
// whole-word tests look before where a search starts).
int Buffer::replaceAll(const char16_t *pattern, int patternLength, const char16_t *replacement, int replacementLength,
                       unsigned flags, int algorithm, int from, int &last, int &lastHit, bool global, bool *tooComplex)
{
    m_changeList.clear();
    lastHit = -1;
    if (last < 0 || last > m_text.length())
        last = static_cast<int>(m_text.length());
    if (tooComplex)
        *tooComplex = false;

    TextSearch search;
    const bool ok = search.setup(pattern, patternLength, flags, algorithm);
    const QString plain = QString::fromUtf16(replacement, std::max(replacementLength, 0));
    // Back references mean something whenever the search is an expression.
    const bool expand = search.isRegExp() && plain.contains(u'\\');
    const bool plainBreaks = hasBreak(reinterpret_cast<const char16_t *>(plain.utf16()), plain.size());
    const bool wholeWord = (flags & SearchFlag::WholeWordOnly) != 0;
    // Units before its start that a search reads: an expression's look-behind and \b (and the
    // unit before its start), the whole-word test's unit before a hit.
    const int64_t context = search.isRegExp() ? search.lookBehind() + 1 : (wholeWord ? 1 : 0);
    // Game ranges move only with edits made one at a time: one edit a hit then.
    ReplaceSplice gathered;
    ReplaceSplice *const splice = m_gameRanges.empty() ? &gathered : nullptr;

    openUndoBlock();
    search.beginBatch();
    int count = 0;
    // The run that takes the next hit, and the runs before it whose edits wait, in text order.
    ReplaceRun run;
    std::deque<ReplaceRun> waiting;
    // Hits stay in text order, so each edit moves the gap only from the previous one and the
    // whole run stays linear; one undo block takes every replacement back.
    int64_t next = from;
    // With g, an empty match right where the match before it ended is no hit (x* gives -a-b-c- on abc).
    TextSearch::EmptyMatch empty = TextSearch::EmptyMatch::Hit;
    // Where the next search starts after a hit that ends at end; false when the range holds no more.
    auto advance = [&](int64_t end) {
        next = end;
        if (global) {
            empty = TextSearch::EmptyMatch::NotAtFrom;
            return true;
        }
        // On to the start of the next line, whatever break ends this one (a lone CR too); none in the range:
        // done, the line's empty end is no second hit.
        const int64_t lineEnd = m_lines.start(positionToLine(next) + 1);
        next = lineEnd;
        return lineEnd < last;
    };
    // Ends the open run before pos, where the next search or hit lies: its edit is made at once when
    // nothing waits before it and no search from pos on reads what it replaces (pos then moves with
    // the text), else it waits. False when the edit could not be made.
    auto endRun = [&](int64_t &pos) {
        if (!run.isOpen())
            return true;
        if (waiting.empty() && run.end <= pos - context) {
            int64_t shift = 0;
            if (!flushReplaceRun(run, splice, count, last, lastHit, shift))
                return false;
            pos += shift;
            return true;
        }
        waiting.push_back(std::move(run));
        run.reset();
        return true;
    };
    // Makes the oldest waiting edit; every later position moves with the text.
    auto flushOldest = [&] {
        int64_t shift = 0;
        const bool made = flushReplaceRun(waiting.front(), splice, count, last, lastHit, shift);
        waiting.pop_front();
        for (ReplaceRun &r : waiting) {
            r.start += shift;
            r.end += shift;
        }
        if (run.isOpen()) {
            run.start += shift;
            run.end += shift;
        }
        next += shift;
        return made;
    };
    // Makes the waiting edits that the search from next cannot see: those before what it reads
    // and, for an expression, before the start of its line (whose ^ an inserted break would move).
    auto flushUnseen = [&] {
        while (!waiting.empty()) {
            const ReplaceRun &oldest = waiting.front();
            bool unseen = oldest.end <= next - context;
            if (!unseen && search.isRegExp()) {
                const int64_t lineStart = m_lines.start(positionToLine(next));
                unseen = lineStart >= oldest.end && lineStart > oldest.start;
            }
            if (!unseen)
                return true;
            if (!flushOldest())
                return false;
        }
        return true;
    };
    // The unit before pos once the waiting and the gathered edits are made.
    auto unitBefore = [&](int64_t pos) {
        for (auto it = waiting.rbegin(); it != waiting.rend() && it->end == pos; ++it) {
            if (!it->text.empty())
                return it->text.back();
            pos = it->start;
        }
        if (splice && !splice->edits.isEmpty() && splice->edits.end() == pos)
            return splice->lastUnit;
        return m_text.at(pos - 1);
    };
    bool failed = false;
    QString expanded;
    while (ok) {
        if (!waiting.empty() && !flushUnseen()) {
            failed = true;
            break;
        }
        int64_t hit = search.findForward(*this, static_cast<int>(next), last, empty);
        if (hit < 0)
            break;
        // Every round moves on: an empty hit right where the last one ended is none, whatever the search
        // answered, and the search goes on one unit later.
        if (hit == next && search.m_matchLength == 0 && empty == TextSearch::EmptyMatch::NotAtFrom) {
            if (next >= last)
                break;
            ++next;
            empty = TextSearch::EmptyMatch::Hit;
            continue;
        }
        const int64_t matchLength = search.m_matchLength;
        if (expand)
            expanded = expandReplacement(plain, search.captures(), *this);
        const QString &text = expand ? expanded : plain;
        const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
        const int64_t textLength = text.size();
        // Where this hit ends, moving with the text as runs before it are made.
        int64_t end = hit + matchLength;

        try {
            if (matchLength == 0 && textLength == 0) {
                // Changes nothing: it counts where it lies, after the hits before it.
                if (!endRun(hit)) {
                    failed = true;
                    break;
                }
                if (waiting.empty()) {
                    ++count;
                    lastHit = static_cast<int>(hit + (splice ? splice->edits.growth() : 0));
                } else {
                    ReplaceRun &nothing = waiting.emplace_back();
                    nothing.start = nothing.end = hit;
                    nothing.hits = 1;
                }
                if (!advance(hit))
                    break;
                continue;
            }
            if (run.isOpen()) {
                // Joined only when it follows right on: the splice leaves the text between hits where it is
                // for nothing, while a joined edit would copy it, and lose the marks in it.
                bool join = splice && hit == run.end
                            && static_cast<int64_t>(run.text.size()) + textLength <= MaxRunUnits;
                // Nor after a lone CR up to an LF: the edit of the run would change the CR's line
                // where the edits of single hits do not, or the other way round.
                if (join && run.before == u'\r'
                    && (m_text.at(hit + matchLength) == u'\n' || (run.hits == 1 && !run.crLines.empty())))
                    join = false;
                if (!join && !endRun(hit)) {
                    failed = true;
                    break;
                }
            }
            if (!run.isOpen()) {
                run.start = hit;
                run.before = unitBefore(hit);
            } else if (run.hits == DenseRunHits) {
                // Dense: room for the rest of the line at this rate, so that the text is not
                // copied as it grows.
                const int64_t rest = std::min<int64_t>(last, m_lines.start(positionToLine(hit) + 1)) - run.start;
                // An empty hit takes at least the unit after it to the next one.
                const int64_t per = std::max<int64_t>(matchLength, 1);
                const int64_t guess =
                    textLength > matchLength ? rest / per * (textLength + per - matchLength) + textLength : rest;
                run.text.reserve(static_cast<size_t>(std::min(MaxRunUnits, guess)));
            }
            const char16_t before = run.text.empty() ? run.before : run.text.back();
            if (before == u'\r' && m_text.at(hit + matchLength) == u'\n')
                run.crLines.push_back(positionToLine(hit) - 1 - positionToLine(run.start));
            run.lastOffset = static_cast<int64_t>(run.text.size());
            run.text.append(units, static_cast<size_t>(textLength));
            faultAhead(run.text, run.faulted);
            run.end = end = hit + matchLength;
            ++run.hits;

            // A run keeps the lines of the text up to its last hit: a hit that adds or takes a line
            // break ends it, and so does one taken out between a CR and an LF, which become one break.
            bool linesChange = expand ? hasBreak(units, textLength) : plainBreaks;
            for (int64_t k = 0; !linesChange && k < matchLength; ++k)
                linesChange = isBreak(m_text.at(hit + k));
            if (!linesChange && textLength == 0 && m_text.at(run.end) == u'\n'
                && (run.text.empty() ? run.before : run.text.back()) == u'\r')
                linesChange = true;
            if (linesChange)
                run.keepsLines = false;
            if (linesChange && !endRun(end)) {
                failed = true;
                break;
            }
        } catch (const std::bad_alloc &) {
            // The run being gathered is dropped: the edits waiting before it are made, and the rest of
            // the range is left as it was.
            run.reset();
            break;
        }
        if (!advance(end))
            break;
    }
    while (!failed && !waiting.empty())
        failed = !flushOldest();
    int64_t shift = 0;
    if (!failed)
        flushReplaceRun(run, splice, count, last, lastHit, shift);
    // The edits gathered lie before any that failed: they are made in any case.
    if (splice)
        makeReplaceSplice(*splice, last, shift);
    search.endBatch();
    if (tooComplex)
        *tooComplex = search.tooComplex();
    closeUndoBlock();
    // A step of its own: typing where the last replacement ended must not join its insertion.
    closeLastInsertRecord();
    return count;
}

bool Buffer::markMatchedLines(const char16_t *pattern, int length, bool *tooComplex)
{
    if (tooComplex)
        *tooComplex = false;
    const int entries = m_lines.count();
    for (int i = 0; i < entries; ++i)
        m_lines.clearFlags(i, Marked);
    TextSearch search;
    if (!search.setup(pattern, length, SearchFlag::RegExp, SearchAlgorithm::RegExp))
        return false;
    // Every line but the closing entry; an empty match counts, so ^$ marks the empty lines.
    search.beginBatch();
    for (int i = 0; i + 1 < entries; ++i) {
        if (search.matchesLine(*this, i))
            m_lines.setFlags(i, Marked);
        if (search.tooComplex()) {
            for (int k = 0; k <= i; ++k)
                m_lines.clearFlags(k, Marked);
            if (tooComplex)
                *tooComplex = true;
            return false;
        }
    }
    return true;
}

int Buffer::findText(TextSearch &search, const char16_t *pattern, int length, int from, unsigned flags, int last,
                     int algorithm)
{
    if (!search.setup(pattern, length, flags, algorithm))
        return -1;
    return search.findForward(*this, from, last);
}

QString expandReplacement(const QString &replacement, const TextSearch::Captures &matches, const Buffer &buffer)
{
    QString out;
    out.reserve(replacement.size());
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        if (c != u'\\' || i + 1 == n) {
            out += c;
            continue;
        }
        const char16_t d = replacement[++i].unicode();
        if (d >= u'0' && d <= u'9') {
            const size_t k = d - u'0';
            if (k < matches.size() && matches[k].first >= 0)
                out += getText(buffer, matches[k].first, matches[k].second - matches[k].first);
        } else if (d == u'n') {
            out += u'\n';
        } else if (d == u'r') {
            out += u'\r';
        } else if (d == u't') {
            out += u'\t';
        } else {
            out += QChar(d);
        }
    }
    return out;
}
