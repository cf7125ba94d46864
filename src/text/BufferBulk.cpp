// Preparing the buffer for commands that edit many places at once (line shifts, comments, joins, box pastes).
#include "Buffer.h"

#include "UndoMgr.h"

bool Buffer::reserveEdits(int edits, int64_t removed)
{
    // A deletion keeps its units and a word of line states for every eight lines it touches.
    return m_undoMgr->reserve(edits, removed > 0 ? removed + edits : 0);
}
