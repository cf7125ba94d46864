// Preparing the buffer for commands that edit many places at once (line shifts, comments, joins, box pastes).
#include "Buffer.h"

#include "UndoMgr.h"

bool Buffer::reserveEdits(int edits)
{
    return m_undoMgr->reserve(edits);
}
