// The highlighted pair at the cursor and the commands that jump or select to a partner.
#include "EditView.h"

#include "Buffer.h"
#include "PairFinder.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewLineMgr.h"

namespace {
// The view line of the document line that holds pos; -1 for a missing side, which must never be drawn or folded.
int viewLineOfPosition(const EditView &v, int pos)
{
    return pos < 0 ? -1 : v.docLineToViewLine(v.positionToLine(pos));
}
}

void EditView::computeParenPair(int viewLine, int pos)
{
    if (!m_document)
        return;
    const ParenPair pair = findParenPair(m_typeSettings, *buffer(), pos, typeName() == QLatin1String("HTML"),
                                         PairHighlightReach);
    if (pair.isEmpty())
        return;
    m_matchPos = pair.matchPos;
    m_parenPos = pair.parenPos;
    m_matchViewLine = pair.matchPos == pos ? viewLine : viewLineOfPosition(*this, pair.matchPos);
    m_parenViewLine = pair.parenPos == pos ? viewLine : viewLineOfPosition(*this, pair.parenPos);
    m_unmatchedParen = pair.unmatched;
}

void EditView::setPairByMotion()
{
    TextCursor c = *m_textCursor;
    c.movePosition(MoveOp::MatchingPair);
    if (c.position() == m_textCursor->position()) {
        clearMatchedPair();
        return;
    }
    m_matchPos = m_textCursor->position();
    m_matchViewLine = m_textCursor->viewLine();
    m_parenPos = c.position();
    m_parenViewLine = viewLineOfPosition(*this, m_parenPos);
    m_unmatchedParen = false;
}

void EditView::jumpToAssocParen()
{
    m_textCursor->movePosition(MoveOp::MatchingPair);
    checkAssocParen();
    makeCursorVisible();
    restartCaret();
    updateView();
}

void EditView::selectToAssocParen()
{
    m_textCursor->movePosition(MoveOp::MatchingPair, true);
    makeCursorVisible();
    restartCaret();
    updateView();
}
