// Keeping the cursor on the screen; jumps to lines, marks, edited places and tags; page and screen moves.
#include "EditView.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <algorithm>

#include "Buffer.h"
#include "Document.h"
#include "TextSearch.h"
#include "ViewHost.h"

#include "TextCursor.h"
#include "ViewLineMgr.h"

void EditView::makeCursorVisible(bool toQuarter)
{
    if (!m_document)
        return;
    int d = m_textCursor->viewLine();
    // A cursor inside a fold opens it.
    if (viewLineToDocLine(d) != positionToLine(cursorPosition())) {
        expandViewLine(d);
        m_textCursor->updateViewLine();
        d = m_textCursor->viewLine();
    }
    if (cursorPosition() > textLength())
        m_textCursor->movePosition(MoveOp::EndOfDocument);
    const int visible = std::max(1, viewport()->height() / m_lineHeight);
    if (m_viewLineMgr->lineBreak()) {
        // A screen of rows above the cursor is laid out before the scroll is worked out: a row that a paint laid
        // out later would push the cursor down, off the screen.
        layOutAround(cursorPosition(), visible, 0);
        d = m_textCursor->viewLine();
    }
    updateScrollBar();
    const int first = scrollValue();
    if (d < first || d >= first + visible) {
        if (visible >= lastViewLine()) {
            setScrollValue(0);
            return;
        }
        if (toQuarter)
            setScrollValue(d - visible / 4);
        else if (d < first)
            setScrollValue(d);
        else if (d - (first + visible - 1) > 5)
            setScrollValue(d - visible / 4);
        else
            setScrollValue(d - visible + 1);
    }
    // x on the view line that holds the cursor now, laid out: layouts since the cursor last looked may have
    // added view lines before it, and x on a part not laid out yet would be the width of all of it.
    int xl = m_viewLineMgr->positionToViewLine(cursorPosition());
    if (!m_viewLineMgr->isEmpty() && !m_viewLineMgr->entry(xl).isLaidOut()) {
        m_textCursor->updateViewLine();
        xl = m_viewLineMgr->positionToViewLine(cursorPosition());
    }
    const int x = positionToX(xl, cursorPosition() - viewLineStart(xl));
    const int h = horizontalScrollBar()->value();
    const int w = viewport()->width();
    // A line may be wider than the range: it grows until the cursor can be shown.
    if (x - w + 60 > m_horzScrollRange)
        setHorzScrollRange(x - w + 60);
    if (x < h)
        horizontalScrollBar()->setValue(x <= 60 ? 0 : x - 60);
    else if (x >= h + w - 30)
        horizontalScrollBar()->setValue(x - w + 60);
}

int EditView::layOutAround(int pos, int above, int below)
{
    ViewLineMgr *m = m_viewLineMgr;
    if (!m->lineBreak())
        return m->positionToViewLine(pos);
    const int topPos = viewLineStart(firstVisibleViewLine());
    const int before = m->size();
    const int v = m->layOutBefore(pos, above);
    for (int i = v; i <= v + below && i < m->size(); ++i)
        m->ensureLaidOut(i);
    if (m->size() != before) {
        updateScrollBar();
        setScrollValue(m->positionToViewLine(topPos));
        m_textCursor->updateViewLine();
    }
    return v;
}

int EditView::visibleLines() const
{
    return std::max(1, viewport()->height() / m_lineHeight);
}

int EditView::pageLines() const
{
    return std::max(1, height() / m_lineHeight);
}

// ---------------------------------------------------------------------------------------------------------------
// Positions and lines

void EditView::setCursorPosition(int pos, bool keepAnchor)
{
    if (!m_document)
        return;
    m_textCursor->setPosition(std::clamp(pos, 0, textLength()), keepAnchor);
    makeCursorVisible(false);
    checkAssocParen();
    updateView();
}

void EditView::setSelection(int from, int to)
{
    if (!m_document)
        return;
    if (isBoxSelectionMode()) {
        m_textCursor->setBoxSelectionMode(false);
        emit boxSelectionModeChanged(false);
    }
    updateView();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(std::clamp(from, 0, textLength()));
    m_textCursor->setPosition(std::clamp(to, 0, textLength()), true);
}

void EditView::jumpToLine(int line, bool firstNonBlank)
{
    if (!m_document)
        return;
    line = std::clamp(line, 0, buffer()->lastLine());
    int v = docLineToViewLine(line);
    // A line folded away opens.
    if (viewLineToDocLine(v) != line) {
        expandViewLine(v);
        v = docLineToViewLine(line);
    }
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setViewLinePosition(v, lineStartPosition(line));
    // Up and Down go on from the line's start (x 0 on every view line), not from the column before the jump.
    m_textCursor->setX(0);
    if (firstNonBlank)
        m_textCursor->movePosition(MoveOp::FirstNonBlank);
    scrollCurQuarterOfScreen();
    makeCursorVisible(false);
    checkAssocParen();
    restartCaret();
    updateView();
}

void EditView::jumpToLastModifiedPos()
{
    if (!m_document)
        return;
    m_textCursor->setPosition(int(std::clamp<int64_t>(buffer()->m_lastEditPos, 0, textLength())));
    makeCursorVisible(true);
    checkAssocParen();
    restartCaret();
    updateView();
}

namespace {
// The cursor at an edited position; a position an edit swallowed reads negative and is passed over.
void goToEdited(EditView &v, int pos)
{
    if (pos < 0)
        return;
    v.textCursor()->setPosition(std::min(pos, v.textLength()));
    v.makeCursorVisible(false);
    v.checkAssocParen();
    v.restartCaret();
    v.updateView();
}
}

void EditView::jumpToPrevEditedPos()
{
    if (m_document)
        goToEdited(*this, buffer()->prevEditedPos());
}

void EditView::jumpToNextEditedPos()
{
    if (m_document)
        goToEdited(*this, buffer()->nextEditedPos());
}

namespace {
void lineMotion(EditView &v, MoveOp op, bool toQuarter)
{
    if (!v.document())
        return;
    v.textCursor()->movePosition(op);
    v.makeCursorVisible(toQuarter);
    v.checkAssocParen();
    v.restartCaret();
    v.updateView();
}
}

void EditView::jumpToPrevBlankLine()
{
    lineMotion(*this, MoveOp::PrevEmptyLine, false);
}

void EditView::jumpToNextBlankLine()
{
    lineMotion(*this, MoveOp::NextEmptyLine, false);
}

void EditView::jumpToPrevHeadingLine()
{
    lineMotion(*this, MoveOp::PrevBlock, true);
}

void EditView::jumpToNextHeadingLine()
{
    lineMotion(*this, MoveOp::NextBlock, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Screen moves

namespace {
// The scroll value moves by delta, then the cursor goes delta view lines up or down to the first non-blank there.
void screenMove(EditView &v, int delta, bool keepAnchor)
{
    // The rows the screen and the cursor pass and the screen they end on are laid out first: a row that a paint
    // laid out later would move the cursor off the screen.
    const int up = std::max(-delta, 0);
    const int down = std::max(delta, 0);
    v.layOutAround(v.viewLineStart(v.firstVisibleViewLine()), up, down + v.visibleLines());
    v.layOutAround(v.cursorPosition(), up, down);
    int target = v.textCursor()->viewLine() + delta;
    v.verticalScrollBar()->setValue(v.verticalScrollBar()->value() + delta);
    // A text without a final break has no view line after its last one.
    target = std::clamp(target, 0, v.lastViewLine());
    v.textCursor()->setViewLinePosition(target, v.viewLineStart(target), keepAnchor);
    v.textCursor()->movePosition(MoveOp::FirstNonBlank, keepAnchor);
    v.checkAssocParen();
    v.updateView();
}
}

void EditView::exposeTopOfScreen()
{
    if (m_document)
        screenMove(*this, -1, false);
}

void EditView::exposeBottomOfScreen()
{
    if (m_document)
        screenMove(*this, 1, false);
}

void EditView::scrollUpHalfPage()
{
    if (m_document)
        screenMove(*this, -(pageLines() / 2), false);
}

void EditView::scrollDownHalfPage()
{
    if (m_document)
        screenMove(*this, pageLines() / 2, false);
}

void EditView::scrollUpPage(bool keepAnchor)
{
    if (m_document)
        screenMove(*this, -pageLines(), keepAnchor);
}

void EditView::scrollDownPage(bool keepAnchor)
{
    if (m_document)
        screenMove(*this, pageLines(), keepAnchor);
}

namespace {
void toScreenLine(EditView &v, int viewLine, bool firstNonBlank)
{
    viewLine = std::clamp(viewLine, 0, v.lastViewLine());
    v.textCursor()->setSelectionMode(SelectionMode::Plain);
    v.textCursor()->setViewLinePosition(viewLine, v.viewLineStart(viewLine));
    v.textCursor()->setX(0);
    if (firstNonBlank)
        v.textCursor()->movePosition(MoveOp::FirstNonBlank);
    v.makeCursorVisible(false);
    v.checkAssocParen();
    v.restartCaret();
    v.updateView();
}
}

void EditView::jumpToTopOfScreen(bool firstNonBlank, int n)
{
    if (m_document)
        toScreenLine(*this, firstVisibleViewLine() + n - 1, firstNonBlank);
}

void EditView::jumpToMiddleOfScreen(bool firstNonBlank)
{
    if (m_document)
        toScreenLine(*this, firstVisibleViewLine() + visibleLines() / 2, firstNonBlank);
}

void EditView::jumpToBottomOfScreen(bool firstNonBlank, int n)
{
    if (m_document)
        toScreenLine(*this, firstVisibleViewLine() + visibleLines() - n, firstNonBlank);
}

void EditView::cycleTopCenterBottomOfScreen()
{
    if (!m_document)
        return;
    const int top = firstVisibleViewLine();
    const int middle = top + visibleLines() / 2;
    const int c = m_textCursor->viewLine();
    const int target = c == top ? middle : c == middle ? top + visibleLines() - 1 : top;
    toScreenLine(*this, target, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Marks

bool EditView::jumpToPrevMark(bool fromEnd)
{
    if (!m_document)
        return false;
    std::vector<Mark> marks;
    buffer()->getMarks(marks);
    const int64_t ref = fromEnd ? int64_t(textLength()) + 1 : cursorPosition();
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        if (it->pos < ref) {
            m_textCursor->setPosition(int(it->pos));
            makeCursorVisible(false);
            checkAssocParen();
            updateView();
            return true;
        }
    }
    return false;
}

bool EditView::jumpToNextMark(bool fromStart)
{
    if (!m_document)
        return false;
    std::vector<Mark> marks;
    buffer()->getMarks(marks);
    const int64_t ref = fromStart ? -1 : cursorPosition();
    for (const Mark &m : marks) {
        if (m.pos > ref) {
            m_textCursor->setPosition(int(m.pos));
            makeCursorVisible(true);
            checkAssocParen();
            updateView();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Tags and definitions

namespace {
void toTag(EditView &v, int64_t pos)
{
    if (pos < 0)
        return;
    // The "<" is no find string: its hits are not highlighted, and the next search uses the find box again.
    if (ViewHost *host = v.mainWindow(); host && host->textSearch())
        host->textSearch()->clear();
    v.textCursor()->setSelectionMode(SelectionMode::Plain);
    v.textCursor()->setPosition(int(pos));
    v.makeCursorVisible(false);
    v.checkAssocParen();
    v.restartCaret();
    v.updateView();
}
}

void EditView::jumpToPrevTag()
{
    if (m_document)
        toTag(*this, buffer()->lastIndexOf(u"<", cursorPosition()));
}

void EditView::jumpToNextTag()
{
    if (m_document)
        toTag(*this, buffer()->indexOf(u"<", 1, int64_t(cursorPosition()) + 1));
}

void EditView::jumpToTagPattern(const QString &pattern, const QString &name)
{
    qDebug() << "jumpToTagPattern" << pattern;
    if (!m_document || lineCount() == 0)
        return;
    Buffer *b = buffer();
    const int last = b->lastLine();
    for (int line = 0; line <= last; ++line) {
        const int start = lineStartPosition(line);
        if (!b->isMatchedString(start, pattern))
            continue;
        jumpToLine(line, false);
        const int at = lineText(line).indexOf(name);
        if (!name.isEmpty() && at >= 0) {
            m_textCursor->setPosition(start + at);
            checkAssocParen();
        }
        updateView();
        return;
    }
}

void EditView::jumpToDefinition()
{
    if (!m_document)
        return;
    TextCursor c = *m_textCursor;
    c.movePosition(MoveOp::StartOfWord);
    c.movePosition(MoveOp::RunEnd, true);
    const QString word = c.selectedText();
    if (word.isEmpty())
        return;
    const QChar first = word.at(0);
    if (first.unicode() >= 0x100 || !(first.isLetter() || first == QLatin1Char('_')))
        return;
    QString dir = QDir::currentPath();
    if (!fullPath().isEmpty())
        dir = QFileInfo(fullPath()).absolutePath();
    if (m_mainWindow)
        m_mainWindow->tagJumpCommand(word, dir);
}

// ---------------------------------------------------------------------------------------------------------------
// View switches

void EditView::setLineBreakWinWidth(bool on)
{
    if (!m_document)
        return;
    const int pos = cursorPosition();
    m_viewLineMgr->setLineBreak(on);
    invalidateLineStates();
    // Wrapped rows fit the window; an offset kept from before would hide the start of every one of them.
    if (on)
        horizontalScrollBar()->setValue(0);
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(pos);
    makeCursorVisible(false);
    updateScrollBar();
    updateView();
}

void EditView::expand()
{
    if (!m_document)
        return;
    m_textCursor->clearSelection();
    expandViewLine(m_textCursor->viewLine());
    m_textCursor->updateViewLine();
    checkAssocParen();
    updateScrollBar();
    updateView();
}

void EditView::adjustHorzScrollBar()
{
    if (!m_document)
        return;
    Buffer *b = buffer();
    int widest = 40960;
    const int lines = b->lineCount();
    for (int line = 0; line < lines; ++line) {
        const int start = lineStartPosition(line);
        const int size = int(b->lineSize(line));
        widest = std::max(widest, measureText(start, size, start + size, b));
    }
    setHorzScrollRange(widest);
    updateScrollBar();
    makeCursorVisible(false);
    updateView();
}
