/*
 * Holds at most one mark per letter, sorted by position, and moves or drops them as text is
 * inserted, deleted or spliced. Because the list stays sorted, the edit handlers skip or walk it
 * once rather than searching.
 */
#include "MarkMgr.h"

#include "SpliceList.h"

int MarkMgr::indexOfName(char name) const
{
    for (int64_t i = 0; i < m_marks.size(); ++i) {
        if (m_marks[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool MarkMgr::setMark(int64_t pos, char name)
{
    if (name != 0) {
        if (name < 'a' || name > 'z')
            return false;
    } else {
        // Name 0 takes the lowest letter not yet used.
        for (char c = 'a'; c <= 'z'; ++c) {
            if (indexOfName(c) < 0) {
                name = c;
                break;
            }
        }
        if (name == 0)
            return false;
    }
    // Grow first so that a failure leaves an existing mark of this letter where it was.
    if (!m_marks.reserve(m_marks.size() + 1))
        return false;
    int old = indexOfName(name);
    if (old >= 0)
        m_marks.remove(old);
    // A new mark goes before any already at the same position; removeMark and markName then find
    // it first.
    int64_t i = 0;
    while (i < m_marks.size() && m_marks[i].pos < pos)
        ++i;
    Mark m;
    m.name = name;
    m.pos = pos;
    return m_marks.insert(i, m);
}

void MarkMgr::removeMark(int64_t pos)
{
    for (int64_t i = 0; i < m_marks.size(); ++i) {
        if (m_marks[i].pos == pos) {
            m_marks.remove(i);
            return;
        }
    }
}

char MarkMgr::markName(int64_t pos) const
{
    for (int64_t i = 0; i < m_marks.size(); ++i) {
        if (m_marks[i].pos == pos)
            return m_marks[i].name;
    }
    return 0;
}

int64_t MarkMgr::markPosition(char name) const
{
    if (name < 'a' || name > 'z')
        return -1;
    int i = indexOfName(name);
    return i < 0 ? -1 : m_marks[i].pos;
}

int MarkMgr::getMarks(std::vector<Mark> &marks) const
{
    marks.clear();
    marks.reserve(static_cast<size_t>(m_marks.size()));
    for (int64_t i = 0; i < m_marks.size(); ++i)
        marks.push_back(m_marks[i]);
    return static_cast<int>(marks.size());
}

void MarkMgr::onInserted(int64_t pos, int64_t len)
{
    for (int64_t i = 0; i < m_marks.size(); ++i) {
        // A mark at the insertion point moves past the inserted text.
        if (m_marks[i].pos >= pos)
            m_marks[i].pos += len;
    }
}

void MarkMgr::onDeleted(int64_t pos, int64_t len)
{
    int64_t i = 0;
    while (i < m_marks.size() && m_marks[i].pos < pos)
        ++i;
    while (i < m_marks.size()) {
        // A mark inside the deleted range goes; later ones move back by len.
        if (m_marks[i].pos < pos + len) {
            m_marks.remove(i);
        } else {
            m_marks[i].pos -= len;
            ++i;
        }
    }
}

void MarkMgr::onSpliced(const SpliceList &edits)
{
    // Both lists are sorted: one walk.
    SpliceList::Reader edit(edits);
    SpliceEdit e;
    bool more = edit.next(e);
    int64_t growth = 0;
    int64_t i = 0;
    while (i < m_marks.size()) {
        const int64_t p = m_marks[i].pos;
        // Edits wholly before the mark, and insertions right at it, move it.
        while (more && int64_t(e.pos) + e.removed <= p && (e.pos < p || e.removed == 0)) {
            growth += int64_t(e.added) - e.removed;
            more = edit.next(e);
        }
        // The mark lies in units this edit removes, so it goes and the same edit is checked
        // against the next mark.
        if (more && e.removed > 0 && e.pos <= p && p < int64_t(e.pos) + e.removed) {
            m_marks.remove(i);
            continue;
        }
        m_marks[i].pos = p + growth;
        ++i;
    }
}
