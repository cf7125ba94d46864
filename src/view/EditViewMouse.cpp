// The mouse in the text, on the document map and in the line-number area, the fold range a fold box stands for,
// and the view's 20 ms tick.
#include "EditView.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>

#include "AutoIndent.h"
#include "Buffer.h"
#include "Document.h"
#include "GlobalSettings.h"
#include "LineFlag.h"
#include "PairFinder.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewHost.h"
#include "ViewLineMgr.h"

namespace {
// Only space and tab count as blanks, so a line break ends a skip.
bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}
}

// ---------------------------------------------------------------------------------------------------------------
// The document map

bool EditView::isMapPoint(QPoint p) const
{
    if (!wholeMapShown())
        return false;
    const QImage map = m_document->wholeMapPixmap();
    if (map.isNull())
        return false;
    return p.x() >= viewport()->width() - map.width() && p.y() <= buffer()->lineTable().count() - 1;
}

void EditView::scrollToMapPoint(QPoint p)
{
    const QImage map = m_document->wholeMapPixmap();
    const int h = viewport()->height();
    // A map taller than the viewport is shown shrunk by r. The y is scaled back by r, divided by
    // the map scale, and then half a screen of lines is taken off so that the line lands mid-view.
    // Example: map 2000, viewport 500, scale 1, line height 20 and y 100 give 400 - 12 = 388.
    const double r = map.height() > h && h > 0 ? double(map.height()) / h : 1.0;
    const double s = m_document->m_mapScale > 0 ? m_document->m_mapScale : 1.0;
    const int line = int(p.y() * r / s) - (h / m_lineHeight) / 2;
    // A negative line scrolls to the top, and one past the end is held at the last line.
    setScrollValue(line < 0 ? 0 : docLineToViewLine(std::min(line, buffer()->lastLine())));
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// The text area

void EditView::placeBoxCorner(int viewLine, int offset, int contentX, bool moveAnchor)
{
    const int start = viewLineStart(viewLine);
    const int pos = start + offset;
    int64_t left = positionToX(viewLine, offset);
    const int limit = start + m_viewLineMgr->viewLineSize(viewLine);
    int64_t right = left;
    if (pos < limit && charAt(pos) != u'\r' && charAt(pos) != u'\n')
        right = positionToX(viewLine, offset + 1);
    // Right of the line end the box is as wide as the mouse says.
    if (right < contentX)
        left = right = contentX;
    m_textCursor->setBoxCorner(viewLine, pos, left, right, moveAnchor);
}

void EditView::mousePressEvent(QMouseEvent *e)
{
    m_mousePos = e->position().toPoint();
    if (m_mainWindow)
        m_mainWindow->viStopInsertedTextRecording();
    // Any press closes the popup, whichever button is used.
    closeAutoCompletion();
    if (e->button() != Qt::LeftButton || !m_document)
        return;
    // mouseMoveEvent reads this drag flag, and so does onTimer's edge scrolling.
    m_dragging = true;
    const QPoint p = e->position().toPoint();
    if (isMapPoint(p)) {
        scrollToMapPoint(p);
        m_mapDragging = true;
        return;
    }
    m_mapDragging = false;
    // contentX is in text coordinates: the viewport x plus the horizontal scroll.
    const int contentX = p.x() + horizontalScrollBar()->value();
    int viewLine = 0;
    int offset = 0;
    pointToViewLine(QPoint(contentX, p.y()), viewLine, offset);
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if ((e->modifiers() & Qt::AltModifier) || isBoxSelectionMode()) {
        // Entering box mode puts the anchor corner at the cursor; a box that is there already keeps its anchor
        // for a Shift+press.
        if (!isBoxSelectionMode()) {
            m_textCursor->setBoxSelectionMode(true);
            emit boxSelectionModeChanged(true);
        }
        // A plain press moves both corners, while Shift keeps the anchor corner and moves only the
        // other.
        placeBoxCorner(viewLine, offset, contentX, !shift);
    } else {
        m_textCursor->setViewLinePosition(viewLine, viewLineStart(viewLine) + offset, shift);
        checkAssocParen();
    }
    m_textCursor->setX(contentX);
    restartCaret();
    updateView();
}

void EditView::mouseDoubleClickEvent(QMouseEvent *e)
{
    m_mousePos = e->position().toPoint();
    if (e->button() != Qt::LeftButton || !m_document)
        return;
    // In output and grep views a double click jumps from the cursor's line instead of selecting.
    if (m_outputView || m_grepView) {
        tagJumpAtCursor();
        return;
    }
    const QPoint p = e->position().toPoint();
    const int contentX = p.x() + horizontalScrollBar()->value();
    int viewLine = 0;
    int offset = 0;
    pointToViewLine(QPoint(contentX, p.y()), viewLine, offset);
    m_textCursor->setViewLinePosition(viewLine, viewLineStart(viewLine) + offset, false);
    QString url;
    if (m_textCursor->urlAtCursor(url)) {
        // Only web addresses, and only through the desktop's browser: never a command line.
        const QUrl u(url);
        // Only http and https are opened, and a double click on any other scheme does nothing at
        // all.
        if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(u);
        return;
    }
    // The word's start and run end are kept so that a following drag extends the selection by
    // whole words.
    m_textCursor->movePosition(MoveOp::StartOfWord);
    m_wordDragStart = cursorPosition();
    m_textCursor->movePosition(MoveOp::RunEnd, true);
    m_wordDragEnd = cursorPosition();
    m_textCursor->setX(contentX);
    m_dragging = true;
    m_wordDragging = true;
    makeCursorVisible();
    restartCaret();
    updateView();
}

void EditView::mouseMoveEvent(QMouseEvent *e)
{
    m_mousePos = e->position().toPoint();
    if (!m_dragging || !m_document)
        return;
    const QPoint p = m_mousePos;
    if (m_mapDragging) {
        scrollToMapPoint(p);
        return;
    }
    const int contentX = p.x() + horizontalScrollBar()->value();
    int viewLine = 0;
    int offset = 0;
    pointToViewLine(QPoint(contentX, p.y()), viewLine, offset);
    if ((e->modifiers() & Qt::AltModifier) || isBoxSelectionMode()) {
        if (!isBoxSelectionMode()) {
            m_textCursor->setBoxSelectionMode(true);
            emit boxSelectionModeChanged(true);
        }
        placeBoxCorner(viewLine, offset, contentX, false);
    } else {
        m_textCursor->setViewLinePosition(viewLine, viewLineStart(viewLine) + offset, true);
        // When the drag goes before the anchor, the anchor moves to the word's end and the cursor
        // snaps to a word start. Otherwise the anchor is the word's start and the cursor snaps to
        // a run end, so the clicked word stays selected.
        if (m_wordDragging) {
            if (cursorPosition() < m_textCursor->anchor()) {
                m_textCursor->setAnchor(m_wordDragEnd);
                m_textCursor->movePosition(MoveOp::StartOfWord, true);
            } else {
                m_textCursor->setAnchor(m_wordDragStart);
                m_textCursor->movePosition(MoveOp::RunEnd, true);
            }
        }
        checkAssocParen();
    }
    m_textCursor->setX(contentX);
    restartCaret();
    makeCursorVisible();
    updateView();
}

// ---------------------------------------------------------------------------------------------------------------
// The line-number area

int EditView::lineNumberAreaViewLine(int y) const
{
    return std::clamp(firstVisibleViewLine() + std::max(y, 0) / m_lineHeight, 0, std::max(0, lastViewLine()));
}

void EditView::lineNumberAreaPress(QMouseEvent *e)
{
    m_lineNumberMousePos = e->position().toPoint();
    m_lineNumberMouseIn = true;
    if (e->button() != Qt::LeftButton || !m_document)
        return;
    const QPoint p = e->position().toPoint();
    const int v = lineNumberAreaViewLine(p.y());
    const int d = viewLineToDocLine(v);
    // The pressed line is the fixed end of a drag, and a later move sets the other end.
    m_lineNumberDragFirst = m_lineNumberDragLast = d;
    // Whole lines are a plain selection.
    const bool wasBox = isBoxSelectionMode();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    if (wasBox)
        emit boxSelectionModeChanged(false);
    m_textCursor->setPosition(lineStartPosition(d));
    const int w8 = QFontMetrics(m_lineNumberArea->font()).horizontalAdvance(QLatin1Char('8'));
    // The fold-box column is the area's rightmost strip, one '8' wide.
    if (p.x() >= m_lineNumberArea->width() - w8) {
        if (m_viewLineMgr->isFolded(v)) {
            expandViewLine(v);
            checkAssocParen();
            updateView();
            return;
        }
        // Both ends must be there: a pair with a missing side folds nothing.
        const bool pairComplete = m_matchPos >= 0 && m_parenPos >= 0 && m_matchViewLine >= 0 && m_parenViewLine >= 0;
        // The press must land on one end of the highlighted pair. The collapse covers lo to hi -
        // 1, and the cursor goes to the upper end's position.
        if (pairComplete && (v == m_matchViewLine || v == m_parenViewLine)) {
            const int lo = std::min(m_matchViewLine, m_parenViewLine);
            const int hi = std::max(m_matchViewLine, m_parenViewLine);
            // The end on the upper line stays in sight; the other may fold away.
            const int upper = m_matchViewLine <= m_parenViewLine ? m_matchPos : m_parenPos;
            clearMatchedPair();
            collapseViewLines(lo, hi - 1);
            m_textCursor->setPosition(upper);
            updateView();
            return;
        }
        if (m_foldHoverFirst >= 0 && m_foldHoverLast >= 0 && (v == m_foldHoverFirst || v == m_foldHoverLast)) {
            const int lo = std::min(m_foldHoverFirst, m_foldHoverLast);
            const int hi = std::max(m_foldHoverFirst, m_foldHoverLast);
            // Clearing the first end alone is enough, because onTimer treats a negative first end
            // as no hover.
            m_foldHoverFirst = -1;
            collapseViewLines(lo, hi - 1);
            m_textCursor->setPosition(lineStartPosition(viewLineToDocLine(lo)));
            updateView();
            return;
        }
    }
    // Any other press selects the whole line, up to the next line's start.
    m_textCursor->setPosition(lineStartPosition(d + 1), true);
    updateView();
    emit showMessage(tr("1 line selected."), 5000);
}

void EditView::lineNumberAreaMove(QMouseEvent *e)
{
    m_lineNumberMousePos = e->position().toPoint();
    m_lineNumberMouseIn = true;
    // The fold hover follows the mouse on the next tick.
    wakeTimer();
    // The area tracks the mouse for the fold hover; selecting needs a held button.
    if (!(e->buttons() & Qt::LeftButton) || !m_document || m_lineNumberDragLast < 0)
        return;
    const int v = lineNumberAreaViewLine(m_lineNumberMousePos.y());
    m_lineNumberDragFirst = viewLineToDocLine(v);
    // Upwards, the anchor is the end of the pressed line and the cursor the start of the hovered
    // one. Downwards, the anchor is the pressed line's start and the cursor the start of the line
    // after. Example: from 5 to 8 reads "4 lines selected."
    if (m_lineNumberDragFirst < m_lineNumberDragLast) {
        m_textCursor->setPosition(lineStartPosition(m_lineNumberDragLast + 1));
        m_textCursor->setPosition(lineStartPosition(m_lineNumberDragFirst), true);
    } else {
        m_textCursor->setPosition(lineStartPosition(m_lineNumberDragLast));
        m_textCursor->setPosition(lineStartPosition(m_lineNumberDragFirst + 1), true);
    }
    makeCursorVisible();
    updateView();
    emit showMessage(tr("%1 lines selected.").arg(std::abs(m_lineNumberDragFirst - m_lineNumberDragLast) + 1));
}

// ---------------------------------------------------------------------------------------------------------------
// Fold ranges

TypeSettings *EditView::settingsForLine(int line) const
{
    const uint32_t flags = lineFlags(line);
    TypeSettings *ts = nullptr;
    if (flags & InScript)
        ts = m_jsTypeSettings ? m_jsTypeSettings
                              : (m_mainWindow ? m_mainWindow->typeSettings(QStringLiteral("JS")) : nullptr);
    else if (flags & InPhp)
        ts = m_phpTypeSettings ? m_phpTypeSettings
                               : (m_mainWindow ? m_mainWindow->typeSettings(QStringLiteral("PHP")) : nullptr);
    return ts ? ts : m_typeSettings;
}

bool EditView::foldRange(int viewLine, int &partnerViewLine)
{
    if (!m_document || viewLine < 0 || viewLine > lastViewLine())
        return false;
    const Buffer &b = *buffer();
    const int d = viewLineToDocLine(viewLine);
    const int start = lineStartPosition(d);
    const int end = lineTextEnd(d);
    int lastPos = 0;
    // A Python line ending in ':' folds to the first later line indented no deeper than it. Lines
    // with nothing after their indentation are passed over. If no such line exists, the partner is
    // one past the last view line.
    if (typeName() == QLatin1String("PYTHON")) {
        if (lastTokenOfLine(m_typeSettings, b, lastTokenScanStart(d), end, lastPos) != QLatin1String(":"))
            return false;
        const int indent = indentWidth(d);
        const int last = lastViewLine();
        for (int v = viewLine + 1; v <= last; ++v) {
            // Continuation view lines of a wrapped line are skipped, and only each document line's
            // first view line counts.
            if (!isFirstViewLine(v))
                continue;
            const int dl = viewLineToDocLine(v);
            const int p = lineStartPosition(dl) + indentWidth(dl);
            const char16_t c = charAt(p);
            if (c == u'\r' || c == u'\n')
                continue;
            if (indentWidth(dl) <= indent) {
                partnerViewLine = v;
                return true;
            }
        }
        // The block runs to the end of the text.
        if (last > viewLine) {
            partnerViewLine = last + 1;
            return true;
        }
        return false;
    }
    TypeSettings *ts = settingsForLine(d);
    auto partnerOf = [&](int pos) {
        if (pos < 0)
            return false;
        partnerViewLine = docLineToViewLine(positionToLine(pos));
        return true;
    };
    // A line ending with '{' folds to its matching '}', and lastPos is where that brace stands.
    if (lastTokenOfLine(ts, b, lastTokenScanStart(d), end, lastPos) == QLatin1String("{")
        && partnerOf(findCloseParen(ts, b, lastPos, u'{', u'}')))
        return true;
    int p = start;
    while (p < end && isBlank(charAt(p)))
        ++p;
    switch (charAt(p)) {
    case u'#': {
        bool directive = false;
        // A line starting with '#' folds to its matching directive. A result equal to p means
        // there is no partner.
        const int q = findMatchingPair(ts, b, p, directive);
        return q != p && partnerOf(q);
    }
    // A leading '{' folds forwards, and a leading '}' folds back to its '{'.
    case u'{': return partnerOf(findCloseParen(ts, b, p, u'{', u'}'));
    case u'}': return partnerOf(findOpenParen(ts, b, p, u'}', u'{'));
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The 20 ms tick

void EditView::timerFired()
{
    // A long wait stood for the ticks that would only have counted the caret down.
    const int slept = m_timer.interval() / TickMs - 1;
    // Example: an interval of five ticks takes 4 off the blink count, and onTimer then counts the
    // fifth.
    if (slept > 0 && hasFocus())
        m_caretBlinkCount -= slept;
    onTimer();
}

void EditView::onTimer()
{
    if (!m_document)
        return;
    // The clock measures the wait from this tick, which wakeTimer reads back.
    m_tickClock.start();
    // 1. The fold hover holds for one tick.
    const int hoverBefore = m_foldHoverFirst;
    const int hoverLastBefore = m_foldHoverLast;
    // The hover is cleared on every tick and set again in step 5 while the mouse stays over a
    // range. The old ends are kept to notice a change.
    m_foldHoverFirst = -1;

    // 2. A drag held above or below the text scrolls a line per tick; held still inside it, nothing changes.
    if (m_dragging && !m_mapDragging) {
        const int y = m_mousePos.y();
        // The viewport's bottom row already counts as below the text.
        if (y < 0 || y >= viewport()->height() - 1) {
            const int pos = m_textCursor->position();
            const int first = firstVisibleViewLine();
            m_textCursor->movePosition(y < 0 ? MoveOp::Up : MoveOp::Down, true);
            makeCursorVisible();
            if (m_textCursor->position() != pos || firstVisibleViewLine() != first)
                updateView();
        }
    }

    // 3. Caret blink, only while the view has the keyboard focus.
    if (hasFocus() && --m_caretBlinkCount < 0) {
        m_caretOn = !m_caretOn;
        m_caretBlinkCount = CaretTicks;
        updateCaret();
    }

    // 4. Flying deleted characters: they fall, and go when they leave the sides or the bottom.
    if (!m_particles.empty()) {
        const int hscroll = horizontalScrollBar()->value();
        const int w = viewport()->width();
        const int h = viewport()->height();
        std::vector<DeletedChar> kept;
        kept.reserve(m_particles.size());
        for (DeletedChar dc : m_particles) {
            dc.x += dc.dx;
            dc.y += dc.dy;
            // Each tick a particle moves by its speed and its fall speed grows by 0.1, so it drops
            // in an arc. Particles leave only by the sides or the bottom.
            dc.dy += 0.1;
            if (dc.x - hscroll < 0 || dc.x - hscroll >= w || dc.y >= h)
                continue;
            kept.push_back(dc);
        }
        m_particles.swap(kept);
        updateView();
    }

    // 5. Fold hover over the fold-box column of the line-number area.
    m_hoverMoved = false;
    if (m_lineNumberMouseIn) {
        // Any change in mouse position, scroll, edit counter or text length keeps the timer at the
        // full rate through m_hoverMoved.
        const HoverInputs inputs{m_lineNumberMousePos, firstVisibleViewLine(), editCounter(), textLength()};
        m_hoverMoved = inputs != m_hoverInputs;
        m_hoverInputs = inputs;
        const int w = m_lineNumberArea->width();
        const int w8 = QFontMetrics(m_lineNumberArea->font()).horizontalAdvance(QLatin1Char('8'));
        const QPoint p = m_lineNumberMousePos;
        if (p.x() < w && p.x() >= w - w8 && p.y() >= 0 && p.y() < m_lineNumberArea->height()) {
            const int v = lineNumberAreaViewLine(p.y());
            // The same line under a still mouse gives the same range: the tick does not read the line again.
            FoldHoverCache &c = m_foldHoverCache;
            const int lines = m_viewLineMgr->isEmpty() ? -1 : m_viewLineMgr->size();
            // The cache is keyed by view line, edit counter, text length and view-line count. Only
            // a miss calls foldRange, and a folded line never gets a hover range.
            if (c.viewLine != v || c.editCounter != editCounter() || c.length != textLength() || c.viewLines != lines) {
                c.viewLine = v;
                c.editCounter = editCounter();
                c.length = textLength();
                c.viewLines = lines;
                c.partner = -1;
                c.found = !m_viewLineMgr->isFolded(v) && foldRange(v, c.partner) && c.partner >= 0;
            }
            if (c.found) {
                m_foldHoverFirst = v;
                m_foldHoverLast = c.partner;
            }
        }
    } else {
        m_hoverInputs = HoverInputs();
    }
    // Only a range that came, went or moved is drawn again.
    if (m_foldHoverFirst != hoverBefore || (m_foldHoverFirst >= 0 && m_foldHoverLast != hoverLastBefore))
        m_lineNumberArea->update();

    scheduleTimer();
}

void EditView::scheduleTimer()
{
    // A timer stopped by a focus-out stays stopped until a caret restart.
    if (!m_timer.isActive())
        return;
    const bool moving = (m_dragging && !m_mapDragging) || !m_particles.empty() || m_hoverMoved;
    int interval = TickMs;
    if (!moving) {
        // Nothing moves: without the focus nothing is left to do, with it only the caret's next toggle.
        if (!hasFocus()) {
            m_timer.stop();
            return;
        }
        // With no motion and focus, the timer sleeps until the caret's toggle. Example: a blink
        // count of 3 gives a 4-tick wait; timerFired takes 3 off, and onTimer's decrement to -1
        // toggles the caret.
        interval = (std::max(m_caretBlinkCount, 0) + 1) * TickMs;
    }
    m_timer.start(interval);
    m_tickClock.start();
}

// Brings a timer that is waiting long for the caret back to the full rate. An inactive timer, or
// one already at TickMs, is left as it is.
void EditView::wakeTimer()
{
    if (!m_timer.isActive() || m_timer.interval() == TickMs)
        return;
    // The caret keeps its rhythm: the ticks slept so far count.
    if (hasFocus())
        m_caretBlinkCount = std::max(0, m_caretBlinkCount - int(m_tickClock.elapsed() / TickMs));
    m_timer.start(TickMs);
    m_tickClock.start();
}
