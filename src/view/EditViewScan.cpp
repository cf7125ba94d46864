// Long lines: widths counted without tokens when the font allows it, and the lexical states that painting needs
// far into a line, worked out in slices while the event loop is idle. Nothing here costs more per key or paint
// than what is on the screen, or what an edit changed.
#include "EditView.h"

#include <QElapsedTimer>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Buffer.h"
#include "GapBuffer.h"
#include "LineFlag.h"
#include "ViewLineMgr.h"
#include "WorkCounter.h"

namespace {
// The scan leaves an x mark this often, so that the next question about the line starts near its answer.
constexpr int ScanMarkStep = 4096;
constexpr size_t MaxScanMarks = 200000;
constexpr uint32_t LexicalFlags = InBlockComment | InScript | InPhp | InTag;
// Checkpoints of exact walks are left this often.
constexpr int LexCheckpointStep = 4096;
constexpr qint64 SliceNs = 4 * 1000 * 1000;
constexpr int LexIdleMs = 100;
constexpr size_t MaxCheckpoints = 500000;
// A line's last code token is looked for in at most this much of its end.
constexpr int LastTokenTail = 4096;

// First unit in [p, e) outside U+0020..U+007E, else e.
const char16_t *findNonSimple(const char16_t *p, const char16_t *e)
{
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x20);
    const __m128i span = _mm_set1_epi16(0x7E - 0x20);
    const __m128i zero = _mm_setzero_si128();
    while (e - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i over = _mm_subs_epu16(_mm_sub_epi16(v, low), span);
        const int inside = _mm_movemask_epi8(_mm_cmpeq_epi16(over, zero));
        if (inside != 0xFFFF)
            return p + __builtin_ctz(~inside & 0xFFFF) / 2;
        p += 8;
    }
#endif
    while (p < e && TextMetrics::isSimple(*p))
        ++p;
    return p;
}

// A unit of a run that the walker measures as text pieces: everything but printable ASCII, controls and U+3000.
bool isOther(char16_t c)
{
    return c >= 0x7F && c != 0x3000;
}
}

// ---------------------------------------------------------------------------------------------------------------
// Widths by counting

int EditView::simpleRunEnd(int from, int to) const
{
    const GapBuffer &g = buffer()->store();
    const int64_t gap = g.firstPartLength();
    if (from < gap) {
        const int64_t e = std::min<int64_t>(to, gap);
        const char16_t *first = g.firstPart();
        const int64_t r = findNonSimple(first + from, first + e) - first;
        if (r < e || e == to)
            return int(r);
        from = int(e);
    }
    const char16_t *base = g.secondPart() - gap; // base[pos] is the unit at pos
    return int(findNonSimple(base + from, base + to) - base);
}

int EditView::uniformScan(int lineStart, int from, int to, int64_t &x, bool hit, int64_t targetX)
{
    const TextMetrics &tm = m_metrics;
    const int w = tm.uniformWidth();
    Buffer *b = buffer();
    const int length = int(b->size());
    to = std::min(to, length);
    // Marks are left only where a walk could start again: after printable ASCII.
    const bool marking = !hit;
    auto markAt = [&](int pos, int64_t px) {
        if (m_scanMarks.size() >= MaxScanMarks)
            m_scanMarks.clear();
        m_scanMarks[{lineStart, pos}] = px;
    };
    int nextMark = (from - lineStart) / ScanMarkStep * ScanMarkStep + lineStart + ScanMarkStep;
    int p = from;
    const WorkCounter::Guard<int> counted(p);
    while (p < to) {
        // A hit needs the run only as far as the target.
        const int runTo = hit ? int(std::clamp<int64_t>(p + (targetX - x) / w + 1, p, to)) : to;
        const int e = simpleRunEnd(p, runTo);
        if (e > p) {
            const int64_t runWidth = int64_t(e - p) * w;
            if (hit && targetX < x + runWidth) {
                const int k = int((targetX - x) / w);
                x += int64_t(k) * w;
                return p + k;
            }
            if (marking) {
                for (; nextMark <= e; nextMark += ScanMarkStep) {
                    if (nextMark > p)
                        markAt(nextMark, x + int64_t(nextMark - p) * w);
                }
            }
            x += runWidth;
            p = e;
            if (p >= to)
                break;
            if (p == runTo && hit)
                continue;
        }
        const char16_t c = b->charAt(p);
        int64_t cw = 0;
        int n = 1;
        if (c == u'\r' || c == u'\n') {
            if (hit)
                return p;
            if (c == u'\r' && p + 1 < length && b->charAt(p + 1) == u'\n') {
                n = 2;
                // Cut between CR and LF the pair has no width, as the walker cuts it.
                cw = p + 2 <= to ? tm.advance(QChar(0x23CE)) : 0;
            } else {
                cw = tm.advance(QChar(c == u'\r' ? 0x2190 : 0x2193));
            }
        } else if (c == u'\t') {
            cw = tm.nextTabStop(x) - x;
        } else if (c == 0x3000) {
            cw = tm.advance(QChar(0x3000));
        } else if (c < 0x20) {
            cw = tm.controlWidth(c);
        } else {
            // A run of other units: measured in the pieces the walker cuts, from the run's start.
            int re = p;
            while (re < to && isOther(b->charAt(re)))
                ++re;
            while (p < re) {
                QString piece;
                const int take = std::min(re - p, TextMetrics::PieceLength + 1);
                piece.reserve(take);
                for (int i = 0; i < take; ++i)
                    piece += QChar(b->charAt(p + i));
                // The unit after the run (if read) only tells whether a surrogate pair would be split.
                const int pe = TextMetrics::pieceEnd(QStringView(piece).left(std::min(take, re - p)), 0);
                const QStringView pv = QStringView(piece).left(pe);
                const int pw = tm.advance(pv);
                if (hit && targetX < x + pw) {
                    int i = 0;
                    while (i < pe) {
                        const int step = i + 1 < pe && pv[i].isHighSurrogate() && pv[i + 1].isLowSurrogate() ? 2 : 1;
                        if (targetX < x + tm.advance(pv.left(i + step)))
                            return p + i;
                        i += step;
                    }
                    return p + pe;
                }
                x += pw;
                p += pe;
            }
            continue;
        }
        if (hit && targetX < x + cw)
            return p;
        x += cw;
        p += n;
    }
    return std::min(p, to);
}

int64_t EditView::uniformX(int lineStart, int pos)
{
    if (pos <= lineStart)
        return 0;
    int from = lineStart;
    int64_t x = 0;
    auto it = m_scanMarks.upper_bound({lineStart, pos});
    if (it != m_scanMarks.begin()) {
        --it;
        if (it->first.first == lineStart) {
            from = it->first.second;
            x = it->second;
        }
    }
    uniformScan(lineStart, from, pos, x, false, 0);
    return x;
}

int EditView::uniformOffset(int lineStart, int lineEnd, int64_t targetX)
{
    if (targetX <= 0 || lineEnd <= lineStart)
        return 0;
    int from = lineStart;
    int64_t x = 0;
    // The last mark of the line left of targetX; marks lie in the order of both position and x.
    for (auto it = m_scanMarks.lower_bound({lineStart, lineStart}); it != m_scanMarks.end()
                                                                    && it->first.first == lineStart
                                                                    && it->first.second < lineEnd;
         ++it) {
        if (it->second > targetX)
            break;
        from = it->first.second;
        x = it->second;
    }
    return uniformScan(lineStart, from, lineEnd, x, true, targetX) - lineStart;
}

int EditView::lastTokenScanStart(int line) const
{
    const int start = lineStartPosition(line);
    const int end = lineTextEnd(line);
    if (end - start <= LastTokenTail)
        return start;
    // Begin after a blank or a statement end, so that the first token read is a whole one.
    int p = end - LastTokenTail;
    for (int i = 0; i < 256 && p < end; ++i, ++p) {
        const char16_t c = charAt(p - 1);
        if (c == u' ' || c == u'\t' || c == u';' || c == u'}' || c == u'{')
            break;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------------------
// Checkpoints

const EditView::StoredCheckpoint *EditView::checkpointBefore(int lineStart, int pos, bool verifiedOnly) const
{
    const Buffer *b = buffer();
    const int d = b->positionToLine(lineStart);
    const uint32_t flags = b->lineFlags(d) & LexicalFlags;
    const bool keep = keepEntitiesOn(d);
    auto it = m_checkpoints.upper_bound({lineStart, pos});
    while (it != m_checkpoints.begin()) {
        --it;
        if (it->first.first != lineStart)
            return nullptr;
        const StoredCheckpoint &sc = it->second;
        if (sc.docFlags == flags && sc.keep == keep && (sc.verified || !verifiedOnly))
            return &sc;
    }
    return nullptr;
}

void EditView::storeCheckpoint(int lineStart, const ViewLineWalker::Checkpoint &cp, int docLine, bool keep)
{
    if (m_checkpoints.size() >= MaxCheckpoints)
        m_checkpoints.clear();
    StoredCheckpoint &sc = m_checkpoints[{lineStart, cp.pos}];
    sc.cp = cp;
    sc.docFlags = buffer()->lineFlags(docLine) & LexicalFlags;
    sc.keep = keep;
    sc.verified = true;
}

void EditView::moveLexicalStates(int editStart, int removed, int added)
{
    const int delta = added - removed;
    const int oldEnd = editStart + removed;
    // Whole lines after the edit keep their states, moved; in the edited line the states after the edit wait
    // for a walk to confirm them. Only without wrapping: wrapped view lines start elsewhere after an edit.
    const bool keepLine = m_metrics.isUniform() && !m_viewLineMgr->lineBreak();
    std::map<std::pair<int, int>, StoredCheckpoint> moved;
    for (auto it = m_checkpoints.begin(); it != m_checkpoints.end();) {
        const int ls = it->first.first;
        const int pos = it->first.second;
        // A walk reads ahead past its range: states shortly before the edit may have seen the old text.
        if (pos < editStart - 512) {
            ++it;
            continue;
        }
        if (keepLine && pos >= oldEnd) {
            StoredCheckpoint sc = std::move(it->second);
            const int newLs = ls >= oldEnd ? ls + delta : ls;
            sc.cp.pos = pos + delta;
            if (ls < oldEnd)
                sc.verified = false;
            if (ls < oldEnd || ls >= editStart)
                moved[{newLs, pos + delta}] = std::move(sc);
        }
        it = m_checkpoints.erase(it);
    }
    m_checkpoints.merge(moved);

    std::map<int, LineEndState> ends;
    for (auto it = m_lineEndStates.lower_bound(std::max(0, editStart - 512)); it != m_lineEndStates.end();) {
        if (keepLine && it->first >= oldEnd && (it->second.from < editStart || it->second.from >= oldEnd)) {
            LineEndState e = it->second;
            if (e.from >= oldEnd)
                e.from += delta;
            else
                e.verified = false;
            ends[it->first + delta] = e;
        }
        it = m_lineEndStates.erase(it);
    }
    m_lineEndStates.merge(ends);
}

// ---------------------------------------------------------------------------------------------------------------
// Lexing in the idle time

void EditView::requestLexing(int lineStart, int target, bool endState)
{
    for (const LexTask &t : m_lexTasks) {
        if (t.lineStart == lineStart && t.endState == endState && (endState || t.target == target))
            return;
    }
    m_lexTasks.push_back(LexTask{lineStart, target, endState});
    // Only once the keys pause: while the user types, the screen shows the guess.
    if (!m_lexTimer.isActive())
        m_lexTimer.start(LexIdleMs);
}

void EditView::lexSlice()
{
    if (!m_document) {
        m_lexTasks.clear();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool repaint = false;
    while (!m_lexTasks.empty()) {
        const qint64 left = SliceNs - clock.nsecsElapsed();
        if (left <= 0)
            break;
        LexTask &task = m_lexTasks.front();
        if (!lexStep(task, left))
            break;
        m_lexTasks.erase(m_lexTasks.begin());
        repaint = true;
    }
    if (repaint)
        updateView();
    if (!m_lexTasks.empty())
        m_lexTimer.start(0);
}

// One slice of a task; true when it is done.
bool EditView::lexStep(LexTask &task, qint64 budgetNs)
{
    Buffer *b = buffer();
    const int length = int(b->size());
    if (task.lineStart > length)
        return true;
    const int v = m_viewLineMgr->positionToViewLine(task.lineStart);
    if (viewLineStart(v) != task.lineStart)
        return true;
    const int d = viewLineToDocLine(v);
    const int e = task.lineStart + m_viewLineMgr->viewLineSize(v);
    const int target = task.endState ? e : std::min(task.target, e);
    const bool keep = keepEntitiesOn(d);
    const int limit = docLineLimit(task.lineStart);
    const ViewLineState start = stateAt(task.lineStart);
    if (task.endState) {
        auto it = m_lineEndStates.find(e);
        if (it != m_lineEndStates.end() && it->second.verified && it->second.from == task.lineStart
            && it->second.keep == keep && it->second.start == start)
            return true;
    }

    // From the nearest exact state; one too far back gives way to a fresh start near the target.
    ViewLineWalker::Checkpoint from;
    const StoredCheckpoint *sc = checkpointBefore(task.lineStart, target);
    if (sc) {
        from = sc->cp;
    } else {
        from.pos = task.lineStart;
        from.state = start;
    }
    bool guessed = false;
    if (target - from.pos > LexReach) {
        from = ViewLineWalker::Checkpoint();
        from.pos = target - LexReach;
        // Never inside a surrogate pair; the state of the line's start is the guess.
        if (QChar::isLowSurrogate(b->charAt(from.pos)))
            --from.pos;
        from.state = start;
        from.state.carry.clear();
        guessed = true;
    }
    if (m_metrics.isUniform())
        from.x = int(std::min<int64_t>(uniformX(task.lineStart, from.pos), TextMetrics::MaxX));
    if (guessed)
        storeCheckpoint(task.lineStart, from, d, keep);

    QElapsedTimer clock;
    clock.start();
    ViewLineWalker w(walkerContext(), b, from, target, limit, keep);
    int next = from.pos + LexCheckpointStep;
    bool converged = false;
    int convergedAt = 0;
    int count = 0;
    // With a uniform font x is counted when needed, so the walk need not measure; otherwise its checkpoints
    // must carry the x they are at.
    const bool counted = m_metrics.isUniform();
    ViewLineWalker::Segment seg;
    while (counted ? w.skipToken() : w.next(seg)) {
        ViewLineWalker::Checkpoint cp;
        const int end = counted ? w.tokenEnd() : seg.end();
        const bool boundary = end >= next || m_checkpoints.count({task.lineStart, end});
        if (!boundary || !w.checkpoint(cp)) {
            if (++count % 64 == 0 && clock.nsecsElapsed() > budgetNs && w.checkpoint(cp)) {
                storeCheckpoint(task.lineStart, cp, d, keep);
                return false;
            }
            continue;
        }
        auto old = m_checkpoints.find({task.lineStart, cp.pos});
        if (old != m_checkpoints.end() && !old->second.verified && old->second.cp.state == cp.state
            && old->second.cp.prevToken == cp.prevToken) {
            converged = true;
            convergedAt = cp.pos;
            break;
        }
        storeCheckpoint(task.lineStart, cp, d, keep);
        next = cp.pos + LexCheckpointStep;
        if (clock.nsecsElapsed() > budgetNs)
            return false;
    }
    if (converged) {
        // From here on the text and the states are as before the edit.
        const int at = convergedAt;
        for (auto it = m_checkpoints.lower_bound({task.lineStart, 0});
             it != m_checkpoints.end() && it->first.first == task.lineStart;) {
            if (!it->second.verified) {
                if (it->first.second >= at) {
                    it->second.verified = true;
                    ++it;
                } else {
                    it = m_checkpoints.erase(it);
                }
            } else {
                ++it;
            }
        }
        auto end = m_lineEndStates.find(e);
        if (end != m_lineEndStates.end() && end->second.from == task.lineStart)
            end->second.verified = true;
    } else {
        // Unconfirmed states that the walk passed are stale.
        for (auto it = m_checkpoints.lower_bound({task.lineStart, 0});
             it != m_checkpoints.end() && it->first.first == task.lineStart && it->first.second <= target;) {
            if (!it->second.verified)
                it = m_checkpoints.erase(it);
            else
                ++it;
        }
    }
    if (!task.endState)
        return true;
    ViewLineState end;
    auto cached = m_lineEndStates.find(e);
    if (converged && cached != m_lineEndStates.end()) {
        end = cached->second.end;
    } else {
        w.finish();
        end = w.state();
        LineEndState &c = m_lineEndStates[e];
        c.from = task.lineStart;
        c.keep = keep;
        c.start = start;
        c.end = end;
        c.verified = true;
    }
    const bool continues = v + 1 < viewLineCount() && !m_viewLineMgr->isFirstViewLine(v + 1);
    if (!continues && d + 1 <= b->lastLine())
        setLexicalFlags(d + 1, end.lineFlags());
    return true;
}
