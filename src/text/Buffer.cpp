/*
 * Holds the text in a GapBuffer together with a table of line starts that every insertion and
 * deletion updates in step. The basic* functions change the text, the table, the marks and the
 * game ranges without recording undo. insertText, deleteText and replaceText wrap them with undo
 * records, the modified state, the edit counter and the list of edited positions. textChanging is
 * called with each change's position and counts, and snapshots are cut loose when the buffer goes.
 * Free functions below copy text out and sort units into classes.
 */
#include "Buffer.h"

#include <algorithm>
#include <functional>
#include <new>

#include "BreakScan.h"
#include "PageAllocator.h"
#include "TextSnapshot.h"
#include "UndoMgr.h"

namespace {
inline bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

inline char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
}

// The line table is built over m_text, so the table must be declared after it; the undo manager
// gets this buffer.
Buffer::Buffer(QObject *parent)
    : QObject(parent)
    , m_lines(&m_text)
    , m_undoMgr(std::make_unique<UndoMgr>(this))
{
}

Buffer::~Buffer()
{
    // Each snapshot still attached loses its pointer to the buffer and is told the text is gone,
    // so none reaches a destroyed buffer.
    for (TextSnapshot *s : m_snapshots) {
        s->m_buffer = nullptr;
        s->lose();
    }
}

void Buffer::notifySnapshot(TextSnapshot *s, int64_t pos, int64_t removed, int64_t added)
{
    s->replacing(pos, removed, added);
}

bool Buffer::basicInsertText(int64_t pos, const char16_t *text, int64_t n, int dln)
{
    // An empty insertion succeeds without touching anything.
    if (n <= 0)
        return true;
    const int64_t length = m_text.length();
    // Compared as MaxLength minus length, so the sum cannot overflow; a too-long insertion fails
    // with the text unchanged.
    if (n > GapBuffer::MaxLength - length)
        return false;
    pos = std::clamp<int64_t>(pos, 0, length);

    // A source inside our own block (charPtr) would move when the block grows: copy it first.
    std::vector<char16_t> copy;
    const char16_t *block = m_text.data();
    // std::less gives a total order even for pointers into different blocks, so this test is
    // well-defined for any source.
    if (block && std::less_equal<const char16_t *>()(block, text)
        && std::less<const char16_t *>()(text, block + m_text.capacity())) {
        try {
            copy.assign(text, text + n);
        } catch (...) {
            // A copy that cannot be made fails the insertion before anything has changed.
            return false;
        }
        text = copy.data();
    }
    return insertUnits(pos, text, n, dln, false, nullptr, -1);
}

// First half of an in-place append: the caller writes n units at the returned pointer and then
// commits them with appendPlaced. Null means no room was reserved.
char16_t *Buffer::appendSpace(int64_t n)
{
    const int64_t length = m_text.length();
    if (n < 0 || n > GapBuffer::MaxLength - length || !m_text.reserveEnd(length + n))
        return nullptr;
    return m_text.endReserveData();
}

bool Buffer::appendPlaced(int64_t n, const int32_t *breakAt, int64_t breaks)
{
    if (n <= 0)
        return true;
    // Only units already placed in the end reserve can be committed; the offsets in breakAt must
    // be ascending and relative to the start of the placed text.
    if (n > m_text.endReserve() || n > GapBuffer::MaxLength - m_text.length())
        return false;
    return insertUnits(m_text.length(), m_text.endReserveData(), n, -1, true, breakAt, breaks);
}

// text is already in the end reserve when placed; otherwise outside the block.
// breakAt, when given, lists the offsets of every CR and LF in text, so that no scan is needed.
bool Buffer::insertUnits(int64_t pos, const char16_t *text, int64_t n, int dln, bool placed, const int32_t *breakAt,
                         int64_t breaks)
{
    const int64_t length = m_text.length();

    // Reserve every entry this insertion can add before the text changes, so that a
    // failure leaves text and table as they were.
    if (!breakAt)
        breaks = BreakScan::count(text, text + n);
    // At most one new entry per break, plus two: one for splitting a CR LF pair at pos and one for
    // a new closing entry.
    if (!m_lines.reserve(int64_t(m_lines.count()) + breaks + 2))
        return false;

    const bool atEnd = pos == length;
    if (dln < 0)
        dln = m_lines.lineFromPosition(pos);
    const int oldCount = m_lines.count();
    // Whether pos is the first unit of an existing line; a mark on that line then moves down with
    // it.
    const bool atLineStart = !atEnd && pos == m_lines.start(dln);
    const bool hasPrev = pos > 0;
    const char16_t before = hasPrev ? m_text.at(pos - 1) : 0;
    const char16_t at = atEnd ? 0 : m_text.at(pos);
    // placed only commits the end reserve; otherwise the units are copied in at pos.
    if (placed ? !m_text.appendReserved(n) : !m_text.insert(pos, text, n))
        return false;
    textChanging(pos, 0, n);

    int line = dln;
    // Inserting between a CR and its LF splits one break into two, so a line now starts at pos.
    if (before == u'\r' && at == u'\n') {
        m_lines.insertLineStart(dln, pos);
        line = dln + 1;
    }
    bool prevExists = hasPrev;
    char16_t prev = before;
    int64_t k = 0;
    int64_t nextBreak = 0;
    while (k < n) {
        const char16_t c = text[k];
        if (!isBreak(c)) {
            // A run of ordinary units changes at most the closing entry: one update per run.
            int64_t e;
            if (breakAt) {
                while (nextBreak < breaks && breakAt[nextBreak] <= k)
                    ++nextBreak;
                e = nextBreak < breaks ? breakAt[nextBreak] : n;
            } else {
                // text[k] is known not to be a break, so the search starts one unit later.
                e = BreakScan::find(text + k + 1, text + n) - text;
            }
            if (atEnd && (!prevExists || isBreak(prev)) && e < n) {
                // A whole line ending in LF or CRLF: its one entry goes in at once.
                const int64_t after = text[e] == u'\n' ? e + 1 : e + 1 < n && text[e + 1] == u'\n' ? e + 2 : -1;
                if (after > 0) {
                    m_lines.insertLineStart(line, pos + after);
                    ++line;
                    prev = u'\n';
                    prevExists = true;
                    k = after;
                    continue;
                }
            }
            if (atEnd) {
                // At the end only the closing entry moves. After a break, or in empty text, a
                // closing entry is first put one unit past the run's start and then moved by the
                // rest: appending "cd" to "ab" LF puts an entry at 4 and moves it to 5.
                int64_t grow = e - k;
                if (!prevExists || isBreak(prev)) {
                    m_lines.insertLineStart(line, pos + k + 1);
                    --grow;
                }
                if (grow)
                    m_lines.setStart(line + 1, m_lines.start(line + 1) + grow);
            }
            prev = text[e - 1];
            prevExists = true;
            k = e;
            continue;
        }
        const int64_t j = pos + k;
        if (c == u'\r') {
            // At the end, a CR after an ordinary unit ends the last line, so the closing entry
            // just moves past it and becomes the next line's start.
            if (atEnd && prevExists && !isBreak(prev)) {
                ++line;
                m_lines.setStart(line, m_lines.start(line) + 1);
            } else {
                m_lines.insertLineStart(line, j + 1);
                ++line;
            }
        } else if (prevExists && prev == u'\r') {
            m_lines.setStart(line, m_lines.start(line) + 1);
        } else if (atEnd && prevExists && prev != u'\n') {
            ++line;
            m_lines.setStart(line, m_lines.start(line) + 1);
        } else {
            m_lines.insertLineStart(line, j + 1);
            ++line;
        }
        prev = c;
        prevExists = true;
        ++k;
    }
    // A CR at the end of the inserted text joins the LF already after it, so the entry added for
    // the lone CR goes again.
    if (!atEnd && text[n - 1] == u'\r' && m_text.at(pos + n) == u'\n') {
        m_lines.removeLineStart(line);
        --line;
    }
    // Entries of all following lines move by the inserted length; at the end there are none.
    if (!atEnd)
        m_lines.shiftLinesAfter(line, static_cast<int>(n));
    // Lines put in before a line push it down; the mark of the global command goes with it.
    const int added = m_lines.count() - oldCount;
    if (atLineStart && added > 0 && (m_lines.flags(dln) & Marked)) {
        m_lines.clearFlags(dln, Marked);
        m_lines.setFlags(dln + added, Marked);
    }

    m_marks.onInserted(pos, n);
    m_lastEditPos = pos + n;
    if (!m_gameRanges.empty()) {
        // Positions after pos move by n; one equal to pos stays before the inserted text.
        auto it = std::upper_bound(m_gameRanges.begin(), m_gameRanges.end(), pos);
        for (; it != m_gameRanges.end(); ++it)
            *it += n;
    }
    // Reports the first changed line and the number of lines added.
    Q_EMIT onInserted(dln, m_lines.count() - oldCount);
    return true;
}

void Buffer::basicDeleteText(int64_t pos, int64_t n, int dln)
{
    const int64_t length = m_text.length();
    // The range is clipped to the text; an empty or outside range changes nothing.
    const int64_t first = std::max<int64_t>(pos, 0);
    const int64_t last = std::min<int64_t>(pos + n, length);
    if (first >= last)
        return;
    n = last - first;

    auto lowerGameRanges = [&] {
        if (m_gameRanges.empty())
            return;
        // Positions inside the removed text go to its start, so that the list stays ascending.
        auto it = std::upper_bound(m_gameRanges.begin(), m_gameRanges.end(), first);
        for (; it != m_gameRanges.end(); ++it)
            *it = *it >= last ? *it - n : first;
    };

    // Deleting all text resets the table instead of removing entries one by one.
    if (first == 0 && last == length) {
        const int oldCount = m_lines.count();
        m_lines.reset();
        textChanging(0, n, 0);
        m_text.clear();
        m_lastEditPos = 0;
        m_marks.onDeleted(0, n);
        lowerGameRanges();
        Q_EMIT onDeleted(0, oldCount - 1);
        return;
    }

    const char16_t prev = m_text.at(first - 1);
    if (dln < 0)
        dln = m_lines.lineFromPosition(first);
    const int oldCount = m_lines.count();
    const int64_t dlnStart = m_lines.start(dln);
    int line = dln;
    int k = dln + 1;
    // Deleting from the LF of a CR LF leaves the CR as a lone break, so the line after it starts
    // at first.
    if (prev == u'\r' && m_text.at(first) == u'\n') {
        m_lines.setEntry(dln + 1, first);
        line = dln + 1;
        k = dln + 2;
    }
    int remove = 0;
    // Entries starting inside the removed range, or right at its end, belong to lines that
    // disappear.
    while (k + remove < m_lines.count() && m_lines.start(k + remove) <= last)
        ++remove;
    // Lines taken from a line start leave the rest of the last one in the first one's entry; the mark of the
    // global command comes with that rest.
    const bool pulledUp = first == dlnStart && line == dln && remove > 0
                          && !(prev == u'\r' && last != length && m_text.at(last) == u'\n');
    const uint32_t pulledMark = pulledUp ? m_lines.flags(k + remove - 1) & Marked : 0;
    m_lines.removeLineStarts(k, remove);
    if (pulledUp) {
        m_lines.clearFlags(dln, Marked);
        if (pulledMark)
            m_lines.setFlags(dln, Marked);
    }
    // A CR before the range and an LF after it become one CR LF break, so the entry between them
    // is dropped.
    if (prev == u'\r' && last != length && m_text.at(last) == u'\n') {
        m_lines.removeLineStart(line);
        --line;
    } else if (prev != u'\r' && last == length && dlnStart != first) {
        m_lines.insertLineStart(line, last);
    }
    m_lines.shiftLinesAfter(line, static_cast<int>(-n));
    // Called before the units are removed.
    textChanging(first, n, 0);
    m_text.removeRange(first, last);
    m_marks.onDeleted(first, n);
    m_lastEditPos = first;
    lowerGameRanges();
    Q_EMIT onDeleted(dln, oldCount - m_lines.count());
}

void Buffer::clear()
{
    // Unlike a deletion, this also drops undo history, marks, the modified state and the
    // composition length, and emits onCleared instead of onDeleted.
    textChanging(0, m_text.length(), 0);
    m_text.clear();
    m_lines.reset();
    m_undoMgr->clear();
    m_marks.clear();
    m_modified = false;
    m_compositionLength = 0;
    Q_EMIT onCleared();
}

bool Buffer::copyText(int64_t pos, char16_t *dst, int64_t n) const
{
    if (n <= 0)
        return false;
    // False for a non-positive count and for a read that comes back short.
    return m_text.read(pos, dst, n) == n;
}

void Buffer::trimReplacement(int &pos, int &n, const char16_t *&text, int &m, bool keepBreaks) const
{
    const int64_t size = m_text.length();
    pos = static_cast<int>(std::clamp<int64_t>(pos, 0, size));
    n = static_cast<int>(std::clamp<int64_t>(n, 0, size - pos));
    m = std::max(m, 0);
    int head = 0;
    // Only the differing middle is kept: replacing "hello" with "help" at 0 trims a head of 3,
    // leaving pos 3, n 2 and "p". With keepBreaks, trimming stops at any break in the new text.
    while (head < n && head < m && m_text.at(int64_t(pos) + head) == text[head] && !(keepBreaks && isBreak(text[head])))
        ++head;
    int tail = 0;
    // The tail is bounded by what the head left on both sides, so the two never overlap.
    while (tail < n - head && tail < m - head && m_text.at(int64_t(pos) + n - 1 - tail) == text[m - 1 - tail]
           && !(keepBreaks && isBreak(text[m - 1 - tail])))
        ++tail;
    pos += head;
    text += head;
    n -= head + tail;
    m -= head + tail;
}

int Buffer::lastLine() const
{
    const int n = m_lines.count();
    // The table ends with a closing entry, so there is one line fewer than entries, plus an empty
    // last line when the text ends in a break.
    return endsWithNewLine() ? n - 1 : n - 2;
}

int Buffer::positionToLine(int64_t pos) const
{
    // A position at or past the end belongs to the last line.
    if (pos < m_text.length())
        return m_lines.lineFromPosition(pos);
    return lastLine();
}

int64_t Buffer::lineSize(int line) const
{
    // The size includes the line's break; the closing entry and out-of-range lines give 0.
    if (line < 0 || line + 1 >= m_lines.count())
        return 0;
    return m_lines.start(line + 1) - m_lines.start(line);
}

void Buffer::clearAllLineFlags()
{
    // The closing entry is not a line, so its flags are left alone.
    for (int i = 0; i + 1 < m_lines.count(); ++i)
        m_lines.setFlagWord(i, 0);
}

bool Buffer::endsWithNewLine() const
{
    return m_text.length() == 0 || isBreak(m_text.at(m_text.length() - 1));
}

bool Buffer::isSpaces(int64_t first, int64_t last) const
{
    for (int64_t p = first; p < last; ++p) {
        char16_t c = m_text.at(p);
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

bool Buffer::match(const char16_t *text, int64_t pos) const
{
    // A null or empty pattern never matches here, while isMatched treats it as a match.
    if (!text || !*text || pos < 0)
        return false;
    for (; *text; ++text, ++pos) {
        if (pos >= m_text.length() || m_text.at(pos) != *text)
            return false;
    }
    return true;
}

bool Buffer::matchIgnoreCase(const char16_t *text, int64_t pos) const
{
    if (!text || !*text || pos < 0)
        return false;
    for (; *text; ++text, ++pos) {
        // Only ASCII A to Z is folded; other units must be equal.
        if (pos >= m_text.length() || lower(m_text.at(pos)) != lower(*text))
            return false;
    }
    return true;
}

bool Buffer::matchN(const char16_t *text, int64_t n, int64_t pos) const
{
    // Compared as length minus pos, so pos plus n cannot overflow.
    if (pos < 0 || n > m_text.length() - pos)
        return false;
    for (int64_t i = 0; i < n; ++i) {
        if (m_text.at(pos + i) != text[i])
            return false;
    }
    return true;
}

bool Buffer::matchNIgnoreCase(const char16_t *text, int64_t n, int64_t pos) const
{
    if (pos < 0 || n > m_text.length() - pos)
        return false;
    for (int64_t i = 0; i < n; ++i) {
        if (lower(m_text.at(pos + i)) != lower(text[i]))
            return false;
    }
    return true;
}

bool Buffer::isMatched(int64_t pos, const char16_t *text) const
{
    if (!text || !*text)
        return true;
    return match(text, pos);
}

bool Buffer::isMatchedString(int64_t pos, const QString &s) const
{
    return matchN(reinterpret_cast<const char16_t *>(s.utf16()), s.size(), pos);
}

int64_t Buffer::indexOf(const char16_t *text, int64_t n, int64_t from, int64_t last, bool ignoreCase) const
{
    if (last < 0 || last > m_text.length())
        last = m_text.length();
    if (from < 0)
        from = 0;
    // end is the last start where n units still fit before last.
    const int64_t end = last - n; // last possible start
    // An empty pattern matches at from when from is not past end, otherwise nowhere.
    if (n <= 0)
        return from <= end ? from : -1;
    // Look for the first unit through the two halves of the store; check the rest only there.
    const char16_t head = ignoreCase ? lower(text[0]) : text[0];
    // For a lower-case ASCII head, alt is its upper-case form, so "a" also finds "A".
    const char16_t alt = ignoreCase && head >= u'a' && head <= u'z' ? char16_t(head - 32) : head;
    const int64_t gapPos = m_text.firstPartLength();
    for (int part = 0; part < 2; ++part) {
        const int64_t lo = part == 0 ? from : std::max(from, gapPos);
        const int64_t hi = part == 0 ? std::min(end + 1, gapPos) : end + 1;
        if (lo >= hi)
            continue;
        // For the second part the base is moved back by the gap position, so base[p] is the unit
        // at text position p. A match may still cross the gap, since matchN reads through at().
        const char16_t *base = part == 0 ? m_text.firstPart() : m_text.secondPart() - gapPos;
        for (int64_t p = lo; p < hi; ++p) {
            const char16_t c = base[p];
            if ((c == head || c == alt) && (ignoreCase ? matchNIgnoreCase(text, n, p) : matchN(text, n, p)))
                return p;
        }
    }
    return -1;
}

int64_t Buffer::lastIndexOf(const char16_t *text, int64_t from, int64_t lowest, bool ignoreCase) const
{
    if (from < 0 || from > m_text.length())
        from = m_text.length();
    // from itself is excluded: the search starts one unit before it and stops below lowest or 0.
    for (int64_t p = from - 1; p >= lowest && p >= 0; --p) {
        if (ignoreCase ? matchIgnoreCase(text, p) : match(text, p))
            return p;
    }
    return -1;
}

namespace {
// Units from which a copy of the text first takes its pages in one go.
constexpr int64_t LargeCopy = 1 << 20;
}

QString getText(const Buffer &buffer, int64_t pos, int64_t n)
{
    if (n <= 0)
        return QString();
    // The toolkit may hand back an empty string instead of throwing: check the size.
    QString s;
    try {
        // Not filled first: the copy writes every unit, and filling a copy of a whole large text costs as
        // much as the copy itself.
        s = QString(static_cast<qsizetype>(n), Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
    }
    // A string shorter than n means the allocation failed, so an empty string comes back.
    if (s.size() != n)
        return QString();
    char16_t *dst = reinterpret_cast<char16_t *>(s.data());
    // A large copy goes into fresh pages: taking them in one go costs far less than a fault per page.
    if (n >= LargeCopy)
        PageAllocator::populate(dst, static_cast<size_t>(n) * sizeof(char16_t));
    int64_t from = std::max<int64_t>(pos, 0);
    // Positions before 0 become zeros at the front: pos -2 and n 5 give skip 2 and copy three
    // units from 0 into dst plus 2.
    int64_t skip = std::min(from - pos, n); // units outside the text read as 0
    int64_t copied = skip < n ? buffer.store().read(from, dst + skip, n - skip) : 0;
    std::fill(dst, dst + skip, char16_t(0));
    // Units past the end of the text are zero as well, so the result is always n long.
    std::fill(dst + skip + copied, dst + n, char16_t(0));
    return s;
}

QString getLineText(const Buffer &buffer, int line)
{
    int64_t start = buffer.lineStartPosition(line);
    return getText(buffer, start, buffer.lineSize(line));
}

QString getLineContent(const Buffer &buffer, int line)
{
    QString text = getLineText(buffer, line);
    // Strips every trailing CR and LF, so a CR LF break goes whole.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

bool isUrlChar(char16_t c)
{
    // ASCII letters and digits, plus the listed punctuation; every other unit, including any above
    // 0x7F, is not a URL unit.
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'!': case u'#': case u'$': case u'%': case u'&': case u'\'': case u'(': case u')':
    case u'*': case u'+': case u',': case u'-': case u'.': case u'/': case u':': case u';':
    case u'=': case u'?': case u'@': case u'_': case u'|': case u'~':
        return true;
    default:
        return false;
    }
}

unsigned char charClass(char16_t c)
{
    // ASCII units get 1 for breaks, 2 for tab and space, 3 for letters, digits and underscore, 6
    // for other controls and 5 for the rest; units above 0x7F get 8 to 13 by range, and 12 when no
    // range fits.
    if (c < 0x80) {
        if (c == u'\n' || c == u'\r')
            return 1;
        if (c == u'\t' || c == u' ')
            return 2;
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_')
            return 3;
        if (c < 0x20)
            return 6;
        return 5;
    }
    if (c >= 0x3300 && c <= 0xABFF)
        return 11;
    if (c >= 0x3041 && c <= 0x3094)
        return 8;
    if ((c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC)
        return 9;
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || c == 0xFF3F)
        return 10;
    if (c == 0x309D || c == 0x30FD || c == 0x30FE)
        return 13;
    return 12;
}

int Buffer::changedLineOfDeletion(int64_t first, int64_t last, int dln) const
{
    // Removing the line that lies between a lone CR and an LF joins them into one break:
    // the CR's line is the one that changes, and its state must come back on undo.
    if (first > 0 && m_text.at(first - 1) == u'\r' && m_text.at(first) != u'\n' && last < m_text.length()
        && m_text.at(last) == u'\n')
        return dln - 1;
    return dln;
}

void Buffer::dropOldestChange()
{
    // Runs before each edit, so the list never grows past MaxChanges; the oldest position goes
    // first.
    if (static_cast<int>(m_changeList.size()) >= MaxChanges)
        m_changeList.pop_front();
}

bool Buffer::insertText(int pos, const char16_t *text, int n)
{
    adoptComposition();
    // pos is clamped before the line is taken, so a position past the end appends.
    pos = static_cast<int>(std::clamp<int64_t>(pos, 0, m_text.length()));
    if (n <= 0)
        return true;
    const int dln = positionToLine(pos);
    if (!basicInsertText(pos, text, n, dln))
        return false;
    dropOldestChange();
    for (auto &p : m_changeList) {
        // Positions after the insertion move with the text; one equal to pos stays.
        if (p > pos)
            p += n;
    }
    m_undoMgr->recordInsert(pos, n, dln);
    ++m_editCounter;
    m_modified = true;
    // Typing on at the last edited position moves that entry instead of adding one: "a" at 10
    // leaves 11, and "b" at 11 then makes it 12.
    if (!m_changeList.empty() && m_changeList.back() == pos)
        m_changeList.back() = pos + n;
    else
        m_changeList.push_back(pos + n);
    m_changeIndex = static_cast<int>(m_changeList.size()) - 1;
    return true;
}

bool Buffer::deleteText(int pos, int n, bool cursorAfter)
{
    adoptComposition();
    const int64_t first = std::max<int64_t>(pos, 0);
    const int64_t last = std::min<int64_t>(int64_t(pos) + n, m_text.length());
    if (first >= last)
        return true;
    pos = static_cast<int>(first);
    n = static_cast<int>(last - first);
    const int dln = positionToLine(pos);
    const int changed = changedLineOfDeletion(first, last, dln);
    dropOldestChange();
    // Recorded while the text is still there, and with the line found for the deletion.
    m_undoMgr->recordDelete(pos, n, cursorAfter, changed);
    basicDeleteText(pos, n, dln);
    // The changed line is marked edited and no longer saved, so onSaved can mark it again later.
    m_lines.setFlags(changed, Modified);
    m_lines.clearFlags(changed, Saved);
    ++m_editCounter;
    m_modified = true;
    for (auto &p : m_changeList) {
        // Positions inside the removed range collapse to pos; later ones move down by n.
        if (p >= pos)
            p = p >= pos + n ? p - n : pos;
    }
    // A position is added only when the list already has entries and its newest one differs from
    // pos.
    if (!m_changeList.empty() && m_changeList.back() != pos)
        m_changeList.push_back(pos);
    m_changeIndex = static_cast<int>(m_changeList.size()) - 1;
    return true;
}

bool Buffer::replaceText(int pos, int n, const char16_t *text, int m, int dln)
{
    adoptComposition();
    const int64_t first = std::clamp<int64_t>(pos, 0, m_text.length());
    const int64_t last = std::clamp<int64_t>(int64_t(pos) + std::max(n, 0), first, m_text.length());
    pos = static_cast<int>(first);
    n = static_cast<int>(last - first);
    if (n == 0 && m <= 0)
        return true;
    // The net growth is checked before anything is deleted, so a too-long replacement fails with
    // the text unchanged.
    if (m > 0 && int64_t(m) - n > GapBuffer::MaxLength - m_text.length())
        return false;
    if (dln < 0)
        dln = positionToLine(pos);
    if (n > 0) {
        const int changed = changedLineOfDeletion(first, last, dln);
        m_undoMgr->recordDelete(pos, n, false, changed);
        basicDeleteText(pos, n, dln);
        m_lines.setFlags(changed, Modified);
        m_lines.clearFlags(changed, Saved);
        for (auto &p : m_changeList) {
            if (p >= pos)
                p = p >= pos + n ? p - n : pos;
        }
    }
    if (m > 0) {
        // The deletion may have joined or split line breaks: find the insertion's line anew.
        const int insLine = positionToLine(pos);
        if (!basicInsertText(pos, text, m, insLine)) {
            // The deletion already happened and was recorded, so the buffer counts as edited even
            // though this call fails.
            ++m_editCounter;
            m_modified = true;
            return false;
        }
        m_undoMgr->recordInsert(pos, m, insLine);
        for (auto &p : m_changeList) {
            if (p > pos)
                p += m;
        }
    }
    ++m_editCounter;
    m_modified = true;
    return true;
}

int Buffer::undo()
{
    // The composition is removed first, and the counter is bumped even when there is nothing to
    // undo.
    removeComposition();
    ++m_editCounter;
    return m_undoMgr->undo();
}

int Buffer::redo()
{
    removeComposition();
    ++m_editCounter;
    return m_undoMgr->redo();
}

void Buffer::openUndoBlock() { m_undoMgr->openUndoBlock(); }
void Buffer::closeUndoBlock() { m_undoMgr->closeUndoBlock(); }
void Buffer::closeAllUndoBlock() { m_undoMgr->closeAllUndoBlock(); }
void Buffer::closeLastInsertRecord() { m_undoMgr->closeLastInsertRecord(); }
// current() counts the records before the undo position: 0 means nothing to undo, and equal to
// recordCount() means nothing to redo.
bool Buffer::canUndo() const { return m_undoMgr->current() != 0; }
bool Buffer::canRedo() const { return m_undoMgr->current() < m_undoMgr->recordCount(); }
bool Buffer::isUndoBlockOpen() const { return m_undoMgr->blockLevel() != 0; }
void Buffer::clearUndo() { m_undoMgr->clear(); }

void Buffer::forgetSavePoint()
{
    m_undoMgr->forgetSavePoint();
    // With the save point gone, the buffer stays modified until it is saved again.
    m_modified = true;
}

void Buffer::onSaved()
{
    m_modified = false;
    m_undoMgr->onSaved();
    for (int i = 0; i < m_lines.count(); ++i) {
        // Modified stays set; Saved is added to each edited line, and deleteText clears it again
        // on the next edit.
        if (m_lines.flags(i) & Modified)
            m_lines.setFlags(i, Saved);
    }
}

int Buffer::prevEditedPos()
{
    if (m_changeList.empty())
        return -1;
    // After each edit the index points at the newest entry, so the first call gives the one before
    // it; at index 0 the same entry comes back.
    if (m_changeIndex > 0)
        --m_changeIndex;
    return static_cast<int>(m_changeList[m_changeIndex]);
}

int Buffer::nextEditedPos()
{
    if (m_changeList.empty())
        return -1;
    // At the newest entry the index stays, so the same position comes back.
    if (m_changeIndex < static_cast<int>(m_changeList.size()) - 1)
        ++m_changeIndex;
    return static_cast<int>(m_changeList[m_changeIndex]);
}
