// Keeping the cursor on the screen, and the page moves of PageUp and PageDown.
#include "EditView.h"

#include <QScrollBar>
#include <algorithm>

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
        bool laidOut = false;
        for (int v = std::max(d - visible, 0); v <= d; ++v)
            laidOut = m_viewLineMgr->ensureLaidOut(v) || laidOut;
        if (laidOut) {
            m_textCursor->updateViewLine();
            d = m_textCursor->viewLine();
        }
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

void EditView::scrollUpPage(bool keepAnchor)
{
    const int page = std::max(1, height() / m_lineHeight);
    setScrollValue(scrollValue() - page);
    const int v = std::max(m_textCursor->viewLine() - page, 0);
    m_textCursor->setViewLinePosition(v, viewLineStart(v), keepAnchor);
    m_textCursor->movePosition(MoveOp::FirstNonBlank, keepAnchor);
    updateView();
}

void EditView::scrollDownPage(bool keepAnchor)
{
    const int page = std::max(1, height() / m_lineHeight);
    setScrollValue(scrollValue() + page);
    const int v = std::min(m_textCursor->viewLine() + page, lastViewLine());
    m_textCursor->setViewLinePosition(v, viewLineStart(v), keepAnchor);
    m_textCursor->movePosition(MoveOp::FirstNonBlank, keepAnchor);
    updateView();
}
