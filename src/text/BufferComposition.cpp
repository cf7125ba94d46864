// The text an input method is composing: put into the text for layout and painting, kept out of undo.
#include "Buffer.h"

#include <algorithm>

#include "UndoMgr.h"

bool Buffer::insertComposition(int pos, const QString &text)
{
    removeComposition();
    pos = static_cast<int>(std::clamp<int64_t>(pos, 0, m_text.length()));
    if (text.isEmpty() || !basicInsertText(pos, text))
        return false;
    m_compositionPos = pos;
    m_compositionLength = static_cast<int>(text.size());
    // Whatever is cached by the counter (pairs, words, the outline) must look again.
    ++m_editCounter;
    return true;
}

bool Buffer::removeComposition()
{
    if (m_compositionLength == 0)
        return false;
    const int pos = m_compositionPos;
    const int n = m_compositionLength;
    m_compositionLength = 0;
    basicDeleteText(pos, n);
    ++m_editCounter;
    return true;
}

void Buffer::adoptComposition()
{
    if (m_compositionLength == 0)
        return;
    // An edit placed with the composition in the text: from here on it is text the user typed.
    const int pos = m_compositionPos;
    const int n = m_compositionLength;
    m_compositionLength = 0;
    m_undoMgr->recordInsert(pos, n, positionToLine(pos));
    ++m_editCounter;
    m_modified = true;
}
