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
}

bool EditBatch::replace(int pos, int n, const char16_t *text, int m)
{
    const int64_t size = m_buffer.size();
    pos = static_cast<int>(std::clamp<int64_t>(pos, 0, size));
    n = static_cast<int>(std::clamp<int64_t>(n, 0, size - pos));
    m = std::max(m, 0);
    // What the old and the new text share at their two ends stays as it is.
    int head = 0;
    while (head < n && head < m && m_buffer.charAt(pos + head) == text[head])
        ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && m_buffer.charAt(pos + n - 1 - tail) == text[m - 1 - tail])
        ++tail;
    pos += head;
    n -= head + tail;
    m -= head + tail;
    if (n == 0 && m == 0)
        return true;
    // Plain insertions and deletions also keep the list of edited positions.
    bool ok;
    if (n == 0)
        ok = m_buffer.insertText(pos, text + head, m);
    else if (m == 0)
        ok = m_buffer.deleteText(pos, n);
    else
        ok = m_buffer.replaceText(pos, n, text + head, m);
    // A replacement that could not insert has still removed its old text.
    m_changed = m_changed || ok || (n > 0 && m > 0);
    return ok;
}
