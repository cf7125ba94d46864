// Fonts, line-number geometry, scroll bars, the width measure and hit testing, resizing, the wheel, focus, the
// input-method position and the deleted-character animation.
#include "EditView.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "Buffer.h"
#include "Document.h"
#include "LineFlag.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewLineMgr.h"

namespace {
// Start states are kept for this many continuation lines at most.
constexpr size_t MaxLineStates = 500000;
// A walk reads this far past its range (strings and whole words), so an edit can change the state this far back.
constexpr int ReadAhead = 512;
constexpr uint32_t LexicalFlags = InBlockComment | InScript | InPhp | InTag;
// Long walks leave a checkpoint about this often (in units).
constexpr int CheckpointStep = 4096;

bool reloadRequestActive = false;

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
}

// ---------------------------------------------------------------------------------------------------------------
// Fonts and line-number area

void EditView::updateFont()
{
    m_font = QFont(m_typeSettings->text(TypeSettings::Text::FontName), m_typeSettings->fontSize());
    m_font.setKerning(false);
    m_boldFont = m_font;
    m_boldFont.setWeight(QFont::Bold);
    // The measure may prefer hinted fonts whose widths add up; what is drawn must be what is measured.
    m_metrics.setFonts(m_font, m_boldFont, m_typeSettings->tabWidth());
    m_metricsTabWidth = m_typeSettings->tabWidth();
    m_font = m_metrics.font();
    m_boldFont = m_metrics.boldFont();
    setFont(m_font);
    m_fontPixelSize = std::max(1, QFontInfo(m_font).pixelSize());
    // The line height divides y everywhere; never let it reach 0.
    m_lineHeight = std::max(1, int(m_fontPixelSize * 1.2));
    if (m_lineNumberArea)
        m_lineNumberArea->setFont(m_font);
    invalidateLineStates();
    updateLineNumberAreaWidth();
}

void EditView::syncMetrics()
{
    // The settings dialog edits the shared record live; a changed TAB width takes effect at the next paint.
    if (m_typeSettings->tabWidth() != m_metricsTabWidth) {
        m_metrics.setFonts(m_font, m_boldFont, m_typeSettings->tabWidth());
        m_metricsTabWidth = m_typeSettings->tabWidth();
        invalidateLineStates();
    }
}

void EditView::updateLineNumberAreaWidth()
{
    const int w = QFontMetrics(m_font).horizontalAdvance(QLatin1Char('8'));
    if (m_lineNumberVisible) {
        m_lineNumberTextWidth = w * (m_lineNumberDigits + 1);
        m_lineNumberAreaWidth = w * (m_lineNumberDigits + 3);
    } else {
        m_lineNumberTextWidth = 0;
        m_lineNumberAreaWidth = w * 2;
    }
    // A large font must still leave room for the text: the column takes at most half of the view, and the numbers
    // lose their first digits instead.
    const int most = width() / 2;
    if (m_lineNumberAreaWidth > most) {
        m_lineNumberTextWidth = std::max(0, m_lineNumberTextWidth - (m_lineNumberAreaWidth - most));
        m_lineNumberAreaWidth = most;
    }
    setViewportMargins(m_lineNumberAreaWidth + 1, 0, 0, 0);
    placeLineNumberArea();
}

void EditView::placeLineNumberArea()
{
    if (m_lineNumberArea)
        m_lineNumberArea->setGeometry(2, 2, m_lineNumberAreaWidth, viewport()->height());
}

void EditView::setLineNumberVisible(bool on)
{
    if (on == m_lineNumberVisible)
        return;
    m_lineNumberVisible = on;
    updateLineNumberAreaWidth();
    updateView();
}

void EditView::updateScrollBar()
{
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, std::max(0, viewLineCount()));
    v->setPageStep(std::max(1, viewport()->height() / m_lineHeight));
    v->setSingleStep(1);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, m_horzScrollRange);
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(10);

    int n = 1;
    for (int64_t k = int64_t(lastViewLine()) + 1; k >= 10; k /= 10)
        ++n;
    if (n > m_lineNumberDigits) {
        m_lineNumberDigits = n;
        if (m_lineNumberVisible) {
            // Changing the margins resizes the viewport; never do that in the middle of its paint.
            if (m_inPaint)
                QMetaObject::invokeMethod(this, [this] { updateLineNumberAreaWidth(); }, Qt::QueuedConnection);
            else
                updateLineNumberAreaWidth();
        }
    }
}

void EditView::setHorzScrollRange(int range)
{
    m_horzScrollRange = std::max(0, range);
    horizontalScrollBar()->setRange(0, m_horzScrollRange);
}

// ---------------------------------------------------------------------------------------------------------------
// Start states of view lines

ViewLineWalker::Context EditView::walkerContext() const
{
    ViewLineWalker::Context c;
    c.settings = m_typeSettings;
    c.jsSettings = m_jsTypeSettings;
    c.phpSettings = m_phpTypeSettings;
    c.metrics = &m_metrics;
    return c;
}

bool EditView::keepEntitiesOn(int docLine) const
{
    return docLine == cursorLine() && typeName() == QLatin1String("HTML");
}

int EditView::docLineLimit(int pos) const
{
    const Buffer *b = buffer();
    return int(b->lineStartPosition(b->positionToLine(pos) + 1));
}

void EditView::invalidateLineStates()
{
    m_lineStates.clear();
    m_lineEndStates.clear();
    m_checkpoints.clear();
    m_scanMarks.clear();
    m_lexTasks.clear();
    m_knownLength = buffer() ? buffer()->size() : 0;
}

void EditView::onBufferChanged()
{
    // Where the edit began and how long it was follow from the last edit position and the change of length:
    // an insertion leaves the position after the inserted text.
    const Buffer *b = buffer();
    const int64_t length = b->size();
    int64_t editStart = b->m_lastEditPos;
    int64_t removed = 0;
    int64_t added = 0;
    if (length >= m_knownLength) {
        added = length - m_knownLength;
        editStart -= added;
    } else {
        removed = m_knownLength - length;
    }
    m_knownLength = length;
    forgetStatesAfter(editStart, removed, added);
    noteEditForFlags(editStart, added);
    if (sharesDocument())
        m_textCursor->followEdit(editStart, removed, added);
    reportCursorAfterEdit(editStart);
}

bool EditView::sharesDocument() const
{
    return m_textCursor && m_document && m_document->views().size() > 1;
}

void EditView::settleCursor(bool editedHere)
{
    if (!m_textCursor || !m_textCursor->settleFollowed(editedHere))
        return;
    // Moved with its text by another view's edit: what was worked out at the old place is of no use.
    m_paintedCursorPos = -1;
    m_curWordPos = -1;
    m_autoIndentPos = -1;
    checkAssocParen();
    updateView();
}

void EditView::reportCursorAfterEdit(int64_t editStart)
{
    // The cursor keeps its position when text before it changes, but its line, column and character may not:
    // the next paint reports it again.
    if (m_textCursor && editStart <= m_textCursor->position())
        m_paintedCursorPos = -1;
    // Nor may the word at it (an edit in another view, or just after the cursor).
    m_curWordPos = -1;
}

void EditView::onLinesReplaced(int first, int last)
{
    // One replacement of the whole lines stands for all the edits in them.
    const Buffer *b = buffer();
    const int64_t length = b->size();
    const int64_t start = b->lineStartPosition(first);
    const int64_t end = last + 1 < b->lineCount() ? b->lineStartPosition(last + 1) : length;
    const int64_t growth = length - m_knownLength;
    m_knownLength = length;
    forgetStatesAfter(start, end - growth - start, end - start);
    noteEditForFlags(start, end - start);
    if (sharesDocument()) {
        if (const SpliceList *edits = b->splicing())
            m_textCursor->followSplice(*edits);
        else
            m_textCursor->followEdit(start, end - growth - start, end - start);
    }
    reportCursorAfterEdit(start);
}

void EditView::forgetStatesAfter(int64_t editStart, int64_t removed, int64_t added)
{
    const int64_t length = buffer()->size();
    editStart = std::clamp<int64_t>(editStart, 0, length);
    // States before the edit stay right: a walk reads at most ReadAhead units past its range.
    const int key = int(std::max<int64_t>(0, editStart - ReadAhead));
    m_lineStates.erase(m_lineStates.lower_bound(key), m_lineStates.end());
    moveLexicalStates(int(editStart), int(removed), int(added));
    // An x mark is right while nothing before it changed.
    for (auto it = m_scanMarks.begin(); it != m_scanMarks.end();) {
        if (it->first.second > editStart)
            it = m_scanMarks.erase(it);
        else
            ++it;
    }
    m_lexTasks.clear();
    m_lexTimer.stop();
}

void EditView::rememberState(int pos, int docLine, const ViewLineState &state)
{
    if (m_lineStates.size() >= MaxLineStates)
        m_lineStates.clear();
    CachedState &c = m_lineStates[pos];
    c.state = state;
    c.docFlags = buffer()->lineFlags(docLine) & LexicalFlags;
    c.keep = keepEntitiesOn(docLine);
}

ViewLineState EditView::viewLineStartState(int viewLine)
{
    return stateAt(viewLineStart(viewLine));
}

ViewLineState EditView::stateAt(int pos)
{
    Buffer *b = buffer();
    const int d = b->positionToLine(pos);
    refreshLineFlags(d);
    const int ds = int(b->lineStartPosition(d));
    const uint32_t flags = b->lineFlags(d);
    const ViewLineState base = ViewLineState::fromLineFlags(flags, m_jsTypeSettings, m_phpTypeSettings);
    if (pos <= ds)
        return base;
    const bool keep = keepEntitiesOn(d);
    auto valid = [&](int p) {
        auto it = m_lineStates.find(p);
        return it != m_lineStates.end() && it->second.docFlags == (flags & LexicalFlags) && it->second.keep == keep;
    };
    if (valid(pos))
        return m_lineStates[pos].state;

    const int limit = docLineLimit(pos);
    const ViewLineWalker::Context ctx = walkerContext();
    // The view lines of d before pos, back to one whose start state is known.
    std::vector<int> starts;
    int v = m_viewLineMgr->positionToViewLine(pos);
    if (viewLineToDocLine(v) == d) {
        for (;;) {
            const int s = viewLineStart(v);
            if (s < ds || s > pos)
                break;
            starts.push_back(s);
            if (s == ds || valid(s) || m_viewLineMgr->isFirstViewLine(v) || v == 0)
                break;
            --v;
        }
    }
    if (starts.empty() || (starts.back() != ds && !valid(starts.back())))
        starts.push_back(ds);
    std::reverse(starts.begin(), starts.end());
    ViewLineState st = starts.front() == ds ? base : m_lineStates[starts.front()].state;
    starts.push_back(pos);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        if (starts[i + 1] <= starts[i])
            continue;
        ViewLineWalker w(ctx, b, starts[i], starts[i + 1], limit, st, keep);
        w.finish();
        st = w.state();
        rememberState(starts[i + 1], d, st);
    }
    return st;
}

// ---------------------------------------------------------------------------------------------------------------
// Measuring and hit testing

int EditView::xOfPosition(int lineStart, int pos, int stopX)
{
    if (pos <= lineStart)
        return 0;
    if (m_metrics.isUniform())
        return int(std::min<int64_t>(uniformX(lineStart, pos), TextMetrics::MaxX));
    Buffer *b = buffer();
    const int d = b->positionToLine(lineStart);
    const bool keep = keepEntitiesOn(d);
    const uint32_t flags = b->lineFlags(d) & LexicalFlags;
    const int limit = docLineLimit(lineStart);
    // A long walk starts again from the last checkpoint before pos that an earlier walk of this line left.
    const ViewLineWalker::Checkpoint *from = nullptr;
    auto it = m_checkpoints.upper_bound({lineStart, pos});
    if (it != m_checkpoints.begin()) {
        --it;
        if (it->first.first == lineStart && it->second.docFlags == flags && it->second.keep == keep)
            from = &it->second.cp;
    }
    std::optional<ViewLineWalker> walker;
    if (from)
        walker.emplace(walkerContext(), b, *from, pos, limit, keep);
    else
        walker.emplace(walkerContext(), b, lineStart, pos, limit, stateAt(lineStart), keep);
    ViewLineWalker &w = *walker;
    int next = (from ? from->pos : lineStart) + CheckpointStep;
    ViewLineWalker::Segment seg;
    while (w.next(seg)) {
        if (seg.x > stopX)
            return seg.x;
        if (seg.end() >= next) {
            StoredCheckpoint sc;
            if (w.checkpoint(sc.cp)) {
                sc.docFlags = flags;
                sc.keep = keep;
                next = sc.cp.pos + CheckpointStep;
                if (m_checkpoints.size() >= MaxLineStates)
                    m_checkpoints.clear();
                m_checkpoints[{lineStart, sc.cp.pos}] = std::move(sc);
            }
        }
    }
    return w.x();
}

int EditView::offsetOfX(int lineStart, int lineEnd, int x)
{
    if (x <= 0 || lineEnd <= lineStart)
        return 0;
    if (m_metrics.isUniform())
        return uniformOffset(lineStart, lineEnd, x);
    Buffer *b = buffer();
    const int d = b->positionToLine(lineStart);
    ViewLineWalker w(walkerContext(), b, lineStart, lineEnd, docLineLimit(lineStart), stateAt(lineStart),
                     keepEntitiesOn(d));
    ViewLineWalker::Segment seg;
    while (w.next(seg)) {
        if (seg.type == ViewLineWalker::Segment::NewLine)
            return seg.pos - lineStart;
        if (x < seg.x + seg.width)
            return seg.pos + w.offsetAt(seg, x) - lineStart;
    }
    return w.end() - lineStart;
}

int EditView::measureText(int start, int count, int limit, Buffer *buf)
{
    if (count <= 0)
        return 0;
    if (!buf || buf == buffer())
        return xOfPosition(start, start + count);
    // Another buffer: measured from the flags of its own line, entities in their source form.
    const int d = buf->positionToLine(start);
    const ViewLineState st = ViewLineState::fromLineFlags(buf->lineFlags(d), m_jsTypeSettings, m_phpTypeSettings);
    ViewLineWalker w(walkerContext(), buf, start, start + count, std::max(limit, start + count), st, true);
    ViewLineWalker::Segment seg;
    while (w.next(seg)) {
    }
    return w.x();
}

int64_t EditView::measureText(int start, int count, int limit)
{
    Q_UNUSED(limit);
    return count <= 0 ? 0 : xOfPosition(start, start + count);
}

int EditView::positionToX(int viewLine, int offset)
{
    const int s = viewLineStart(viewLine);
    return xOfPosition(s, s + offset);
}

int EditView::linePositionToX(int line, int offset)
{
    const int s = lineStartPosition(line);
    return xOfPosition(s, s + offset);
}

int EditView::xToPosition(int viewLine, int x)
{
    const int s = viewLineStart(viewLine);
    return offsetOfX(s, s + m_viewLineMgr->viewLineSize(viewLine), x);
}

int EditView::xToOffset(int start, int limit, int64_t x)
{
    const int n = offsetOfX(start, limit, int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)));
    // While a line is wrapped the next view line starts here: keep its start state for the next call.
    const int next = start + n;
    if (n > 0 && next < limit && m_viewLineMgr->lineBreak() && !isBreak(charAt(next))
        && m_lineStates.find(next) == m_lineStates.end()) {
        Buffer *b = buffer();
        const int d = b->positionToLine(start);
        ViewLineWalker w(walkerContext(), b, start, next, docLineLimit(start), stateAt(start), keepEntitiesOn(d));
        w.finish();
        rememberState(next, d, w.state());
    }
    return n;
}

int64_t EditView::textWidth(const QString &text)
{
    if (text.isEmpty())
        return 0;
    ViewLineWalker w(walkerContext(), QStringView(text), 0, int(text.size()), int(text.size()), ViewLineState(),
                     true);
    ViewLineWalker::Segment seg;
    while (w.next(seg)) {
    }
    return w.x();
}

void EditView::pointToViewLine(QPoint p, int &viewLine, int &offset)
{
    // Floor division, so that a point above the top is above the first visible line, and never before line 0.
    const int row = p.y() >= 0 ? p.y() / m_lineHeight : -((-p.y() + m_lineHeight - 1) / m_lineHeight);
    viewLine = std::clamp(firstVisibleViewLine() + row, 0, std::max(0, lastViewLine()));
    offset = xToPosition(viewLine, p.x());
}

int EditView::lineTextEnd(int line) const
{
    const int start = lineStartPosition(line);
    int p = lineStartPosition(line + 1);
    if (line + 1 > buffer()->lineCount())
        p = textLength();
    while (p > start && isBreak(charAt(p - 1)))
        --p;
    return p;
}

int EditView::columnToPosition(int viewLine, int column)
{
    const int d = viewLineToDocLine(viewLine);
    int pos = lineStartPosition(d);
    if (column <= 0)
        return pos;
    const int end = lineTextEnd(d);
    const int tab = m_typeSettings->tabWidth();
    int col = 0;
    while (pos < end && col < column) {
        if (charAt(pos) == u'\t') {
            const int next = (col / tab + 1) * tab;
            if (column < next)
                return pos;
            col = next;
        } else {
            ++col;
        }
        ++pos;
    }
    return pos;
}

// ---------------------------------------------------------------------------------------------------------------
// Toolkit handlers

bool EditView::hintHolds(const KeptHint &hint) const
{
    return hint.size.isValid() && hint.style == style() && hint.frame == frameWidth()
        && hint.policies == (int(verticalScrollBarPolicy()) << 4 | int(horizontalScrollBarPolicy()))
        && hint.font == font();
}

EditView::KeptHint EditView::hintOf(const QSize &size) const
{
    return {size, font(), style(), int(verticalScrollBarPolicy()) << 4 | int(horizontalScrollBarPolicy()),
            frameWidth()};
}

QSize EditView::sizeHint() const
{
    if (!hintHolds(m_sizeHint))
        m_sizeHint = hintOf(QScrollArea::sizeHint());
    return m_sizeHint.size;
}

QSize EditView::minimumSizeHint() const
{
    if (!hintHolds(m_minimumSizeHint))
        m_minimumSizeHint = hintOf(QScrollArea::minimumSizeHint());
    return m_minimumSizeHint.size;
}

void EditView::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    // The column's bound follows the view's width.
    if (e->size().width() != e->oldSize().width())
        updateLineNumberAreaWidth();
    else
        placeLineNumberArea();
    if (m_viewLineMgr->lineBreak()) {
        const int top = viewLineToDocLine(firstVisibleViewLine());
        const int pos = cursorPosition();
        m_viewLineMgr->resetLayout();
        invalidateLineStates();
        // Folds survive a reset, so the top line is looked up rather than taken as a view-line number.
        setScrollValue(docLineToViewLine(top));
        m_textCursor->setPosition(pos, true);
        m_textCursor->updateViewLine();
        updateScrollBar();
        updateView();
    }
}

void EditView::wheelEvent(QWheelEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & (Qt::ShiftModifier | Qt::AltModifier))) {
        const int delta = e->angleDelta().y();
        // Touchpads send events without a delta; they change nothing.
        if (delta == 0) {
            e->accept();
            return;
        }
        const int size = std::max(1, m_typeSettings->number(TypeSettings::Number::FontSize) + (delta > 0 ? 1 : -1));
        m_typeSettings->setNumber(TypeSettings::Number::FontSize, size);
        updateFont();
        updateScrollBar();
        updateView();
        emit showMessage(tr("fontSize = %1").arg(size), 5000);
        e->accept();
        return;
    }
    QScrollArea::wheelEvent(e);
}

void EditView::focusInEvent(QFocusEvent *e)
{
    QScrollArea::focusInEvent(e);
    restartCaret();
    updateView();
    if (!m_document || reloadRequestActive)
        return;
    // Any change counts: a file put back with an older time is another text too. A version the user
    // already declined is not asked about again.
    if (m_document->unseenChangeOnDisk() || m_document->unseenGoneFromDisk()) {
        // The main window's question moves the focus; those focus changes must not ask again.
        reloadRequestActive = true;
        emit reloadRequest(this);
        reloadRequestActive = false;
    }
}

void EditView::focusOutEvent(QFocusEvent *e)
{
    QScrollArea::focusOutEvent(e);
    // The popup never has the keyboard itself: when the view loses it (a click elsewhere, another window), the
    // popup goes, as it went when its own list lost the focus.
    closeAutoCompletion();
    m_timer.stop();
    m_paintedCursorPos = -1;
    m_caretOn = true;
    updateView();
}

void EditView::restartCaret()
{
    m_caretOn = true;
    m_caretBlinkCount = CaretTicks;
    m_timer.start(TickMs);
    m_tickClock.start();
}

QVariant EditView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query != Qt::ImCursorRectangle)
        return QScrollArea::inputMethodQuery(query);
    EditView *self = const_cast<EditView *>(this);
    const int hscroll = horizontalScrollBar()->value();
    int x = 0;
    int y = 0;
    if (isBoxSelectionMode()) {
        x = int(m_textCursor->boxLeftX()) - hscroll;
        y = m_lineHeight * (m_textCursor->boxTopViewLine() - firstVisibleViewLine());
    } else {
        const int p = m_preeditInserted ? m_preeditPos : cursorPosition();
        const int vl = viewLineOfCursor();
        x = self->positionToX(vl, p - viewLineStart(vl)) - hscroll;
        y = m_lineHeight * (vl - firstVisibleViewLine());
    }
    return QRect(QPoint(x + m_lineNumberAreaWidth, y), QPoint(x + m_lineNumberAreaWidth + 1, y + m_lineHeight + 3));
}

int EditView::viewportWidth() const
{
    return viewport()->width();
}

int EditView::linesPerScreen() const
{
    return viewport()->height() / m_lineHeight;
}

// ---------------------------------------------------------------------------------------------------------------
// Deleted-character animation

void EditView::addDeletedChar(char16_t c, double x, double y)
{
    // Any of 65536 directions of the full circle, at 2 pixels per tick.
    const double angle = QRandomGenerator::global()->bounded(65536) * 2.0 * M_PI / 65536.0;
    DeletedChar dc;
    dc.ch = c;
    dc.x = x;
    dc.y = y;
    dc.dx = 2 * std::cos(angle);
    dc.dy = 2 * std::sin(angle);
    m_particles.push_back(dc);
    // They fly on every tick.
    wakeTimer();
}

void EditView::spawnDeletedChars()
{
    if (!m_deletedCharAnimation || !hasSelection())
        return;
    if (isBoxSelectionMode()) {
        spawnDeletedBoxChars();
        return;
    }
    const int first = m_textCursor->selectionBegin();
    const int last = std::min(m_textCursor->selectionEnd(), textLength());
    Buffer *b = buffer();
    const int height = viewport()->height();
    for (int v = m_viewLineMgr->positionToViewLine(first); v <= lastViewLine(); ++v) {
        const int y = viewLineToY(v);
        if (y >= height)
            break;
        const int s = viewLineStart(v);
        if (s >= last)
            break;
        if (y < 0)
            continue;
        const int e = s + m_viewLineMgr->viewLineSize(v);
        const int d = b->positionToLine(s);
        ViewLineWalker w(walkerContext(), b, s, e, docLineLimit(s), stateAt(s), keepEntitiesOn(d));
        ViewLineWalker::Segment seg;
        while (w.next(seg) && seg.pos < last) {
            for (int p = std::max(seg.pos, first); p < std::min(seg.end(), last); ++p) {
                const char16_t c = b->charAt(p);
                if (isBreak(c))
                    continue;
                addDeletedChar(c, w.xAt(seg, p - seg.pos), y);
            }
        }
    }
}

void EditView::spawnDeletedBoxChars()
{
    if (!m_deletedCharAnimation)
        return;
    Buffer *b = buffer();
    const int bottom = std::min(m_textCursor->boxBottomViewLine(), lastViewLine());
    for (int v = m_textCursor->boxTopViewLine(); v <= bottom; ++v) {
        int from = 0;
        int to = 0;
        m_textCursor->boxRowRange(v, from, to);
        const int s = viewLineStart(v);
        for (int p = from; p < to; ++p) {
            const char16_t c = b->charAt(p);
            if (c == u'\t' || c == u' ' || isBreak(c))
                continue;
            addDeletedChar(c, positionToX(v, p - s), viewLineToY(v));
        }
    }
}
