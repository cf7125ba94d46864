// Drawing of the text area, the line-number area and the document map, and the lexical line flags that
// painting keeps up to date.
#include "EditView.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "Buffer.h"
#include "Document.h"
#include "DocumentMapPainter.h"
#include "GlobalSettings.h"
#include "LineFlag.h"
#include "Mark.h"
#include "TextCursor.h"
#include "TextSearch.h"
#include "TypeSettings.h"
#include "ViewHost.h"
#include "ViewLineMgr.h"

namespace {
using C = TypeSettings::Color;
using F = TypeSettings::Flag;
using Segment = ViewLineWalker::Segment;

constexpr uint32_t LexicalFlags = InBlockComment | InScript | InPhp | InTag;
constexpr int ReadAhead = 512;
// A regular-expression hit that starts on screen is looked for this far past the right edge.
constexpr int HitReach = 1024;
// The recompute of the lexical flags after an edit goes on this long after the last key, in slices of this many
// nanoseconds and at most this many lines.
constexpr int FlagsIdleMs = 100;
constexpr qint64 FlagsSliceNs = 4 * 1000 * 1000;
constexpr int FlagsSliceLines = 256;
// Walks this long are done while painting; longer ones are left to the idle time.
constexpr int SyncReach = 16384;
// A walk started from a guessed state begins this far left of the screen, so that the first token drawn is whole.
constexpr int GuessBack = 256;

// The pattern each shared search object was last set up with by a view.
QHash<const TextSearch *, QString> &curWordPatterns()
{
    static QHash<const TextSearch *, QString> patterns;
    return patterns;
}
}

// What one paint works with: the viewport, the selection, and the segments of the view line being drawn.
struct EditView::PaintState
{
    int width = 0;
    int height = 0;
    int hscroll = 0;
    int stopX = 0; // content x of the viewport's right edge
    int ascent = 0;
    int textLength = 0;
    bool hasSelection = false;
    bool box = false;
    int selBegin = 0;
    int selEnd = 0;
    int cursorPos = 0;
    int cursorViewLine = 0;
    std::vector<Mark> marks;
    size_t markIndex = 0;

    // The view line being drawn: its segments up to the right edge.
    int viewLine = 0;
    int lineStart = 0;
    int lineEnd = 0;
    std::vector<Segment> segs;
    bool complete = false;
    int lineWidth = 0;
    const TextMetrics *metrics = nullptr;

    // Only segments that reach into [clipLeft, clipRight] (viewport x) are drawn.
    int clipLeft = INT_MIN / 2;
    int clipRight = INT_MAX / 2;
    // Where the bands under the text go as they are drawn, when set.
    std::vector<std::pair<QRect, QColor>> *bands = nullptr;
    // The cell that the caret covers when it is shown (viewport x); empty when none was placed.
    QRect caretCell;

    // Content x of a position of the current view line; at least stopX when it lies past the right edge.
    int xOf(int pos) const
    {
        if (pos <= lineStart || segs.empty())
            return 0;
        auto it = std::upper_bound(segs.begin(), segs.end(), pos,
                                   [](int p, const Segment &s) { return p < s.pos; });
        if (it == segs.begin())
            return 0;
        --it;
        if (pos < it->end())
            return ViewLineWalker::xAt(*metrics, *it, pos - it->pos);
        if (it + 1 != segs.end())
            return it->x + it->width;
        return complete ? lineWidth : std::max(lineWidth, stopX);
    }
};

// What the last whole paint laid out on the caret's row: a caret toggle draws its cell again from it alone.
struct EditView::CaretRow
{
    std::vector<int64_t> key; // caretRowKey() of that paint
    // The caret's toggle needs a whole paint: something else over the cell (map, flying characters, pre-edit) or
    // glyphs of the rows above and below that may reach into it.
    bool wholePaint = false;
    QRect cell;               // empty: the toggle changes nothing on screen
    PaintState ps;
    int viewLine = 0;
    int y = 0;
    std::vector<std::pair<QRect, QColor>> bands;
    bool emptyLast = false;   // the empty line after a final break
    int textEnd = 0;          // content x where the row's text ended
    bool eofAfter = false;
    bool continues = false;
    bool foldedAfter = false;
};

std::vector<int64_t> EditView::caretRowKey(int width, int height) const
{
    const Buffer *b = buffer();
    return {b->m_editCounter,
            textLength(),
            m_textCursor->position(),
            m_textCursor->anchor(),
            int(m_textCursor->mode()),
            m_textCursor->viewLine(),
            firstVisibleViewLine(),
            horizontalScrollBar()->value(),
            width,
            height,
            viewLineCount(),
            m_mainWindow ? m_mainWindow->viMode() : -1,
            m_lineHeight,
            m_fontPixelSize,
            reinterpret_cast<intptr_t>(m_typeSettings),
            m_matchPos,
            m_parenPos,
            m_unmatchedParen,
            int64_t(qHash(m_curWord)),
            m_preeditText.size(),
            int64_t(m_particles.size())};
}

QColor EditView::color(int index) const
{
    return m_typeSettings->color(index);
}

bool EditView::wholeMapShown() const
{
    const GlobalSettings *g = globalSettings();
    return g && g->flag(GlobalSettings::Flag::wholeMap) && m_document
           && buffer()->lineCount() <= Document::MaxMapLines;
}

// ---------------------------------------------------------------------------------------------------------------

void EditView::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    paintView(p, viewport()->width(), viewport()->height(), e->region());
}

void EditView::paintTo(QPaintDevice *device, const QRegion &region)
{
    QPainter p(device);
    paintView(p, viewport()->width(), viewport()->height(), region);
}

void EditView::drawCornerPicture(QPainter &p, int width, int height)
{
    const GlobalSettings *g = globalSettings();
    if (!g || !g->flag(GlobalSettings::Flag::ViewRtBtmPicture) || !m_mainWindow)
        return;
    const QPixmap pict = m_particles.empty() ? m_mainWindow->cornerPicture1() : m_mainWindow->cornerPicture2();
    if (pict.isNull())
        return;
    const double scale = g->number(GlobalSettings::Number::PictureScale) / 100.0;
    const int w = int(pict.width() * scale);
    const int h = int(pict.height() * scale);
    p.setOpacity(g->number(GlobalSettings::Number::PictureOpacity) / 100.0);
    p.drawPixmap(QRect(width - 9 - w, height - 9 - h, w, h), pict);
    p.setOpacity(1.0);
}

void EditView::updateCaret()
{
    const CaretRow *row = m_caretRow.get();
    if (!row || row->wholePaint || row->key != caretRowKey(viewport()->width(), viewport()->height())) {
        updateView();
        return;
    }
    // A caret off the screen, or the box cursor (which does not blink), shows no change.
    if (!row->cell.isEmpty())
        viewport()->update(row->cell);
}

bool EditView::paintCaretCell(QPainter &p, int width, int height, const QRegion &region)
{
    CaretRow *row = m_caretRow.get();
    if (!row || row->wholePaint || row->cell.isEmpty() || !(region - QRegion(row->cell)).isEmpty()
        || row->key != caretRowKey(width, height))
        return false;
    PaintState &ps = row->ps;
    const int y = row->y;
    p.setClipRect(row->cell);
    p.fillRect(row->cell, color(C::BackGround));
    drawCornerPicture(p, width, height);
    for (const auto &[r, c] : row->bands)
        p.fillRect(r, c);
    ps.clipLeft = row->cell.left();
    ps.clipRight = row->cell.right();
    drawCursor(p, ps, row->viewLine, y);
    drawLineCursor(p, ps, y);
    if (row->emptyLast) {
        drawMarkText(p, ps, -ps.hscroll, y, QStringLiteral("[EOF]"), color(C::Eof));
        return true;
    }
    int x = 0;
    ViewLineState state;
    drawLineText(p, ps, x, y, 0, row->viewLine, ps.lineStart, ps.lineEnd, ps.lineEnd, state);
    const int sx = row->textEnd - ps.hscroll;
    if (row->eofAfter)
        drawMarkText(p, ps, sx, y, QStringLiteral("[EOF]"), color(C::Eof));
    if (row->continues)
        drawMarkText(p, ps, sx, y, QStringLiteral("<"), color(C::NewLine));
    if (row->foldedAfter) {
        p.setPen(QPen(color(C::Text), 1, Qt::DotLine));
        p.drawLine(0, y + m_lineHeight - 1, width, y + m_lineHeight - 1);
    }
    return true;
}

void EditView::paintView(QPainter &p, int width, int height, const QRegion &region)
{
    if (!m_document)
        return;
    // Edits of another view that nothing settled yet: the caret is drawn where its text went, not from the cell of
    // the last paint.
    const bool following = m_textCursor->isFollowing();
    if (following)
        settleCursor(false);
    // A caret toggle repaints its cell from what the last paint laid out: no walking, no shaping.
    if (!following && !region.isEmpty() && paintCaretCell(p, width, height, region))
        return;
    m_inPaint = true;
    syncMetrics();
    Buffer *b = buffer();
    PaintState ps;
    ps.width = width;
    ps.height = height;
    ps.hscroll = horizontalScrollBar()->value();
    // Nothing is drawn past the widest x: a line that reaches it ends there.
    ps.stopX = std::min(ps.hscroll + width, TextMetrics::MaxX);
    ps.ascent = QFontMetrics(m_font).ascent();
    ps.textLength = textLength();
    ps.metrics = &m_metrics;

    // 1, 2.
    if (m_textCursor->position() > ps.textLength)
        m_textCursor->setPosition(ps.textLength);
    if (m_gameView && !b->isModified())
        b->m_gameRanges = m_stageRanges;

    // 3, 4.
    p.fillRect(QRect(0, 0, width, height), color(C::BackGround));
    drawCornerPicture(p, width, height);

    // 5.
    b->getMarks(ps.marks);
    ps.hasSelection = m_textCursor->hasSelection();
    ps.box = m_textCursor->mode() == SelectionMode::Box;
    ps.selBegin = m_textCursor->selectionBegin();
    ps.selEnd = m_textCursor->selectionEnd();
    ps.cursorPos = m_textCursor->position();
    // The word of the place drawn now: a paint that shows the cursor moved shows its new word, and the caret's
    // blink, which redraws the caret alone, never has to put it right later.
    updateCurWord();
    if (!m_curWord.isEmpty() && !ps.hasSelection)
        setUpCurWordSearch();
    auto row = std::make_shared<CaretRow>();
    const QFontMetrics fm(m_font);
    // Glyphs of the rows above and below stay out of the caret's cell only when a row holds the font's height.
    row->wholePaint = fm.height() > m_lineHeight || QFontMetrics(m_boldFont).height() > m_lineHeight
                      || !m_particles.empty() || !m_preeditText.isEmpty();
    // The row as laid out, without what the walk alone needs.
    auto keepRow = [&](int viewLine, int y) {
        row->ps = ps;
        row->ps.marks.clear();
        row->ps.bands = nullptr;
        row->viewLine = viewLine;
        row->y = y;
    };

    // 7.
    const bool wrap = m_viewLineMgr->lineBreak();
    int count = viewLineCount();
    const int lastLine = b->lastLine();
    bool laidOut = false;
    int v = firstVisibleViewLine();
    int y = 2;
    int lastDrawnLine = viewLineToDocLine(v);
    for (; v < count && y < height; ++v, y += m_lineHeight) {
        const int d = viewLineToDocLine(v);
        lastDrawnLine = d;
        if (wrap && m_viewLineMgr->ensureLaidOut(v)) {
            laidOut = true;
            count = viewLineCount();
            // Rows made in the cursor's line or above it move the cursor down: its row is drawn where it is now.
            if (d <= cursorLine())
                m_textCursor->updateViewLine();
        }
        ps.cursorViewLine = m_textCursor->viewLine();
        const int s = viewLineStart(v);
        const int e = s + m_viewLineMgr->viewLineSize(v);
        while (ps.markIndex < ps.marks.size() && ps.marks[ps.markIndex].pos < s)
            ++ps.markIndex;

        const ViewLineState start = stateAt(s);
        const bool keep = keepEntitiesOn(d);
        // Far into a long line the walk starts near the left edge of the screen: from a known state when there
        // is one close enough, else from a guess that the idle-time lexing puts right.
        std::optional<ViewLineWalker> walker;
        bool exact = true;
        if (ps.hscroll > 0 && m_metrics.isUniform() && e - s > SyncReach) {
            const int q = s + uniformOffset(s, e, ps.hscroll);
            if (q - s > SyncReach) {
                const StoredCheckpoint *sc = checkpointBefore(s, q);
                ViewLineWalker::Checkpoint from;
                if (sc && q - sc->cp.pos <= SyncReach) {
                    from = sc->cp;
                } else {
                    exact = false;
                    from.pos = q - GuessBack;
                    if (QChar::isLowSurrogate(b->charAt(from.pos)))
                        --from.pos;
                    from.state = start;
                    from.state.carry.clear();
                    requestLexing(s, q, false);
                }
                walker.emplace(walkerContext(), b, from, e, docLineLimit(s), keep);
                // Up to the screen only the tokens matter; x comes from counting.
                walker->skipTo(from.pos + GuessBack >= q ? from.pos : q - GuessBack, [this, s](int pos) {
                    return int(std::min<int64_t>(uniformX(s, pos), TextMetrics::MaxX));
                });
            }
        }
        if (!walker)
            walker.emplace(walkerContext(), b, s, e, docLineLimit(s), start, keep);
        ViewLineWalker &w = *walker;
        ps.viewLine = v;
        ps.lineStart = s;
        ps.lineEnd = e;
        ps.segs.clear();
        ps.complete = true;
        Segment seg;
        while (w.next(seg)) {
            ps.segs.push_back(seg);
            if (w.x() >= ps.stopX) {
                ps.complete = false;
                break;
            }
        }
        ps.lineWidth = w.x();

        const bool caretRow = v == ps.cursorViewLine;
        if (caretRow)
            ps.bands = &row->bands;
        drawPreedit(p, ps, v, y);
        drawCurWordHits(p, ps, v, y);
        drawSearchHits(p, ps, v, y);
        if (m_typeSettings->flag(F::MarkBG))
            drawMarks(p, ps, v, y);
        drawGameRanges(p, ps, v, y);
        if (m_matchPos >= 0)
            drawAssocParen(p, ps, v, y);
        drawSelection(p, ps, v, y);
        ps.bands = nullptr;
        if (caretRow) {
            drawCursor(p, ps, v, y);
            drawLineCursor(p, ps, y);
        }

        int x = 0;
        ViewLineState state = start;
        const bool continues = v + 1 < count && !m_viewLineMgr->isFirstViewLine(v + 1)
                               && viewLineToDocLine(v + 1) == d;
        drawLineText(p, ps, x, y, d, v, s, e, int(b->lineStartPosition(d + 1)), state);
        // The end state: the next document line's flags, or the start of the continuation line below.
        if (!continues && d + 1 <= lastLine) {
            auto it = m_lineEndStates.find(e);
            const int reached = ps.segs.empty() ? s : ps.segs.back().end();
            if (it != m_lineEndStates.end() && it->second.verified && it->second.from == s
                && it->second.keep == keep && it->second.start == start) {
                setLexicalFlags(d + 1, it->second.end.lineFlags());
            } else if (exact && (ps.complete || e - reached <= SyncReach)) {
                if (!ps.complete)
                    w.finish();
                const ViewLineState end = w.state();
                LineEndState &c = m_lineEndStates[e];
                c.from = s;
                c.keep = keep;
                c.verified = true;
                c.start = start;
                c.end = end;
                setLexicalFlags(d + 1, end.lineFlags());
            } else {
                // The rest of a long line is read in the idle time; the next line keeps its flags until then.
                requestLexing(s, e, true);
            }
        } else if (exact && continues && y + m_lineHeight < height && m_lineStates.find(e) == m_lineStates.end()) {
            if (!ps.complete)
                w.finish();
            rememberState(e, d, w.state());
        }

        const int sx = x - ps.hscroll;
        // Lines hidden after d, also when they run to the end of the text and no view line follows.
        const bool foldedAfter = !continues && m_viewLineMgr->isFolded(v);
        if (caretRow) {
            keepRow(v, y);
            row->textEnd = x;
            row->eofAfter = v + 1 == count && !b->endsWithNewLine() && !foldedAfter;
            row->continues = continues;
            row->foldedAfter = foldedAfter;
        }
        if (v + 1 == count && !b->endsWithNewLine() && !foldedAfter) {
            drawMarkText(p, ps, sx, y, QStringLiteral("[EOF]"), color(C::Eof));
            ++v;
            y += m_lineHeight;
            break;
        }
        if (continues)
            drawMarkText(p, ps, sx, y, QStringLiteral("<"), color(C::NewLine));
        if (foldedAfter) {
            QPen pen(color(C::Text), 1, Qt::DotLine);
            p.setPen(pen);
            p.drawLine(0, y + m_lineHeight - 1, width, y + m_lineHeight - 1);
        }
    }

    // 8.
    if (laidOut) {
        m_textCursor->updateViewLine();
        checkAssocParen();
    }

    // 9. The empty line after a final line break (and the empty text); or, when a fold hides the rest of a text
    // without a final break, the end-of-file mark below the fold, where the hidden text ends.
    if (v >= count && !b->endsWithNewLine() && count > 0 && m_viewLineMgr->isFolded(count - 1) && y < height)
        drawMarkText(p, ps, -ps.hscroll, y, QStringLiteral("[EOF]"), color(C::Eof));
    if (v >= count && b->endsWithNewLine() && y < height) {
        ps.viewLine = v;
        ps.lineStart = ps.lineEnd = ps.textLength;
        ps.segs.clear();
        ps.complete = true;
        ps.lineWidth = 0;
        ps.cursorViewLine = m_textCursor->viewLine();
        if (ps.cursorViewLine == v || ps.cursorPos >= ps.textLength) {
            drawCursor(p, ps, v, y);
            drawLineCursor(p, ps, y);
            keepRow(v, y);
            row->emptyLast = true;
        }
        drawMarkText(p, ps, -ps.hscroll, y, QStringLiteral("[EOF]"), color(C::Eof));
    }

    // 10.
    updateScrollBar();

    // 11.
    if (!m_particles.empty()) {
        p.setFont(m_font);
        p.setPen(color(C::DelText));
        for (const DeletedChar &dc : m_particles)
            p.drawText(QPointF(dc.x - ps.hscroll, dc.y + 2 + ps.ascent), QString(QChar(dc.ch)));
    }

    // 12.
    const int firstDoc = viewLineToDocLine(firstVisibleViewLine());
    drawWholeMap(p, ps, firstDoc, std::max(lastDrawnLine, firstDoc + height / m_lineHeight));

    // 13.
    reportCursorPos();
    m_inPaint = false;

    // The caret's cell, when the map is not drawn over it. Taken last: painting may have moved the cursor's
    // view line, and the key must be what the next paint compares with.
    row->cell = row->ps.caretCell;
    if (!row->cell.isEmpty() && wholeMapShown()) {
        const QImage map = m_document->wholeMapPixmap();
        if (!map.isNull() && row->cell.intersects(QRect(width - map.width(), 0, map.width(), height)))
            row->wholePaint = true;
    }
    row->key = caretRowKey(width, height);
    m_caretRow = std::move(row);
}

void EditView::drawMarkText(QPainter &p, PaintState &ps, int x, int y, const QString &text, const QColor &c)
{
    p.setFont(m_font);
    p.setPen(c);
    p.drawText(QPoint(x, y + 2 + ps.ascent), text);
}

void EditView::reportCursorPos()
{
    const int pos = m_textCursor->position();
    if (pos == m_paintedCursorPos)
        return;
    m_paintedCursorPos = pos;
    emitCursorPosChanged();
}

void EditView::updateCurWord()
{
    if (!m_typeSettings->flag(F::CurWordBG)) {
        m_curWord.clear();
        m_curWordPos = -1;
        return;
    }
    const int pos = m_textCursor->position();
    if (pos == m_curWordPos)
        return;
    m_curWordPos = pos;
    m_curWord.clear();
    if (!wordWithinReach(pos))
        return;
    TextCursor c = *m_textCursor;
    c.movePosition(MoveOp::StartOfWord, false);
    const char16_t ch = charAt(c.position());
    if (ch > 0xFF || !(QChar(ch).isLetter() || ch == u'_'))
        return;
    c.movePosition(MoveOp::RunEnd, true);
    m_curWord = c.selectedText();
}

bool EditView::wordWithinReach(int pos) const
{
    // The motions read at most three runs of one class each way of pos (blanks, a word, iteration marks after
    // ideographs) and one unit past them, and none of them reads past a line break or a control character.
    const Buffer *b = buffer();
    const int length = textLength();
    const auto runsEndNear = [b, length](int from, int step) {
        int ends = 0;
        int previous = -1;
        for (int n = 0, p = from; n <= WordReach; ++n, p += step) {
            if (p < 0 || p >= length)
                return true;
            const int c = charClass(b->charAt(p));
            if (c == 1 || c == 6)
                return true;
            if (previous >= 0 && c != previous && ++ends == 4)
                return true;
            previous = c;
        }
        return false;
    };
    return runsEndNear(pos - 1, -1) && runsEndNear(pos, 1);
}

void EditView::setUpCurWordSearch()
{
    TextSearch *search = m_mainWindow ? m_mainWindow->curWordSearch() : nullptr;
    if (!search || m_curWord.isEmpty())
        return;
    // The search object is shared by every view: set it up again whenever another view (or anyone else) left
    // a different pattern in it.
    QString &last = curWordPatterns()[search];
    if (last == m_curWord && search->isValid() && search->flags() == SearchFlag::WholeWordOnly
        && search->algorithm() == SearchAlgorithm::Tessolin && search->patternLength() == m_curWord.size())
        return;
    search->setup(m_curWord, SearchFlag::WholeWordOnly, SearchAlgorithm::Tessolin);
    last = m_curWord;
}

// ---------------------------------------------------------------------------------------------------------------
// The text of one view line

void EditView::drawLineText(QPainter &p, PaintState &ps, int &x, int y, int docLine, int viewLine, int start,
                            int end, int nextLineStart, ViewLineState &state)
{
    Q_UNUSED(docLine);
    Q_UNUSED(viewLine);
    Q_UNUSED(start);
    Q_UNUSED(end);
    Q_UNUSED(nextLineStart);
    Q_UNUSED(state);
    const int baseline = y + 2 + ps.ascent;
    const bool showTab = m_typeSettings->flag(F::Tab);
    const bool showZen = m_typeSettings->flag(F::ZenSpace);
    const bool showNewLine = m_typeSettings->flag(F::NewLine);
    const bool selecting = ps.hasSelection && !ps.box;
    const QColor selText = color(C::SelText);
    bool boldSet = false;
    p.setFont(m_font);
    auto setBold = [&](bool bold) {
        if (bold != boldSet) {
            p.setFont(bold ? m_boldFont : m_font);
            boldSet = bold;
        }
    };
    x = 0;
    // Glyphs may reach a little past their cell.
    const int reach = m_lineHeight;
    for (const Segment &seg : ps.segs) {
        const int sx = seg.x - ps.hscroll;
        if (sx >= ps.width)
            break;
        x = seg.x + seg.width;
        if ((sx > ps.clipRight + reach || sx + seg.width < ps.clipLeft - reach)
            && !(seg.type == Segment::NewLine && !showNewLine))
            continue;
        switch (seg.type) {
        case Segment::Tab:
            if (showTab) {
                setBold(false);
                p.setPen(color(C::Tab));
                p.drawText(QPoint(sx, baseline), QStringLiteral(">"));
            }
            continue;
        case Segment::ZenSpace:
            if (showZen) {
                setBold(false);
                p.setPen(color(C::ZenSpace));
                p.drawText(QPoint(sx, baseline), QString(QChar(0x25A1)));
            }
            continue;
        case Segment::Control:
            setBold(false);
            p.fillRect(QRect(sx, y + 2, seg.width, m_fontPixelSize), Qt::black);
            p.setPen(Qt::white);
            p.drawText(QPoint(sx, baseline), QString(QChar(char16_t(seg.text[0].unicode() + 64))));
            continue;
        case Segment::NewLine:
            if (!showNewLine) {
                x = seg.x;
                return;
            }
            setBold(false);
            p.setPen(selecting && seg.pos >= ps.selBegin && seg.pos < ps.selEnd ? selText : color(C::NewLine));
            p.drawText(QPoint(sx, baseline), seg.text);
            continue;
        case Segment::Entity:
            setBold(true);
            p.setPen(selecting && seg.pos >= ps.selBegin && seg.pos < ps.selEnd
                         ? selText
                         : seg.colorSettings->color(seg.color));
            p.drawText(QPoint(sx, baseline), seg.text);
            continue;
        case Segment::Text:
            break;
        }
        setBold(seg.bold);
        const QColor c = seg.colorSettings->color(seg.color);
        if (!selecting || ps.selEnd <= seg.pos || ps.selBegin >= seg.end()) {
            p.setPen(c);
            p.drawText(QPoint(sx, baseline), seg.text);
            continue;
        }
        // Split at the selection's ends; each part is placed where the whole segment puts it.
        const int cuts[4] = {0, std::clamp(ps.selBegin - seg.pos, 0, seg.len), std::clamp(ps.selEnd - seg.pos, 0, seg.len),
                             seg.len};
        for (int i = 0; i < 3; ++i) {
            if (cuts[i + 1] <= cuts[i])
                continue;
            p.setPen(i == 1 ? selText : c);
            p.drawText(QPoint(ViewLineWalker::xAt(*ps.metrics, seg, cuts[i]) - ps.hscroll, baseline),
                       seg.text.mid(cuts[i], cuts[i + 1] - cuts[i]));
        }
    }
    if (ps.complete)
        x = ps.lineWidth;
}

// ---------------------------------------------------------------------------------------------------------------
// Layers under the text

void EditView::fillBand(QPainter &p, PaintState &ps, int x0, int x1, int top, int bottom, const QColor &c)
{
    // x0 and x1 are content x, both included.
    x0 -= ps.hscroll;
    x1 -= ps.hscroll;
    x0 = std::max(x0, -1);
    x1 = std::min(x1, ps.width);
    if (x1 < x0 || bottom < top)
        return;
    const QRect r(QPoint(x0, top), QPoint(x1, bottom));
    p.fillRect(r, c);
    if (ps.bands)
        ps.bands->emplace_back(r, c);
}

void EditView::drawPreedit(QPainter &p, PaintState &ps, int viewLine, int y)
{
    Q_UNUSED(viewLine);
    if (m_preeditText.isEmpty() || m_preeditPos < ps.lineStart || m_preeditPos >= ps.lineEnd)
        return;
    const int x0 = ps.xOf(m_preeditPos);
    const int x1 = ps.xOf(m_preeditPos + int(m_preeditText.size()));
    fillBand(p, ps, x0, x1, y, y - 1 + m_lineHeight, color(C::PreEditBG));
    QPen pen(Qt::black, 1, Qt::DashLine);
    p.setPen(pen);
    p.drawLine(x0 - ps.hscroll, y + m_lineHeight, x1 - ps.hscroll, y + m_lineHeight);
}

void EditView::drawHits(QPainter &p, PaintState &ps, TextSearch *search, int viewLine, int y, int colorIndex)
{
    Q_UNUSED(viewLine);
    if (!search || !search->isValid())
        return;
    // Only hits that start on screen are drawn; the search stops a little past the right edge.
    const int visibleEnd = ps.complete ? ps.lineEnd : std::min(ps.lineEnd, ps.segs.back().end());
    const int reach = std::max(HitReach, search->patternLength());
    const int last = int(std::min<int64_t>(ps.lineEnd, int64_t(visibleEnd) + reach));
    Buffer *b = buffer();
    const QColor c = color(colorIndex);
    // Far into a long line the walk began near the screen; hits left of it are not looked for.
    const int first = ps.segs.empty() ? ps.lineStart
                                      : std::max(ps.lineStart, ps.segs.front().pos - search->patternLength());
    // An empty match highlights nothing: only longer ones are asked for.
    for (int from = first; from < visibleEnd;) {
        const int hit = search->findForward(*b, from, last, TextSearch::EmptyMatch::PassOver);
        if (hit < 0 || hit >= visibleEnd)
            break;
        const int len = search->m_matchLength;
        fillBand(p, ps, ps.xOf(hit), ps.xOf(hit + len) - 1, y + 2, y + 1 + m_lineHeight, c);
        from = hit + 1;
    }
}

void EditView::drawCurWordHits(QPainter &p, PaintState &ps, int viewLine, int y)
{
    if (m_curWord.isEmpty() || ps.hasSelection || !m_mainWindow)
        return;
    drawHits(p, ps, m_mainWindow->curWordSearch(), viewLine, y, C::CurWordBG);
}

void EditView::drawSearchHits(QPainter &p, PaintState &ps, int viewLine, int y)
{
    if (m_mainWindow)
        drawHits(p, ps, m_mainWindow->textSearch(), viewLine, y, C::MatchedBG);
}

void EditView::drawMarks(QPainter &p, PaintState &ps, int viewLine, int y)
{
    Q_UNUSED(viewLine);
    // Marks are drawn on the view line that shows them, measured from that view line's start.
    const QColor c = color(C::MarkBG);
    for (size_t i = ps.markIndex; i < ps.marks.size() && ps.marks[i].pos < ps.lineEnd; ++i) {
        const int pos = int(ps.marks[i].pos);
        fillBand(p, ps, ps.xOf(pos), ps.xOf(pos + 1) - 1, y + 2, y + 1 + m_lineHeight, c);
    }
}

void EditView::drawGameRanges(QPainter &p, PaintState &ps, int viewLine, int y)
{
    Q_UNUSED(viewLine);
    const std::vector<int64_t> &ranges = buffer()->m_gameRanges;
    if (!m_gameView || ranges.empty())
        return;
    const QColor c(QStringLiteral("lightgray"));
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
        const int64_t a = ranges[i];
        const int64_t b = ranges[i + 1];
        if (b < ps.lineStart || a >= ps.lineEnd)
            continue;
        const int pa = int(std::max<int64_t>(a, ps.lineStart));
        const int pb = int(std::min<int64_t>(b, ps.lineEnd));
        const int x0 = ps.xOf(pa);
        const int x1 = pb > pa ? ps.xOf(pb) - 1 : x0 + 1;
        fillBand(p, ps, x0, x1, y + 2, y + 1 + m_lineHeight, c);
    }
}

void EditView::drawAssocParen(QPainter &p, PaintState &ps, int viewLine, int y)
{
    Q_UNUSED(viewLine);
    const QColor c = m_unmatchedParen ? QColor(Qt::red) : color(C::MatchParenBG);
    for (int pos : {m_matchPos, m_parenPos}) {
        if (pos < ps.lineStart || pos >= ps.lineEnd)
            continue;
        fillBand(p, ps, ps.xOf(pos), ps.xOf(pos + 1) - 1, y, y - 1 + m_lineHeight, c);
    }
}

void EditView::drawSelection(QPainter &p, PaintState &ps, int viewLine, int y)
{
    Q_UNUSED(viewLine);
    if (ps.box || !ps.hasSelection || ps.selBegin >= ps.lineEnd || ps.selEnd <= ps.lineStart)
        return;
    const int x0 = ps.selBegin <= ps.lineStart ? 0 : ps.xOf(ps.selBegin);
    const int x1 = ps.selEnd >= ps.lineEnd ? (ps.complete ? ps.lineWidth : std::max(ps.lineWidth, ps.stopX))
                                           : ps.xOf(ps.selEnd);
    fillBand(p, ps, x0, x1 - 1, y + 2, y + 1 + m_lineHeight, color(C::SelBG));
}

void EditView::drawCursor(QPainter &p, PaintState &ps, int viewLine, int y)
{
    Q_UNUSED(viewLine);
    if (ps.box) {
        drawBoxCursor(p, ps);
        return;
    }
    if (y + m_lineHeight < 0 || y >= ps.height)
        return;
    const int pos = ps.cursorPos;
    const int x = ps.xOf(pos) - ps.hscroll;
    const char16_t c = charAt(pos);
    const int space = m_metrics.advance(QLatin1Char(' '));
    int w = 0;
    if (c == u'\t') {
        w = m_metrics.advance(QLatin1Char('>'));
    } else if (pos >= ps.textLength || c == u'\r' || c == u'\n') {
        // At a line break or the end the replace caret is still a character cell wide.
        w = space;
    } else {
        const int step = QChar::isHighSurrogate(c) && QChar::isLowSurrogate(charAt(pos + 1)) ? 2 : 1;
        w = std::max(1, ps.xOf(pos + step) - ps.xOf(pos));
    }
    const int a = ps.ascent;
    const int top = y + 2;
    const int mode = m_mainWindow ? m_mainWindow->viMode() : ViewHost::ViInsert;
    QRect cell;
    switch (mode) {
    case ViewHost::ViReplace: cell = QRect(QPoint(x, top), QPoint(x + w - 1, top + a - 1)); break;
    case ViewHost::ViCommand:
    case ViewHost::ViCommandLine: cell = QRect(QPoint(x, top + a / 2), QPoint(x + w - 1, top + a / 2 + a / 2 - 1)); break;
    default: cell = QRect(QPoint(x, top), QPoint(x + 1, top + a - 1)); break;
    }
    ps.caretCell = cell.intersected(QRect(0, 0, ps.width, ps.height));
    if (m_caretOn)
        p.fillRect(cell, color(C::Cursor));
}

void EditView::drawBoxCursor(QPainter &p, PaintState &ps)
{
    const int top = m_textCursor->boxTopViewLine();
    const int bottom = m_textCursor->boxBottomViewLine();
    const int x0 = int(m_textCursor->boxLeftX()) - ps.hscroll;
    const int x1 = int(m_textCursor->boxRightX()) - ps.hscroll;
    const int y0 = viewLineToY(top) + 2;
    QPen pen(color(C::Cursor), 0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x0, y0, x1 - x0, (bottom - top + 1) * m_lineHeight));
}

void EditView::drawLineCursor(QPainter &p, PaintState &ps, int y)
{
    if (!m_typeSettings->flag(F::LineCursor))
        return;
    const int row = y + 2 + m_fontPixelSize;
    if (row < 0 || row >= ps.height)
        return;
    int right = ps.width;
    if (wholeMapShown()) {
        const QImage map = m_document->wholeMapPixmap();
        if (!map.isNull() && row < std::min(map.height(), ps.height))
            right -= map.width();
    }
    p.setPen(QPen(color(C::LineCursor), 1));
    p.drawLine(0, row, right, row);
}

// ---------------------------------------------------------------------------------------------------------------
// The document map

void EditView::drawDocumentMap(QImage &image)
{
    refreshLineFlags();
    DocumentMapPainter::paint(image, buffer(), m_typeSettings);
}

void EditView::drawWholeMap(QPainter &p, PaintState &ps, int firstLine, int lastLine)
{
    if (!wholeMapShown())
        return;
    Buffer *b = buffer();
    if (m_document->m_mapRevision < b->m_editCounter) {
        constexpr int MapRefreshMs = 300;
        if (!m_mapBuildClock.isValid() || m_mapBuildClock.elapsed() >= MapRefreshMs) {
            m_document->buildWholeMap();
            m_mapBuildClock.start();
        } else if (!m_mapRefreshPending) {
            m_mapRefreshPending = true;
            QTimer::singleShot(MapRefreshMs - int(m_mapBuildClock.elapsed()), this, [this] {
                m_mapRefreshPending = false;
                viewport()->update();
            });
        }
    }
    const QImage image = m_document->wholeMapPixmap();
    if (image.isNull())
        return;
    const int x0 = ps.width - image.width();
    double f = m_document->m_mapScale;
    int H = image.height();
    p.setOpacity(0.75);
    if (ps.height < image.height()) {
        p.drawImage(QRect(x0, 0, image.width(), ps.height), image);
        f *= double(ps.height) / image.height();
        H = ps.height;
    } else {
        p.drawImage(QPoint(x0, 0), image);
    }
    const int iw = image.width() - 1;
    p.setOpacity(0.5);
    const QColor grey(128, 128, 128);
    if (firstLine > 0)
        p.fillRect(QRectF(x0, 0, iw, firstLine * f), grey);
    if (lastLine * f < H)
        p.fillRect(QRectF(x0, lastLine * f, iw, H - lastLine * f), grey);
    p.setOpacity(1.0);
    p.setPen(color(C::Cursor));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(x0, firstLine * f, iw, (lastLine - firstLine + 1) * f));

    const int lines = b->lineCount();
    const QColor saved = color(C::LineSaved);
    const QColor modified = color(C::LineModified);
    for (int i = 0; i < lines; ++i) {
        const uint32_t fl = b->lineFlags(i);
        if (fl & Saved)
            p.fillRect(QRectF(x0, i * f, 3, f), saved);
        else if (fl & Modified)
            p.fillRect(QRectF(x0, i * f, 3, f), modified);
    }

    TextSearch *search = m_mainWindow ? m_mainWindow->textSearch() : nullptr;
    if (search && search->isValid()) {
        p.setPen(QPen(color(C::MatchedText), 2));
        const int tab = m_typeSettings->tabWidth();
        // Line by line, and only as far into each line as the map is wide: a hit farther right is not drawn,
        // and a long line must not be searched whole on every paint.
        const int columns = image.width();
        for (int line = 0; line < lines; ++line) {
            const int start = int(b->lineStartPosition(line));
            const int end = int(b->lineStartPosition(line + 1));
            int pos = start;
            while (pos < end && b->charAt(pos) == u'\t')
                ++pos;
            const int t = pos - start;
            const int last = std::min(end, pos + columns + std::max(search->patternLength(), 0));
            for (int from = start; from < last;) {
                const int hit = search->findForward(*b, from, last, TextSearch::EmptyMatch::PassOver);
                if (hit < 0 || hit >= last)
                    break;
                const int len = std::max(search->m_matchLength, 0);
                const int c = std::max(0, hit - pos);
                const double yy = line * f;
                const int xs = x0 + 3 + (hit < pos ? hit - start : t) * tab + c;
                p.drawLine(QPointF(xs, yy), QPointF(xs + len, yy));
                from = hit + std::max(len, 1);
            }
        }
    }

    if (!m_viewLineMgr->isEmpty()) {
        const QColor bg = color(C::BackGround);
        int shown = -1;
        for (int v = 0; v < m_viewLineMgr->size(); ++v) {
            const int d = m_viewLineMgr->viewLineToDocLine(v);
            if (d > shown + 1)
                p.fillRect(QRectF(x0 + 3, (shown + 1) * f, image.width() - 3, (d - shown - 1) * f), bg);
            shown = std::max(shown, d);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The line-number area

void EditView::paintLineNumberArea()
{
    QPainter p(m_lineNumberArea);
    paintLineNumbers(p, m_lineNumberArea->width(), m_lineNumberArea->height());
}

void EditView::paintLineNumberAreaTo(QPaintDevice *device)
{
    QPainter p(device);
    paintLineNumbers(p, m_lineNumberArea->width(), m_lineNumberArea->height());
}

void EditView::paintLineNumbers(QPainter &p, int width, int height)
{
    if (!m_document)
        return;
    // The fold boxes read the script and PHP flags of the lines shown.
    const int lastRow = std::max(0, std::min(viewLineCount() - 1, firstVisibleViewLine() + height / m_lineHeight + 1));
    refreshLineFlags(viewLineToDocLine(lastRow) + 1);
    Buffer *b = buffer();
    p.setFont(m_font);
    p.fillRect(QRect(0, 0, width, height), color(C::LineNumBG));
    const QColor numberColor = color(C::LineNum);
    p.setPen(numberColor);
    const QFontMetrics fm(m_font);
    const int ascent = fm.ascent();
    const int w8 = fm.horizontalAdvance(QStringLiteral("88"));
    const int q = w8 / 4;
    const int W = m_lineNumberAreaWidth;
    std::vector<Mark> marks;
    b->getMarks(marks);
    size_t mi = 0;
    const int count = viewLineCount();
    const int lastLine = b->lastLine();
    const int textLen = textLength();
    auto drawNumber = [&](int number, int y) {
        if (!m_lineNumberVisible)
            return;
        const QString s = QString::number(number);
        p.setPen(numberColor);
        p.drawText(QPoint(W - w8 - fm.horizontalAdvance(s), y + 2 + ascent), s);
    };

    int y = 2;
    int v = firstVisibleViewLine();
    for (; v < count && y < height; ++v, y += m_lineHeight) {
        const int d = viewLineToDocLine(v);
        const int ds = lineStartPosition(d);
        const int next = int(b->lineStartPosition(d + 1));
        while (mi < marks.size() && marks[mi].pos < ds)
            ++mi;
        const uint32_t fl = b->lineFlags(d);
        if (fl & Modified)
            p.fillRect(QRect(QPoint(W - w8 + q, y), QPoint(W - w8 + 2 * q - 1, y - 1 + m_lineHeight)),
                       color((fl & Saved) ? C::LineSaved : C::LineModified));
        const bool first = m_viewLineMgr->isFirstViewLine(v);
        if (first)
            drawNumber(d + 1, y);
        if (mi < marks.size()
            && (marks[mi].pos < next
                || (d == lastLine && marks[mi].pos == textLen && !b->endsWithNewLine()))) {
            p.setPen(numberColor);
            p.drawText(QPoint(0, y + 2 + ascent), QString(QLatin1Char(marks[mi].name)));
            ++mi;
        }
        if (first) {
            const bool folded = m_viewLineMgr->isFolded(v);
            bool box = folded || isFoldableDirectiveLine(d);
            if (!box && m_lastTokenOfLine) {
                TypeSettings *ts = m_typeSettings;
                if ((fl & InScript) && m_mainWindow)
                    ts = m_mainWindow->typeSettings(QStringLiteral("JS"));
                else if ((fl & InPhp) && m_mainWindow)
                    ts = m_mainWindow->typeSettings(QStringLiteral("PHP"));
                const QString last = m_lastTokenOfLine(*this, d, ts ? ts : m_typeSettings);
                box = last == (typeName() == QLatin1String("PYTHON") ? QLatin1String(":") : QLatin1String("{"));
            }
            if (box) {
                p.setPen(numberColor);
                drawFoldBox(p, y, w8, folded);
            }
        }
    }
    if (b->endsWithNewLine() && y < height) {
        drawNumber(lastLine + 1, y);
        if (mi < marks.size() && marks[mi].pos == textLen) {
            p.setPen(numberColor);
            p.drawText(QPoint(W - w8 / 2 - q, y + 2 + ascent), QString(QLatin1Char(marks[mi].name)));
        }
    }

    p.setPen(numberColor);
    const int top = firstVisibleViewLine();
    auto vertical = [&](int a, int b2) {
        const int lo = std::min(a, b2);
        const int hi = std::max(a, b2);
        const int y0 = std::max(0, 2 + (lo - top + 1) * m_lineHeight);
        const int y1 = std::min(height, 2 + (hi - top) * m_lineHeight);
        if (y1 > y0)
            p.drawLine(W - q, y0, W - q, y1);
    };
    if (m_foldHoverFirst >= 0 && std::abs(m_foldHoverFirst - m_foldHoverLast) > 1)
        vertical(m_foldHoverFirst, m_foldHoverLast);
    // A pair with a missing side has no block to show.
    if (m_matchPos >= 0 && m_parenPos >= 0 && m_matchViewLine >= 0 && m_parenViewLine >= 0
        && std::abs(m_matchViewLine - m_parenViewLine) > 1) {
        const int lo = std::min(m_matchViewLine, m_parenViewLine);
        const int hi = std::max(m_matchViewLine, m_parenViewLine);
        const int rowTop = 2 + (lo - top) * m_lineHeight;
        const int rowBottom = 2 + (hi - top) * m_lineHeight;
        if (rowBottom >= 0 && rowTop < height) {
            if (rowTop >= 0)
                drawFoldBox(p, rowTop, w8, false);
            vertical(lo, hi);
        }
    }
}

void EditView::drawFoldBox(QPainter &p, int y, int size, bool plus)
{
    const int W = m_lineNumberAreaWidth;
    const int s = size / 2;
    const int x0 = W - s;
    const int d = s * 3 / 4;
    const int top = y + (m_lineHeight - d) * 2 / 3;
    p.setBrush(Qt::NoBrush);
    p.drawRect(x0 + 2, top, d, d);
    const int b = s * 3 / 8;
    p.drawLine(x0 + 4, top + b, x0 + d, top + b);
    if (plus)
        p.drawLine(x0 + b + 2, top + 2, x0 + b + 2, top + d - 2);
}

bool EditView::isFoldableDirectiveLine(int line) const
{
    int pos = lineStartPosition(line);
    const int end = textLength();
    while (pos < end && (charAt(pos) == u' ' || charAt(pos) == u'\t'))
        ++pos;
    if (charAt(pos) != u'#')
        return false;
    ++pos;
    auto follows = [&](const char *word, bool breakToo) {
        int i = 0;
        for (; word[i]; ++i) {
            if (charAt(pos + i) != char16_t(word[i]))
                return false;
        }
        const char16_t c = charAt(pos + i);
        return c == u' ' || c == u'\t' || (breakToo && (c == u'\r' || c == u'\n'));
    };
    return follows("if", false) || follows("ifdef", false) || follows("region", true) || follows("else", true)
           || follows("elif", false);
}

// ---------------------------------------------------------------------------------------------------------------

void EditView::updateLineFlags()
{
    Buffer *b = buffer();
    if (b->isEmpty())
        return;
    const ViewLineWalker::Context ctx = walkerContext();
    // InTag is left alone: only drawing sets it.
    constexpr uint32_t Bits = InBlockComment | InScript | InPhp;
    const int last = b->lastLine();
    for (int i = 1; i <= last; ++i) {
        const int s = int(b->lineStartPosition(i - 1));
        const int e = int(b->lineStartPosition(i));
        const ViewLineState st = ViewLineState::fromLineFlags(b->lineFlags(i - 1) & Bits, m_jsTypeSettings,
                                                              m_phpTypeSettings);
        ViewLineWalker w(ctx, b, s, e, e, st, false);
        w.finish();
        b->setLineFlagWord(i, (b->lineFlags(i) & ~Bits) | (w.state().lineFlags() & Bits));
    }
    // Every line has the state of the text now.
    dropStaleFlags();
    m_flagsTimer.stop();
    invalidateLineStates();
}

void EditView::noteEditForFlags(int64_t editStart, int64_t added)
{
    m_flagsWalk = FlagsWalk();
    const Buffer *b = buffer();
    const int lines = b->lineCount();
    const int moved = lines - m_flagsKnownLines;
    m_flagsKnownLines = lines;
    if (m_clearedAtCounter >= 0) {
        if (b->m_editCounter == m_clearedAtCounter)
            return;
        m_clearedAtCounter = -1;
    }
    // Output and grep views get their states from drawing alone, as their text streams in; a type without block
    // comments or HTML tags has none to follow.
    if (m_outputView || m_grepView
        || (m_typeSettings->text(TypeSettings::Text::BlockCommentBeg).isEmpty()
            && !m_typeSettings->flag(TypeSettings::Flag::HTMLTag)))
        return;
    const int first = b->positionToLine(editStart);
    // Lines the edit brought have no flags yet: they are worked out whatever the line after them holds.
    const int through = b->positionToLine(editStart + added);
    // Lines noted before move with the text after the edit.
    for (int *noted : {&m_staleFlagsFrom, &m_staleFlagsThrough, &m_staleFlagsResume, &m_staleFlagsResumeThrough}) {
        if (*noted >= first)
            *noted = std::max(first, *noted + moved);
    }
    markFlagsStale(first, through);
}

void EditView::dropStaleFlags() const
{
    m_staleFlagsFrom = m_staleFlagsThrough = -1;
    m_staleFlagsResume = m_staleFlagsResumeThrough = -1;
    m_flagsWalk = FlagsWalk();
}

void EditView::markFlagsStale(int first, int through)
{
    // A long line's walk that the idle time left may be of the old text.
    m_flagsWalk = FlagsWalk();
    if (m_staleFlagsFrom < 0) {
        m_staleFlagsFrom = first;
        m_staleFlagsThrough = through;
    } else if (first >= m_staleFlagsFrom) {
        // The recompute under way reaches these lines.
        m_staleFlagsThrough = std::max(m_staleFlagsThrough, through);
    } else {
        // A walk from the new edit first; where it finds the stored flags fitting before the recompute under way
        // stood, that one goes on (so that typing above a long recompute does not start it again). One place to go
        // on from is kept: an older one is reached by walking on through it.
        int resumeThrough = m_staleFlagsThrough;
        if (m_staleFlagsResume >= 0)
            resumeThrough = std::max({resumeThrough, m_staleFlagsResume, m_staleFlagsResumeThrough});
        m_staleFlagsResume = m_staleFlagsFrom;
        m_staleFlagsResumeThrough = resumeThrough;
        m_staleFlagsFrom = first;
        m_staleFlagsThrough = through;
    }
    m_staleFlagsBudget = m_flagsReach;
    // Only once the keys pause: lines that are read meanwhile are brought up to date when they are read. A command
    // of many edits only notes the time of each.
    m_flagsMarkClock.start();
    if (!m_flagsTimer.isActive())
        m_flagsTimer.start(FlagsIdleMs);
}

void EditView::setLexicalFlags(int line, uint32_t bits)
{
    Buffer *b = buffer();
    const uint32_t old = b->lineFlags(line);
    if ((old & LexicalFlags) == (bits & LexicalFlags))
        return;
    b->setLineFlagWord(line, (old & ~LexicalFlags) | (bits & LexicalFlags));
    // The lines after it were worked out from the old state.
    markFlagsStale(line, line);
}

void EditView::refreshLineFlags(int upTo) const
{
    recomputeLineFlags(upTo, nullptr);
}

void EditView::recomputeLineFlags(int upTo, const QElapsedTimer *slice) const
{
    if (m_staleFlagsFrom < 0)
        return;
    if (!m_document) {
        dropStaleFlags();
        return;
    }
    Buffer *b = buffer();
    const int last = b->lastLine();
    const ViewLineWalker::Context ctx = walkerContext();
    // Line `line` starts with the state of the text; its end state gives the next line's flags.
    for (int line = std::max(0, m_staleFlagsFrom); line < last; ++line) {
        if (line >= upTo) {
            m_staleFlagsFrom = line;
            return;
        }
        // Walked into an interrupted recompute: what it still had to read is read on the way.
        if (m_staleFlagsResume >= 0 && line >= m_staleFlagsResume) {
            m_staleFlagsThrough = std::max(m_staleFlagsThrough, m_staleFlagsResumeThrough);
            m_staleFlagsResume = m_staleFlagsResumeThrough = -1;
        }
        const int s = int(b->lineStartPosition(line));
        const int e = int(b->lineStartPosition(line + 1));
        const ViewLineState start = ViewLineState::fromLineFlags(b->lineFlags(line), m_jsTypeSettings,
                                                                 m_phpTypeSettings);
        const bool resumed = m_flagsWalk.line == line && m_flagsWalk.cp.pos >= s && m_flagsWalk.cp.pos <= e;
        const bool longLine = e - s > m_flagsReach;
        uint32_t bits = 0;
        auto known = m_lineEndStates.find(e);
        if (!resumed && longLine && known != m_lineEndStates.end() && known->second.verified
            && known->second.from == s && known->second.start == start) {
            // The lexing of the screen has worked this long line's end out already.
            bits = known->second.end.lineFlags() & LexicalFlags;
        } else {
            // A reader leaves a line longer than the reach to the idle time, which reads only its last part, from
            // the state at its start taken as a guess there, as the lexing of a long line's end does: reading it
            // whole would cost the whole line at every pause.
            if (!slice && longLine) {
                m_staleFlagsFrom = line;
                return;
            }
            ViewLineWalker::Checkpoint from;
            if (resumed) {
                from = m_flagsWalk.cp;
            } else {
                from.pos = longLine ? e - LexReach : s;
                if (from.pos > s && QChar::isLowSurrogate(b->charAt(from.pos)))
                    --from.pos;
                from.state = start;
            }
            // A reader reads no further than the pass after loading would from the last edit: typing stays fast.
            // The idle time reads on from where it stops.
            if (!slice) {
                if (m_staleFlagsBudget < e - from.pos) {
                    m_staleFlagsFrom = line;
                    return;
                }
                m_staleFlagsBudget -= e - from.pos;
            }
            m_flagsWalk = FlagsWalk();
            std::optional<ViewLineWalker> walker;
            if (resumed)
                walker.emplace(ctx, b, from, e, e, false);
            else
                walker.emplace(ctx, b, from.pos, e, e, from.state, false);
            ViewLineWalker &w = *walker;
            bool late = false;
            for (int n = 1; w.skipToken(); ++n) {
                if (!slice)
                    continue;
                // A long line in the idle time: the slice ends between two tokens, and the next one goes on there.
                if (!late && n % 64 == 0)
                    late = slice->nsecsElapsed() > FlagsSliceNs;
                ViewLineWalker::Checkpoint cp;
                if (late && w.checkpoint(cp)) {
                    m_flagsWalk = FlagsWalk{line, cp};
                    m_staleFlagsFrom = line;
                    return;
                }
            }
            bits = w.state().lineFlags() & LexicalFlags;
        }
        const uint32_t old = b->lineFlags(line + 1);
        if ((old & LexicalFlags) != bits) {
            b->setLineFlagWord(line + 1, (old & ~LexicalFlags) | bits);
            m_flagsChangedFirst = std::min(m_flagsChangedFirst, line + 1);
            m_flagsChangedLast = std::max(m_flagsChangedLast, line + 1);
        } else if (line >= m_staleFlagsThrough) {
            if (m_staleFlagsResume < 0)
                break;
            // The flags fit from here to where the interrupted recompute stood: it goes on there.
            line = m_staleFlagsResume - 1;
            m_staleFlagsThrough = m_staleFlagsResumeThrough;
            m_staleFlagsResume = m_staleFlagsResumeThrough = -1;
        }
    }
    dropStaleFlags();
}

void EditView::refreshFlagsSlice()
{
    const qint64 sinceMark = m_flagsMarkClock.isValid() ? m_flagsMarkClock.elapsed() : FlagsIdleMs;
    if (m_staleFlagsFrom >= 0 && sinceMark < FlagsIdleMs) {
        m_flagsTimer.start(int(FlagsIdleMs - sinceMark));
        return;
    }
    // The lexing of the screen goes first: the end of a long line it works out is not read again here.
    if (m_staleFlagsFrom >= 0 && !m_lexTasks.empty()) {
        m_flagsTimer.start(TickMs);
        return;
    }
    // While the keys rest the recompute reads on, past the readers' bound, until the flags fit the text again.
    QElapsedTimer clock;
    clock.start();
    m_flagsChangedFirst = INT_MAX;
    m_flagsChangedLast = -1;
    while (m_staleFlagsFrom >= 0 && clock.nsecsElapsed() < FlagsSliceNs)
        recomputeLineFlags(m_staleFlagsFrom + FlagsSliceLines, &clock);
    // Lines on the screen drawn from flags that were stale are drawn again.
    if (m_flagsChangedLast >= 0 && m_document) {
        const int top = firstVisibleViewLine();
        const int firstShown = viewLineToDocLine(top);
        const int lastShown = viewLineToDocLine(std::min(top + visibleLines(), std::max(0, lastViewLine()))) + 1;
        if (m_flagsChangedFirst <= lastShown && m_flagsChangedLast >= firstShown)
            updateView();
    }
    if (m_staleFlagsFrom >= 0)
        m_flagsTimer.start(0);
}
