#include "EditBatch.h"

#include <algorithm>
#include <climits>

#include "Buffer.h"

EditBatch::EditBatch(Buffer &buffer, int64_t records, int64_t growth, int64_t from, int64_t removed)
    : m_buffer(buffer)
{
    // Without the room taken here every edit still works; it only costs more.
    if (growth > 0)
        m_buffer.reserveGrowth(from, growth);
    if (records > 0)
        m_buffer.reserveEdits(static_cast<int>(std::min<int64_t>(records, INT_MAX)), removed);
    m_buffer.openUndoBlock();
}

EditBatch::~EditBatch()
{
    m_buffer.closeUndoBlock();
    // Typing right after the command starts a step of its own.
    m_buffer.closeLastInsertRecord();
}

bool EditBatch::replace(int pos, int n, const char16_t *text, int m)
{
    m_buffer.trimReplacement(pos, n, text, m);
    if (n == 0 && m == 0)
        return true;
    // Plain insertions and deletions also keep the list of edited positions.
    bool ok;
    if (n == 0)
        ok = m_buffer.insertText(pos, text, m);
    else if (m == 0)
        ok = m_buffer.deleteText(pos, n);
    else
        ok = m_buffer.replaceText(pos, n, text, m);
    // A replacement that could not insert has still removed its old text.
    m_changed = m_changed || ok || (n > 0 && m > 0);
    return ok;
}
