// Folding and the commands that scroll the screen around the cursor line without moving the cursor.
#include "EditView.h"

#include <QScrollBar>
#include <algorithm>

#include "TextCursor.h"
#include "ViewLineMgr.h"

void EditView::expandViewLine(int viewLine)
{
    if (viewLine < 0)
        return;
    const int before = m_viewLineMgr->size();
    m_viewLineMgr->expand(viewLine);
    const int diff = m_viewLineMgr->size() - before;
    if (diff != 0) {
        // Only the pair ends below the opened fold move; the fold's own line stays where it is.
        int last = viewLine;
        while (last + 1 < m_viewLineMgr->size() && !m_viewLineMgr->isFirstViewLine(last + 1))
            ++last;
        if (m_matchViewLine > last)
            m_matchViewLine += diff;
        if (m_parenViewLine > last)
            m_parenViewLine += diff;
        m_textCursor->updateViewLine();
    }
    updateScrollBar();
    updateView();
}

void EditView::collapseViewLines(int first, int last)
{
    // The map's last entry is where the text ends (the empty line after a final break): it stays in sight, so
    // that a fold reaching the end still has its end of file below it.
    last = std::min(last, viewLineCount() - 1);
    if (first < 0 || last <= first)
        return;
    const int before = m_viewLineMgr->isEmpty() ? viewLineCount() + 1 : m_viewLineMgr->size();
    m_viewLineMgr->collapse(first, last);
    const int removed = before - m_viewLineMgr->size();
    if (removed > 0) {
        // Lines after the fold move up by what was hidden; a pair end inside the fold now sits on its header.
        for (int *vl : {&m_matchViewLine, &m_parenViewLine}) {
            if (*vl > last)
                *vl -= removed;
            else if (*vl > last - removed)
                *vl = first;
        }
        m_textCursor->updateViewLine();
    }
    updateScrollBar();
    updateView();
}

void EditView::collapse()
{
    if (m_textCursor->hasSelection()) {
        const int top = m_textCursor->firstSelectedViewLine();
        const int bottom = m_textCursor->lastSelectedViewLine();
        m_textCursor->setPosition(m_textCursor->selectionBegin(), false);
        m_textCursor->clearSelection();
        collapseViewLines(top, bottom);
        return;
    }
    const int v = m_textCursor->viewLine();
    // A fold needs both ends of the pair.
    if (m_matchPos < 0 || m_parenPos < 0 || m_matchViewLine < 0 || m_parenViewLine < 0)
        return;
    if (v != m_matchViewLine && v != m_parenViewLine)
        return;
    const int lo = std::min(m_matchViewLine, m_parenViewLine);
    const int hi = std::max(m_matchViewLine, m_parenViewLine);
    clearMatchedPair();
    // Nothing lies between brackets on one line or on adjacent lines: no line is hidden, the rest still holds.
    collapseViewLines(lo, hi - 1);
    m_textCursor->setPosition(lineStartPosition(viewLineToDocLine(lo)), false);
    updateView();
}

void EditView::collapseAll()
{
    m_textCursor->clearSelection();
    updateScrollBar();
    updateView();
}

void EditView::scrollCurBottomOfScreen()
{
    const int n = height() / m_lineHeight;
    setScrollValue(std::max(0, m_textCursor->viewLine() - n + 2));
    updateView();
}

void EditView::scrollCurCenterOfScreen()
{
    const int n = height() / m_lineHeight;
    setScrollValue(std::max(0, m_textCursor->viewLine() - n / 2));
    updateView();
}

void EditView::scrollCurQuarterOfScreen()
{
    const int n = height() / m_lineHeight;
    setScrollValue(std::max(0, m_textCursor->viewLine() - n / 4));
    updateView();
}

void EditView::scrollCurTopOfScreen()
{
    const int line = m_textCursor->viewLine();
    const int n = height() / m_lineHeight;
    const int value = scrollValue();
    if (value == line)
        scrollCurCenterOfScreen();
    else if (value == std::max(0, line - n / 2))
        scrollCurBottomOfScreen();
    else {
        setScrollValue(line);
        updateView();
    }
}

void EditView::scrollUpLine()
{
    if (scrollValue() > 0)
        setScrollValue(scrollValue() - 1);
    updateView();
}

void EditView::scrollDownLine()
{
    setScrollValue(scrollValue() + 1);
    updateView();
}
