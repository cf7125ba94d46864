/*
 * Moves a cursor and its selection through a document and edits the text under it. Positions are
 * UTF-16 offsets into the buffer, each paired with a view line from the line manager, which lays
 * out long lines on demand, so positions and view lines are refreshed together (finish,
 * updateViewLine). Motions are dispatched by number in movePosition and end in finish, which
 * clamps, places and sets the remembered x used by vertical moves. Box selections keep x edges for
 * both corners and derive each row's positions from them. Edits made by another view are tracked
 * by the follow methods and applied only if this cursor has not moved meanwhile.
 */
#include "TextCursor.h"

#include <QChar>

#include "Buffer.h"
#include "CursorHost.h"
#include "Document.h"
#include "SpliceList.h"
#include "ViewLineMgr.h"

namespace {

inline bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}


inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Lines that do not start a block: they begin with a blank, "#", a line break, or are the
// empty line at the end of the text.
inline bool isBlockSkip(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'#' || isBreak(c) || c == 0;
}

inline bool isEmptyLineStart(char16_t c)
{
    return isBreak(c) || c == 0;
}

} // namespace

TextCursor::TextCursor(CursorHost *host, Document *document, ViewLineMgr *lines)
    : m_host(host)
    , m_document(document)
    , m_lines(lines)
{
}

// ---------------------------------------------------------------------------------------
// Text and geometry

Buffer *TextCursor::buffer() const
{
    return m_document->buffer();
}

int TextCursor::textLength() const
{
    return static_cast<int>(buffer()->size());
}

char16_t TextCursor::unit(int64_t pos) const
{
    return buffer()->charAt(pos);
}

unsigned char TextCursor::classAt(int64_t pos) const
{
    // Out-of-range positions give class 0, so loops that test for classes 1 or 2 stop at either
    // end of the text without their own bounds checks.
    if (pos < 0 || pos >= textLength())
        return 0;
    return charClass(unit(pos));
}

bool TextCursor::blankOrBreak(int64_t pos) const
{
    const unsigned char c = classAt(pos);
    // These two classes are the gaps that the WORD motions skip over and stop at.
    return c == 1 || c == 2;
}

// Units of the line break at pos: 2 for CR LF, else 1.
int TextCursor::breakLength(int64_t pos) const
{
    return unit(pos) == u'\r' && unit(pos + 1) == u'\n' ? 2 : 1;
}

bool TextCursor::lineStartsAt(int64_t pos) const
{
    // Position 0 and below count as line starts, as does any position right after CR or LF.
    return pos <= 0 || isBreak(unit(pos - 1));
}

int TextCursor::viewLineStart(int viewLine) const
{
    return m_lines->viewLineStartPosition(viewLine);
}

int TextCursor::viewLineLimit(int viewLine) const
{
    // Unlike contentEnd, this limit includes the view line's break units.
    return m_lines->viewLineStartPosition(viewLine) + m_lines->viewLineSize(viewLine);
}

// The end of a view line before its line break (CR LF, LF or CR).
int TextCursor::contentEnd(int viewLine) const
{
    const int s = viewLineStart(viewLine);
    int e = viewLineLimit(viewLine);
    // Example: a view line "ab\r\n" starting at 10 has limit 14; the LF brings e to 13 and the CR
    // to 12. "ab\r" alone also gives 12.
    if (e > s && unit(e - 1) == u'\n') {
        --e;
        if (e > s && unit(e - 1) == u'\r')
            --e;
    } else if (e > s && unit(e - 1) == u'\r') {
        --e;
    }
    return e;
}

int64_t TextCursor::positionToX(int viewLine, int pos) const
{
    const int s = viewLineStart(viewLine);
    // x is measured from the view line's start, so positions at or before it map to 0.
    if (pos <= s)
        return 0;
    return m_host->measureText(s, pos - s, viewLineLimit(viewLine));
}

// The position of the character under x (a click anywhere on a character gives the position
// before it); never inside a line break.
int TextCursor::positionUnderX(int viewLine, int64_t x) const
{
    const int s = viewLineStart(viewLine);
    if (x <= 0)
        return s;
    return s + m_host->xToOffset(s, viewLineLimit(viewLine), x);
}

int TextCursor::boxColumnPosition(int viewLine, int64_t x) const
{
    const int s = viewLineStart(viewLine);
    const int ce = contentEnd(viewLine);
    // Clamped to the content end so that a box row never takes in the line break.
    int p = x <= 0 ? s : s + m_host->xToOffset(s, viewLineLimit(viewLine), x);
    if (p > ce)
        p = ce;
    // A unit that starts left of x (a TAB across the edge) is outside.
    if (p < ce && positionToX(viewLine, p) < x)
        ++p;
    return p;
}

void TextCursor::boxRowRange(int viewLine, int &from, int &to) const
{
    from = boxColumnPosition(viewLine, boxLeftX());
    // to never falls below from, so a row whose right edge maps left of its left edge gives an
    // empty range.
    to = std::max(from, boxColumnPosition(viewLine, boxRightX()));
}

int64_t TextCursor::spaceWidth() const
{
    const int64_t w = m_host->textWidth(QStringLiteral(" "));
    // The fallback of 1 keeps the divisions by this width in the box code from dividing by zero.
    return w > 0 ? w : 1;
}

// The x of the left and right edge of the character cell at pos.
void TextCursor::cornerAt(int viewLine, int pos, int64_t &left, int64_t &right) const
{
    left = positionToX(viewLine, pos);
    // At the view line's limit there is no next character, so the cell is one space wide; a
    // zero-width character gets the same width from the check below.
    right = pos < viewLineLimit(viewLine) ? positionToX(viewLine, pos + 1) : left + spaceWidth();
    if (right <= left)
        right = left + spaceWidth();
}

// Lays out the view line when it is not yet; the cursor's own view lines after it move down by
// the lines made.
bool TextCursor::ensureLine(int viewLine)
{
    // The callers loop while this returns true, so true means layout work was done and any lookup
    // made before it must be repeated.
    const int before = m_lines->size();
    if (!m_lines->ensureLaidOut(viewLine))
        return false;
    const int added = m_lines->size() - before;
    if (added > 0) {
        // New view lines appear after viewLine, so only stored lines beyond it shift; lines at or
        // before it stay valid.
        for (int *v : {&m_viewLine, &m_anchorViewLine, &m_boxViewLine, &m_anchorBoxViewLine}) {
            if (*v > viewLine)
                *v += added;
        }
    }
    return true;
}

// The view line of pos, laid out: a long line is laid out a few screens at a time until the
// part that holds pos is.
int TextCursor::viewLineOf(int pos)
{
    int v = m_lines->positionToViewLine(pos);
    // Each round may split the line further and move pos to a later view line, so the lookup
    // repeats until layout stops.
    while (ensureLine(v))
        v = m_lines->positionToViewLine(pos);
    return v;
}

// ---------------------------------------------------------------------------------------
// Placing the cursor

void TextCursor::place(int viewLine, int pos, bool keepAnchor)
{
    // In Box mode the corner cell is recomputed; only Plain mode without keepAnchor collapses the
    // selection, and Character and Line modes keep their anchor.
    m_position = pos;
    m_viewLine = viewLine;
    if (m_mode == SelectionMode::Box) {
        cornerAt(viewLine, pos, m_boxLeft, m_boxRight);
        m_boxViewLine = viewLine;
    }
    if (m_mode == SelectionMode::Plain && !keepAnchor) {
        m_anchor = pos;
        m_anchorViewLine = viewLine;
    }
}

void TextCursor::finish(int pos, int viewLine, bool keepAnchor, XRule rule)
{
    // A viewLine of -1 asks for a lookup, which also lays the line out.
    pos = std::clamp(pos, 0, textLength());
    if (viewLine < 0)
        viewLine = viewLineOf(pos);
    place(viewLine, pos, keepAnchor);
    // The rule sets the x that later up and down moves aim for; Kept lets a column survive moves
    // over lines.
    switch (rule) {
    case XRule::FromPosition:
        m_x = positionToX(viewLine, pos);
        break;
    case XRule::LineEnd:
        // The sentinel makes vertical moves land at each line's end.
        m_x = LineEndX;
        break;
    case XRule::Zero:
        m_x = 0;
        break;
    case XRule::Kept:
        break;
    }
}

void TextCursor::setPosition(int pos, bool keepAnchor)
{
    finish(pos, -1, keepAnchor, XRule::FromPosition);
}

void TextCursor::setViewLinePosition(int viewLine, int pos, bool keepAnchor)
{
    finish(pos, viewLine, keepAnchor, XRule::Kept);
}

void TextCursor::updateViewLine()
{
    const int len = textLength();
    // Clamped first because the text may have shrunk under the stored places.
    m_position = std::clamp(m_position, 0, len);
    m_anchor = std::clamp(m_anchor, 0, len);
    m_viewLine = viewLineOf(m_position);
    m_anchorViewLine = viewLineOf(m_anchor);
    // Laying out the anchor's line may have moved the position's.
    m_viewLine = m_lines->positionToViewLine(m_position);
    // The remembered column is reset to the new place; settleFollowed restores it when nothing
    // moved.
    m_x = positionToX(m_viewLine, m_position);
    m_boxViewLine = m_viewLine;
    m_anchorBoxViewLine = m_anchorViewLine;
}

// ---------------------------------------------------------------------------------------
// Following the edits of another view

namespace {
// Where place p goes when [pos, pos + removed) becomes added units.
int64_t followedPlace(int64_t p, int64_t pos, int64_t removed, int64_t added)
{
    // Example: with pos 10, removed 4 and added 2, place 5 stays, 12 closes up to 10 and 14 moves
    // to 12. A pure insertion at p pushes p past it.
    if (p < pos)
        return p;
    if (removed == 0)
        return p + added;
    if (p < pos + removed)
        return pos;
    return p - removed + added;
}
} // namespace

void TextCursor::startFollowing()
{
    // Only the first call records the base places; later calls keep moving the followed ones.
    if (m_follow.on)
        return;
    m_follow.on = true;
    m_follow.frozen = false;
    m_follow.basePosition = m_position;
    m_follow.baseAnchor = m_anchor;
    m_follow.position = m_position;
    m_follow.anchor = m_anchor;
}

void TextCursor::followEdit(int64_t pos, int64_t removed, int64_t added)
{
    startFollowing();
    // After followReset further edits are ignored until settleFollowed.
    if (m_follow.frozen)
        return;
    // Each edit's positions are of the text as the edits before it left it, so the places are
    // moved edit by edit.
    m_follow.position = followedPlace(m_follow.position, pos, removed, added);
    m_follow.anchor = followedPlace(m_follow.anchor, pos, removed, added);
}

void TextCursor::followSplice(const SpliceList &edits)
{
    startFollowing();
    if (m_follow.frozen)
        return;
    // One walk for both places, the lower one first.
    int64_t *lo = &m_follow.position;
    int64_t *hi = &m_follow.anchor;
    if (*hi < *lo)
        std::swap(lo, hi);
    int64_t *places[2] = {lo, hi};
    // Sorting the two places lets one forward pass of the reader serve both, with growth carried
    // over from the first to the second.
    int64_t moved[2] = {*lo, *hi};
    SpliceList::Reader edit(edits);
    SpliceEdit e;
    bool more = edit.next(e);
    int64_t growth = 0;
    for (int i = 0; i < 2; ++i) {
        const int64_t p = *places[i];
        // Edits wholly before the place, and insertions right at it, move it.
        while (more && (e.pos < p || (e.pos == p && e.removed == 0))) {
            // An edit whose removed units cover p ends the walk and is handled below as a place
            // inside removed units. Example: edits (2,0,3) and (8,4,0) with a place at 10: the
            // insertion adds 3 to growth, the removal covers 10, and the place becomes 8 + 3 = 11.
            if (e.removed > 0 && p < int64_t(e.pos) + e.removed)
                break;
            growth += int64_t(e.added) - e.removed;
            more = edit.next(e);
        }
        // Inside removed units: closed up to where they were.
        if (more && e.removed > 0 && e.pos <= p && p < int64_t(e.pos) + e.removed)
            moved[i] = e.pos + growth;
        else
            moved[i] = p + growth;
    }
    *lo = moved[0];
    *hi = moved[1];
}

void TextCursor::followReset()
{
    startFollowing();
    // The followed places are set back to the base, so a later settleFollowed finds nothing moved.
    m_follow.frozen = true;
    m_follow.position = m_follow.basePosition;
    m_follow.anchor = m_follow.baseAnchor;
}

bool TextCursor::settleFollowed(bool keepOwn)
{
    if (!m_follow.on)
        return false;
    // Copied and reset first, so following ends on every return path.
    const Follow f = m_follow;
    m_follow = Follow();
    // A cursor that moved on its own since following began, or a caller asking to keep it, wins
    // over the followed places.
    if (keepOwn || m_position != f.basePosition || m_anchor != f.baseAnchor)
        return false;
    const int len = textLength();
    const int position = static_cast<int>(std::clamp<int64_t>(f.position, 0, len));
    const int anchor = static_cast<int>(std::clamp<int64_t>(f.anchor, 0, len));
    const bool moved = position != m_position || anchor != m_anchor;
    // Lines before the cursor may have come or gone even where its place did not change.
    const int64_t x = m_x;
    m_position = position;
    m_anchor = anchor;
    updateViewLine();
    // With neither place changed, the remembered column survives even though view lines were
    // recomputed.
    if (!moved)
        m_x = x;
    if (m_mode == SelectionMode::Box) {
        cornerAt(m_viewLine, m_position, m_boxLeft, m_boxRight);
        cornerAt(m_anchorViewLine, m_anchor, m_anchorBoxLeft, m_anchorBoxRight);
    }
    return moved;
}

// ---------------------------------------------------------------------------------------
// Motions

void TextCursor::moveLeft(bool keepAnchor, int count, bool withinLine)
{
    if (m_mode == SelectionMode::Box) {
        const int v = m_viewLine;
        const int s = viewLineStart(v);
        const int ce = contentEnd(v);
        int64_t k = count;
        const int64_t xe = positionToX(v, ce);
        // Past the line end in virtual space, steps of one space width are used up first. Example:
        // content end x 40, left edge 70, width 10: steps = (30 + 9) / 10 = 3; a count of 2 leaves
        // the edge at 50 and returns; a count of 5 reaches 40 and the remaining 2 move the
        // position back.
        if (m_position >= ce && m_boxLeft > xe) {
            // Back through the virtual space past the line end first.
            const int64_t sw = spaceWidth();
            const int64_t steps = (m_boxLeft - xe + sw - 1) / sw;
            const int64_t take = std::min(k, steps);
            k -= take;
            m_boxLeft = std::max(xe, m_boxLeft - take * sw);
            m_boxRight = m_boxLeft + sw;
            if (m_boxLeft > xe || k == 0) {
                // Landing exactly on the content end snaps the corner to the real cell there.
                if (m_boxLeft == xe)
                    cornerAt(v, ce, m_boxLeft, m_boxRight);
                m_boxViewLine = v;
                return;
            }
        }
        // Box moves step by units and never go back past the view line's start.
        const int p = static_cast<int>(std::max<int64_t>(s, m_position - k));
        m_position = p;
        m_viewLine = v;
        m_boxViewLine = v;
        cornerAt(v, p, m_boxLeft, m_boxRight);
        return;
    }
    int p = m_position;
    // The start is taken once from the current view line, so withinLine never crosses into the
    // line before.
    const int lineStart = viewLineStart(m_viewLine);
    for (int c = 0; c < count; ++c) {
        if (p <= 0 || (withinLine && p <= lineStart))
            break;
        --p;
        // A CR LF pair is stepped over as one.
        if (p > 0 && unit(p) == u'\n' && unit(p - 1) == u'\r')
            --p;
    }
    finish(p, -1, keepAnchor, XRule::FromPosition);
}

void TextCursor::moveRight(bool keepAnchor, int count, bool withinLine)
{
    const int len = textLength();
    if (m_mode == SelectionMode::Box) {
        const int v = m_viewLine;
        const int ce = contentEnd(v);
        // The corner is in virtual space when it sits right of the content end's x; no units are
        // then consumed and the whole count moves x.
        const bool virtualSpace = m_position >= ce && m_boxLeft > positionToX(v, ce);
        // Real steps are capped at the units left before the content end.
        const int64_t steps = virtualSpace ? 0 : std::min<int64_t>(count, std::max(0, ce - m_position));
        const int p = static_cast<int>(m_position + steps);
        const int64_t rest = count - steps;
        m_position = p;
        m_viewLine = v;
        m_boxViewLine = v;
        if (rest == 0) {
            cornerAt(v, p, m_boxLeft, m_boxRight);
        } else {
            // Past the line end into virtual space, one space width a step.
            const int64_t sw = spaceWidth();
            // Example: content end x 40, cursor two units before it, count 5, width 10: two real
            // steps, rest 3, left edge 40 + 30 = 70.
            m_boxLeft = (virtualSpace ? m_boxLeft : positionToX(v, p)) + rest * sw;
            m_boxRight = m_boxLeft + sw;
        }
        if (!keepAnchor) {
            m_anchor = m_position;
            m_anchorViewLine = m_viewLine;
            syncBoxAnchor();
        }
        return;
    }
    int p = m_position;
    for (int c = 0; c < count; ++c) {
        if (p >= len)
            break;
        if (withinLine) {
            if (isBreak(unit(p)))
                break;
            // Without keepAnchor the cursor stops on the last unit before a break or the text's
            // end; with it, it may go one further so that unit is taken.
            if (!keepAnchor && (p + 1 >= len || isBreak(unit(p + 1))))
                break;
        }
        // A CR LF pair is one step.
        p += unit(p) == u'\r' && unit(p + 1) == u'\n' ? 2 : 1;
    }
    finish(p, -1, keepAnchor, XRule::FromPosition);
}

void TextCursor::moveVertically(bool up, bool keepAnchor, int count)
{
    ensureLine(m_viewLine);
    // Up from the first view line or down from the last one moves nothing.
    const bool stuck = up ? m_viewLine <= 0 : m_viewLine >= m_lines->lastViewLine();
    if (stuck) {
        // A vi visual selection stays, as after a move that succeeds: it still covers the character at the cursor.
        if (!keepAnchor && m_mode != SelectionMode::Character && m_mode != SelectionMode::Line)
            clearSelection();
        return;
    }
    int t = m_viewLine;
    if (up) {
        for (int c = 0; c < count && t > 0; ++c) {
            // The view line above is the last one of its document line, which may need laying out.
            int above = t - 1;
            for (;;) {
                const int before = m_lines->size();
                if (!ensureLine(above))
                    break;
                // Layout of the line above puts its new view lines after above, so above moves by
                // the lines made until it is that document line's last view line.
                above += m_lines->size() - before;
            }
            t = above;
        }
    } else {
        for (int c = 0; c < count; ++c) {
            // The current line is laid out before each test so lastViewLine counts the lines it
            // may split into.
            ensureLine(t);
            if (t >= m_lines->lastViewLine())
                break;
            ++t;
        }
        ensureLine(t);
    }
    if (m_mode == SelectionMode::Box) {
        // The corner keeps its x and takes the row even where the line is shorter.
        m_position = boxColumnPosition(t, m_boxLeft);
        m_viewLine = t;
        m_boxViewLine = t;
        return;
    }
    // positionUnderX is capped at the text's length.
    const int pos = std::min(positionUnderX(t, m_x), textLength());
    place(t, pos, keepAnchor);
}

// After the next run: blanks are skipped first; a line break (CR LF as one) or a control
// character is a run of one. lastUnit is the run's last unit, -1 when the text ended first.
int TextCursor::runEnd(int pos, int &lastUnit) const
{
    const int len = textLength();
    while (pos < len && classAt(pos) == 2)
        ++pos;
    if (pos >= len) {
        lastUnit = -1;
        return len;
    }
    const unsigned char c = classAt(pos);
    lastUnit = pos;
    // Classes 1 and 6 are runs of one unit, or two for CR LF.
    if (c == 1 || c == 6)
        return pos + (unit(pos) == u'\r' && unit(pos + 1) == u'\n' ? 2 : 1);
    int q = pos + 1;
    while (q < len && classAt(q) == c)
        ++q;
    // A run of class 11 also takes the class 13 units right after it, as prevWordStart does going
    // back.
    if (c == 11) {
        while (q < len && classAt(q) == 13)
            ++q;
    }
    lastUnit = q - 1;
    return q;
}

// inLine: the span of a vi operator, whose last word ends at the line break after it; on an empty line that
// word is the line itself, which a change (stopAtEnd) leaves in place.
int TextCursor::nextWordStart(int pos, bool stopAtEnd, int count, bool inLine) const
{
    const int len = textLength();
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        // From the second step on, gaps left before the word are skipped; the first step starts
        // where it is.
        if (i > 0) {
            while (pos < len && blankOrBreak(pos))
                ++pos;
        }
        if (pos >= len)
            break;
        const unsigned char c = classAt(pos);
        if (c == 1) {
            if (inLine && last)
                return stopAtEnd || !lineStartsAt(pos) ? pos : pos + breakLength(pos);
            pos += breakLength(pos);
        } else if (c == 6) {
            ++pos;
        } else {
            int lastUnit = 0;
            // From class 2 units the step only goes over them, landing on what follows.
            pos = c == 2 ? pos + 1 : runEnd(pos, lastUnit);
            while (c == 2 && pos < len && classAt(pos) == 2)
                ++pos;
        }
        // Trailing class 2 units are taken, except after the last step of a stopAtEnd motion,
        // which ends right after the word.
        if (!(stopAtEnd && last)) {
            while (pos < len && classAt(pos) == 2)
                ++pos;
        }
    }
    return pos;
}

// The span [from, to) of a vi operator's forward word motion. When no word follows it, the count ran out of words:
// the span then ends at the end of the line of the last word it moved over, so that the line break stays. Without a
// word moved over, blanks go up to the line break; an empty line goes when the motion takes one (not the change
// forms of w and W) and its break is not the text's last unit.
int TextCursor::endOfLastWordLine(int from, int to, bool takesEmptyLine) const
{
    const int len = textLength();
    for (int q = to; q < len; ++q) {
        // Any unit after to that is not a gap means a word followed, and the span stays as it is.
        if (!blankOrBreak(q))
            return to;
    }
    int end = to;
    // Backs off gaps to the end of the last word moved over. Example: from 0 over "foo  \n\n" with
    // to 7, end backs to 3, then goes forward to the break at 5, and the span is [0, 5).
    while (end > from && blankOrBreak(end - 1))
        --end;
    if (end == from && takesEmptyLine && isBreak(unit(from)) && lineStartsAt(from) && from + breakLength(from) < len)
        return std::min(to, from + breakLength(from));
    while (end < len && !isBreak(unit(end)))
        ++end;
    return std::min(to, end);
}

int TextCursor::prevWordStart(int pos) const
{
    if (pos <= 0)
        return 0;
    --pos;
    // A CR LF pair is stepped back over as one unit.
    if (pos > 0 && unit(pos) == u'\n' && unit(pos - 1) == u'\r')
        --pos;
    while (pos > 0 && classAt(pos) == 2)
        --pos;
    if (pos > 0 && unit(pos) == u'\n' && unit(pos - 1) == u'\r')
        --pos;
    unsigned char c = classAt(pos);
    if (c == 2)
        return 0;
    // Breaks and class 6 units are words of one unit.
    if (c == 1 || c == 6)
        return pos;
    if (c == 13) {
        // Iteration marks belong to the ideographs before them.
        while (pos > 0 && classAt(pos - 1) == 13)
            --pos;
        if (pos > 0 && classAt(pos - 1) == 11)
            c = 11;
        else
            return pos;
    }
    // Back to the first unit of the run of that class.
    while (pos > 0 && classAt(pos - 1) == c)
        --pos;
    return pos;
}

// inLine as for nextWordStart. The stop at the end applies only to a WORD: from blanks a change runs to the next
// WORD as a deletion does.
int TextCursor::nextWORDStart(int pos, bool stopAtEnd, int count, bool inLine) const
{
    const int len = textLength();
    for (int i = 0; i < count && pos < len; ++i) {
        const bool last = i == count - 1;
        // The same break rule as nextWordStart for the last step.
        if (inLine && last && classAt(pos) == 1)
            return stopAtEnd || !lineStartsAt(pos) ? pos : pos + breakLength(pos);
        const bool onWORD = !blankOrBreak(pos);
        while (pos < len && !blankOrBreak(pos))
            ++pos;
        // The stop at the end counts only when the step began on a WORD.
        if (stopAtEnd && last && onWORD)
            break;
        if (inLine && last) {
            // Only class 2 units are taken here, so the line break after the last WORD stays
            // outside the span.
            while (pos < len && classAt(pos) == 2)
                ++pos;
            break;
        }
        while (pos < len && blankOrBreak(pos))
            ++pos;
    }
    return pos;
}

int TextCursor::WORDEnd(int pos, bool &found) const
{
    const int len = textLength();
    // Starting one further makes a cursor on a WORD's last unit go to the next WORD. found is
    // false when only gaps remain; the result is the position after the WORD.
    ++pos;
    while (pos < len && blankOrBreak(pos))
        ++pos;
    found = pos < len;
    while (pos < len && !blankOrBreak(pos))
        ++pos;
    return std::min(pos, len);
}

int TextCursor::prevWORDStart(int pos) const
{
    if (pos <= 0)
        return 0;
    --pos;
    while (pos > 0 && blankOrBreak(pos))
        --pos;
    // Only gaps lay between pos and the text's start.
    if (blankOrBreak(pos))
        return 0;
    while (pos > 0 && !blankOrBreak(pos - 1))
        --pos;
    return pos;
}

// One part of an identifier: from a letter or underscore over letters and digits, up to an
// upper-case letter that follows a lower-case letter or digit.
int TextCursor::subWordEnd(int pos) const
{
    const int len = textLength();
    if (pos >= len)
        return pos;
    const QChar c(unit(pos));
    if (!c.isLetter() && c != u'_')
        return pos;
    int q = pos + 1;
    // A leading run of capitals stays in one part. Example: in "parseHTTPRequest" the part from 0
    // ends at 5, and the part from 5 runs to 16, since the lower-case letters follow a capital.
    if (c.isUpper()) {
        while (q < len && QChar(unit(q)).isUpper())
            ++q;
    }
    while (q < len) {
        const QChar u(unit(q));
        if (!u.isLetterOrNumber())
            break;
        const QChar prev(unit(q - 1));
        if (u.isUpper() && (prev.isLower() || prev.isDigit()))
            break;
        ++q;
    }
    return q;
}

// Ops 19 to 24, over document lines.
int TextCursor::lineMotion(int op, int count) const
{
    Buffer *b = buffer();
    const int len = textLength();
    const int last = b->lastLine();
    int l = b->positionToLine(m_position);
    // isBlockSkip and isEmptyLineStart accept 0 for the empty last line, as charAt gives it there.
    auto first = [&](int line) { return unit(b->lineStartPosition(line)); };
    auto start = [&](int line) { return static_cast<int>(b->lineStartPosition(line)); };
    switch (op) {
    case 19:
        --l;
        // Up over lines that start no block, then to the first line of the block found; 0 when
        // none is above.
        while (l >= 0 && isBlockSkip(first(l)))
            --l;
        if (l < 0)
            return 0;
        while (l > 0 && !isBlockSkip(first(l - 1)))
            --l;
        return start(l);
    case 20:
        // To the end of the current block, over the lines that start none, to the next block's
        // start, or the text's end.
        while (l <= last && !isBlockSkip(first(l)))
            ++l;
        while (l <= last && isBlockSkip(first(l)))
            ++l;
        return l > last ? len : start(l);
    case 21:
        for (int c = 0; c < count; ++c) {
            // Each count goes over empty lines and then the lines with text above them, landing on
            // the next empty line; 0 when none is left.
            while (l >= 0 && isEmptyLineStart(first(l)))
                --l;
            while (l >= 0 && !isEmptyLineStart(first(l)))
                --l;
            if (l < 0)
                return 0;
        }
        return start(l);
    case 22:
        for (int c = 0; c < count; ++c) {
            while (l <= last && isEmptyLineStart(first(l)))
                ++l;
            while (l <= last && !isEmptyLineStart(first(l)))
                ++l;
            if (l > last)
                return len;
        }
        return start(l);
    case 23:
        for (int c = 0; c < count; ++c) {
            --l;
            // Each count goes to the next line above that begins with '{'.
            while (l >= 0 && first(l) != u'{')
                --l;
            if (l < 0)
                return 0;
        }
        return start(l);
    case 24:
        for (int c = 0; c < count; ++c) {
            ++l;
            while (l <= last && first(l) != u'{')
                ++l;
            if (l > last)
                return len;
        }
        return start(l);
    default:
        return m_position;
    }
}

void TextCursor::movePosition(int op, bool keepAnchor, int count, bool withinLine)
{
    // Counts below 1 act as 1.
    if (count < 1)
        count = 1;
    const int len = textLength();
    const int p = m_position;
    switch (op) {
    case 0:
        moveLeft(keepAnchor, count, withinLine);
        return;
    case 1:
        moveRight(keepAnchor, count, withinLine);
        return;
    case 2:
    case 3:
        moveVertically(op == 2, keepAnchor, count);
        return;
    case 4: {
        int q = p;
        for (int c = 0; c < count && q > 0; ++c)
            q = prevWordStart(q);
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 5: {
        if (p <= 0)
            return;
        int q = prevWordStart(p);
        // When p is itself a word start, the next start after the previous one is p, and the
        // cursor stays.
        if (nextWordStart(q, false, 1) == p)
            q = p;
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 6: {
        if (p >= len)
            return;
        int q = p;
        int last = -1;
        if (!withinLine) {
            for (int c = 0; c < count && q < len; ++c)
                q = runEnd(q, last);
            finish(q, -1, keepAnchor, XRule::FromPosition);
            return;
        }
        // vi e: every step ends on the last unit of a run, one run further when it is already there, so that 2e
        // goes where ee goes.
        int r = p;
        for (int c = 0; c < count && r < len; ++c) {
            q = runEnd(r, last);
            // last at or before r means the run found ends where the cursor stands, so one more
            // run is taken; r moves to each run's last unit.
            if (last >= 0 && last <= r)
                q = runEnd(q, last);
            r = last >= 0 ? last : len;
        }
        // An operator takes the last run whole.
        if (keepAnchor)
            q = endOfLastWordLine(p, r < len ? runEnd(r, last) : len, true);
        else
            q = r;
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 7:
    case 8: {
        if (p >= len)
            return;
        // The span form is used only for operator motions within a line.
        const bool inLine = withinLine && keepAnchor;
        int q = nextWordStart(p, op == 8, count, inLine);
        if (inLine)
            q = endOfLastWordLine(p, q, op == 7);
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 9: {
        int q = p;
        for (int c = 0; c < count; ++c) {
            const int n = subWordEnd(q);
            if (n == q)
                break;
            q = n;
        }
        // In Character mode the unit under the cursor is selected too, so the cursor rests on the
        // part's last unit.
        if (m_mode == SelectionMode::Character && q > p)
            --q;
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 10: {
        int q = p;
        for (int c = 0; c < count && q > 0; ++c)
            q = prevWORDStart(q);
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 11: {
        if (p >= len)
            return;
        // With withinLine and no anchor (vi E) on the WORD's last unit, else after it.
        const bool onLast = withinLine && !keepAnchor;
        int q = p;
        for (int c = 0; c < count && q < len; ++c) {
            bool found = false;
            q = WORDEnd(q, found);
            if (!found) {
                // No WORD is left, so the motion goes to the text's end.
                q = len;
                break;
            }
            // Each WORDEnd starts one past q, so stepping back onto the last unit still lets the
            // next count advance.
            if (onLast)
                --q;
        }
        if (withinLine && keepAnchor)
            q = endOfLastWordLine(p, q, true);
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 12:
    case 13: {
        if (p >= len)
            return;
        const bool inLine = withinLine && keepAnchor;
        int q = nextWORDStart(p, op == 13, count, inLine);
        if (inLine)
            q = endOfLastWordLine(p, q, op == 12);
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    case 14:
    case 15:
    case 16: {
        const int v = m_viewLine;
        const int s = viewLineStart(v);
        int q = s;
        // 15 goes to the view line's start; 14 and 16 go to its first unit that is not class 2,
        // and 14 goes to the start when already there.
        if (op != 15) {
            const int ce = contentEnd(v);
            while (q < ce && classAt(q) == 2)
                ++q;
            if (op == 14 && q == p)
                q = s;
        }
        finish(q, v, keepAnchor, XRule::FromPosition);
        return;
    }
    case 17:
    case 18: {
        const int v = m_viewLine;
        // At the text's end 17 only sets the remembered x to line end.
        if (op == 17 && p >= len) {
            m_x = LineEndX;
            return;
        }
        const int s = viewLineStart(v);
        int e = contentEnd(v);
        // 17 ends on the last character, taking a surrogate pair whole; 18 ends after it. Both
        // remember line-end x.
        if (op == 17 && e > s) {
            --e;
            if (e > s && QChar::isLowSurrogate(unit(e)) && QChar::isHighSurrogate(unit(e - 1)))
                --e;
        }
        finish(e, v, keepAnchor, XRule::LineEnd);
        return;
    }
    case 19:
        finish(lineMotion(op, count), -1, keepAnchor, XRule::FromPosition);
        return;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
        finish(lineMotion(op, count), -1, keepAnchor, XRule::Kept);
        return;
    case 25:
        // The first view line is laid out before placing at 0 with x 0.
        ensureLine(0);
        finish(0, 0, keepAnchor, XRule::Zero);
        return;
    case 26:
        finish(len, -1, keepAnchor, XRule::FromPosition);
        return;
    case 27: {
        if (!m_pairFinder)
            return;
        bool directive = false;
        // The finder gives the partner's position or a negative value, and sets directive.
        const int partner = m_pairFinder(p, directive);
        if (partner < 0 || partner == p)
            return;
        int q = partner;
        if (keepAnchor) {
            // Moving the anchor one right keeps the unit under it in the span.
            if (partner < m_anchor) {
                m_anchor = std::min(m_anchor + 1, len);
                m_anchorViewLine = viewLineOf(m_anchor);
            } else if (directive && partner > p) {
                Buffer *b = buffer();
                const int line = b->positionToLine(partner);
                // A directive partner ahead takes its line up to, not including, the break.
                int e = static_cast<int>(b->lineStartPosition(line) + b->lineSize(line));
                while (e > partner && isBreak(unit(e - 1)))
                    --e;
                q = e;
            } else {
                // Otherwise the span runs one past the partner so that it is included.
                q = partner + 1;
            }
        }
        finish(q, -1, keepAnchor, XRule::FromPosition);
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Selection

int TextCursor::selectionBegin() const
{
    if (m_mode == SelectionMode::Line) {
        // Line mode starts at the document line of the first selected view line.
        const int dl = m_lines->viewLineToDocLine(firstSelectedViewLine());
        return static_cast<int>(buffer()->lineStartPosition(dl));
    }
    return std::min(m_position, m_anchor);
}

int TextCursor::selectionEnd() const
{
    const int len = textLength();
    if (m_mode == SelectionMode::Character) {
        const int m = std::max(m_position, m_anchor);
        // The character at the later end is included; a CR LF there goes whole.
        int e = m + 1;
        if (unit(m) == u'\r' && unit(m + 1) == u'\n')
            e = m + 2;
        return std::min(e, len);
    }
    if (m_mode == SelectionMode::Line) {
        const int dl = m_lines->viewLineToDocLine(lastSelectedViewLine());
        // Through the start of the next document line, so the last line's break is included.
        return static_cast<int>(buffer()->lineStartPosition(dl + 1));
    }
    return std::max(m_position, m_anchor);
}

QString TextCursor::selectedText() const
{
    if (m_mode == SelectionMode::Box) {
        QString out;
        // Each row's range is followed by LF, the last row included.
        for (int row = boxTopViewLine(); row <= boxBottomViewLine(); ++row) {
            int from = 0;
            int to = 0;
            boxRowRange(row, from, to);
            out += m_document->text(from, to - from);
            out += QLatin1Char('\n');
        }
        return out;
    }
    const int begin = selectionBegin();
    const int end = selectionEnd();
    return end > begin ? m_document->text(begin, end - begin) : QString();
}

bool TextCursor::selectedLineRange(int &first, int &last) const
{
    if (!hasSelection())
        return false;
    first = m_lines->viewLineToDocLine(firstSelectedViewLine());
    last = m_lines->viewLineToDocLine(lastSelectedViewLine());
    // A selection that ends right at the last line's start does not count that line.
    if (last > first && selectionEnd() == buffer()->lineStartPosition(last))
        --last;
    return true;
}

void TextCursor::clearSelection()
{
    m_mode = SelectionMode::Plain;
    m_anchor = m_position;
    m_anchorViewLine = m_viewLine;
}

void TextCursor::setSelectionMode(SelectionMode mode)
{
    if (mode == SelectionMode::Box) {
        if (m_mode != SelectionMode::Box) {
            m_mode = SelectionMode::Box;
            // On entering Box mode both corners are taken from the current places.
            cornerAt(m_viewLine, m_position, m_boxLeft, m_boxRight);
            m_boxViewLine = m_viewLine;
            cornerAt(m_anchorViewLine, m_anchor, m_anchorBoxLeft, m_anchorBoxRight);
            m_anchorBoxViewLine = m_anchorViewLine;
        }
        return;
    }
    m_mode = mode;
    if (mode == SelectionMode::Line)
        m_anchorViewLine = m_viewLine;
}

void TextCursor::setBoxSelectionMode(bool on)
{
    if (!on) {
        m_mode = SelectionMode::Plain;
        return;
    }
    m_mode = SelectionMode::Box;
    m_anchor = m_position;
    m_anchorViewLine = m_viewLine;
    cornerAt(m_viewLine, m_position, m_boxLeft, m_boxRight);
    m_boxViewLine = m_viewLine;
    syncBoxAnchor();
}

void TextCursor::setAnchor(int pos)
{
    pos = std::clamp(pos, 0, textLength());
    m_anchor = pos;
    // An anchor on the position shares its view line; in Box mode it also shares its corner.
    if (pos == m_position) {
        m_anchorViewLine = m_viewLine;
        if (m_mode == SelectionMode::Box) {
            syncBoxAnchor();
        } else {
            cornerAt(m_viewLine, m_position, m_anchorBoxLeft, m_anchorBoxRight);
            m_anchorBoxViewLine = m_viewLine;
        }
        return;
    }
    m_anchorViewLine = viewLineOf(pos);
    cornerAt(m_anchorViewLine, pos, m_anchorBoxLeft, m_anchorBoxRight);
    m_anchorBoxViewLine = m_anchorViewLine;
}

void TextCursor::syncBoxAnchor()
{
    m_anchorBoxLeft = m_boxLeft;
    m_anchorBoxRight = m_boxRight;
    m_anchorBoxViewLine = m_boxViewLine;
}

void TextCursor::setBoxCorner(int viewLine, int pos, int64_t left, int64_t right, bool moveAnchor)
{
    pos = std::clamp(pos, 0, textLength());
    m_position = pos;
    m_viewLine = viewLine;
    m_boxViewLine = viewLine;
    m_boxLeft = left;
    // The right edge never falls below the left.
    m_boxRight = std::max(left, right);
    if (moveAnchor) {
        m_anchor = pos;
        m_anchorViewLine = viewLine;
        syncBoxAnchor();
    }
}

void TextCursor::selectForOverwrite(const QString &text)
{
    // Only in Plain mode with no selection and a non-empty text: as many units as the text has are
    // selected within the line, so typing replaces them.
    if (m_mode != SelectionMode::Plain || hasSelection() || text.isEmpty())
        return;
    moveRight(true, static_cast<int>(text.size()), true);
}

int TextCursor::boxBeginPosition() const
{
    return boxColumnPosition(boxTopViewLine(), boxLeftX());
}

int TextCursor::column() const
{
    Buffer *b = buffer();
    return m_position - static_cast<int>(b->lineStartPosition(b->positionToLine(m_position)));
}

char16_t TextCursor::currentChar() const
{
    return unit(m_position);
}

unsigned char TextCursor::currentCharClass() const
{
    return classAt(m_position);
}

bool TextCursor::urlAtCursor(QString &url) const
{
    const int len = textLength();
    int s = std::min(m_position, len);
    // Backs over URL characters, then requires the scheme to be exactly http or https followed by
    // "://".
    while (s > 0 && isUrlChar(unit(s - 1)))
        --s;
    int q = s;
    while (q < len && isAsciiLetter(unit(q)))
        ++q;
    const QString scheme = m_document->text(s, q - s);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (unit(q) != u':' || unit(q + 1) != u'/' || unit(q + 2) != u'/')
        return false;
    int e = q + 3;
    while (e < len && isUrlChar(unit(e)))
        ++e;
    url = m_document->text(s, e - s);
    return true;
}

// ---------------------------------------------------------------------------------------
// Edits

void TextCursor::afterEdit(bool wasModified)
{
    m_host->updateView();
    m_host->updateOtherViews();
    // modifiedChanged fires only on the change from unmodified to modified.
    if (!wasModified && buffer()->isModified())
        m_host->modifiedChanged();
}

void TextCursor::insertText(const QString &text)
{
    m_host->clearMatchedPair();
    if (m_mode == SelectionMode::Box) {
        insertBoxText(text);
        return;
    }
    Buffer *b = buffer();
    const bool wasModified = b->isModified();
    int at = m_position;
    bool inserted = false;
    if (hasSelection()) {
        const int begin = selectionBegin();
        const int end = selectionEnd();
        // A block is opened only when none is, so the deletion and insertion undo as one, inside
        // any block the caller has open.
        const bool openHere = !b->isUndoBlockOpen();
        if (openHere)
            b->openUndoBlock();
        if (end > begin)
            b->deleteText(begin, end - begin, true);
        inserted = m_document->insertText(begin, text);
        if (openHere)
            b->closeUndoBlock();
        at = begin;
        // What replaced the selection is not selected: in character or line mode the next text would replace
        // it again, and more with it.
        m_mode = SelectionMode::Plain;
    } else {
        inserted = m_document->insertText(at, text);
    }
    // A failed insert leaves the cursor at the place it would have gone in at.
    int pos = at + (inserted ? static_cast<int>(text.size()) : 0);
    // A text ending in CR joined the LF after it into one break: the cursor goes past both.
    if (pos > 0 && unit(pos - 1) == u'\r' && unit(pos) == u'\n')
        ++pos;
    setPosition(pos, false);
    afterEdit(wasModified);
}

void TextCursor::deleteChar(bool flag, bool yank)
{
    if (m_mode == SelectionMode::Box) {
        deleteBoxText(flag);
        return;
    }
    if (m_mode == SelectionMode::Plain && !hasSelection()) {
        // The one-step selection takes a CR LF pair whole; at the text's end nothing is selected
        // and nothing is deleted.
        moveRight(true, 1, false);
        if (!hasSelection())
            return;
    }
    const int begin = selectionBegin();
    const int end = selectionEnd();
    if (end <= begin)
        return;
    if (yank && m_registerWriter)
        m_registerWriter(selectedText(), false);
    buffer()->deleteText(begin, end - begin, flag);
    m_mode = SelectionMode::Plain;
    setPosition(begin, false);
    m_host->updateView();
    m_host->updateOtherViews();
}

void TextCursor::deletePrevChar()
{
    if (m_mode == SelectionMode::Box) {
        deleteBoxText(true);
        return;
    }
    if (m_mode == SelectionMode::Plain && !hasSelection()) {
        if (m_position <= 0)
            return;
        moveLeft(true, 1, false);
    }
    const int begin = selectionBegin();
    const int end = selectionEnd();
    if (end <= begin)
        return;
    buffer()->deleteText(begin, end - begin, true);
    setPosition(begin, false);
    m_host->updateView();
    m_host->updateOtherViews();
}

void TextCursor::insertBoxText(const QString &text)
{
    Buffer *b = buffer();
    const bool wasModified = b->isModified();
    const int top = boxTopViewLine();
    const int bottom = boxBottomViewLine();
    const int64_t left = boxLeftX();
    const int64_t sw = spaceWidth();
    int64_t topWidth = 0;
    int topEnd = -1;
    b->openUndoBlock();
    // Rows go bottom up, so inserting in a lower row never moves the positions of rows above that
    // are still to be done.
    for (int row = bottom; row >= top; --row) {
        ensureLine(row);
        const int p = boxColumnPosition(row, left);
        const int s = viewLineStart(row);
        const int64_t xp = positionToX(row, p);
        QString ins;
        // A row that ends left of the box is filled with spaces up to it.
        if (xp < left)
            ins = QString(static_cast<qsizetype>((left - xp + sw - 1) / sw), QLatin1Char(' '));
        const int pad = static_cast<int>(ins.size());
        ins += text;
        // A failed insert ends the loop; rows above it are left untouched.
        if (!m_document->insertText(p, ins))
            break;
        if (row == top) {
            const int limit = p + static_cast<int>(ins.size());
            // The width of the text alone on the top row, leaving the padding out, is what the
            // corners shift by.
            topWidth = m_host->measureText(s, limit - s, limit) - m_host->measureText(s, p + pad - s, limit);
            topEnd = limit;
        }
    }
    b->closeUndoBlock();
    // A text without breaks keeps the box, moved right; with breaks the rows no longer line up, so
    // the cursor drops to Plain at the end of the top row's insertion.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        m_boxLeft += topWidth;
        m_boxRight += topWidth;
        m_anchorBoxLeft += topWidth;
        m_anchorBoxRight += topWidth;
        m_position = boxColumnPosition(m_boxViewLine, m_boxLeft);
        m_viewLine = m_boxViewLine;
        m_anchor = boxColumnPosition(m_anchorBoxViewLine, m_anchorBoxLeft);
        m_anchorViewLine = m_anchorBoxViewLine;
    } else {
        m_mode = SelectionMode::Plain;
        setPosition(topEnd >= 0 ? topEnd : m_position, false);
    }
    afterEdit(wasModified);
}

void TextCursor::deleteBoxText(bool backspace)
{
    Buffer *b = buffer();
    const int top = boxTopViewLine();
    const int bottom = boxBottomViewLine();
    const int64_t left = boxLeftX();
    b->openUndoBlock();
    if (!backspace) {
        for (int row = bottom; row >= top; --row) {
            ensureLine(row);
            int from = 0;
            int to = 0;
            boxRowRange(row, from, to);
            // Bottom-up order keeps the ranges of the rows above valid.
            if (to > from)
                b->deleteText(from, to - from);
        }
        b->closeUndoBlock();
        // A box of zero width at its left edge.
        m_boxLeft = m_boxRight = m_anchorBoxLeft = m_anchorBoxRight = left;
        m_position = boxColumnPosition(top, left);
        m_viewLine = top;
        m_anchor = boxColumnPosition(m_anchorBoxViewLine, left);
        m_anchorViewLine = m_anchorBoxViewLine;
    } else {
        int64_t width = 0;
        for (int row = bottom; row >= top; --row) {
            ensureLine(row);
            const int s = viewLineStart(row);
            const int from = boxColumnPosition(row, left);
            // Only rows that reach the box have a character right before it.
            if (from <= s || positionToX(row, from) < left)
                continue;
            int q = from - 1;
            // A surrogate pair is deleted whole.
            if (q > s && QChar::isLowSurrogate(unit(q)) && QChar::isHighSurrogate(unit(q - 1)))
                --q;
            width = positionToX(row, from) - positionToX(row, q);
            b->deleteText(q, from - q);
        }
        b->closeUndoBlock();
        for (int64_t *edge : {&m_boxLeft, &m_boxRight, &m_anchorBoxLeft, &m_anchorBoxRight})
            *edge = std::max<int64_t>(0, *edge - width);
        m_position = boxColumnPosition(m_boxViewLine, m_boxLeft);
        m_viewLine = m_boxViewLine;
        m_anchor = boxColumnPosition(m_anchorBoxViewLine, m_anchorBoxLeft);
        m_anchorViewLine = m_anchorBoxViewLine;
    }
    m_host->updateView();
    m_host->updateOtherViews();
}
