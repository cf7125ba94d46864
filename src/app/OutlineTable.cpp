/*
 * Collects parsed outline items into entries whose names live in one shared string. Given the
 * table of an earlier parse, it shares that table's string for as long as each new item equals the
 * earlier entry at the same index, and takes only the new line. At the first difference it copies
 * the agreed names and appends from then on.
 */
#include "OutlineTable.h"

OutlineTable::OutlineTable(std::shared_ptr<const OutlineTable> before)
    : m_before(std::move(before))
    , m_agreeing(m_before != nullptr)
{
    m_names = m_agreeing ? m_before->m_names : std::make_shared<QString>();
}

void OutlineTable::take(OutlineItem &item)
{
    const size_t i = m_entries.size();
    if (m_agreeing) {
        if (i < m_before->size()) {
            const Entry &old = m_before->entry(i);
            if (old.kind == item.kind && old.level == item.level && m_before->name(i) == item.name) {
                m_entries.push_back({old.nameStart, old.nameLength, item.line, item.kind, item.level});
                return;
            }
        }
        // From here on the names differ: the agreeing ones come along, from the start of the earlier block.
        m_agreeing = false;
        // For example, agreeing entries A at 0 and Bc at 1 keep 3 units, and the next name goes at
        // 3.
        const qsizetype kept = i > 0 ? m_entries.back().nameStart + m_entries.back().nameLength : 0;
        auto own = std::make_shared<QString>(QStringView(*m_names).first(kept).toString());
        m_names = std::move(own);
        m_before.reset();
    }
    const qsizetype start = m_names->size();
    m_names->append(item.name);
    m_entries.push_back({start, uint32_t(item.name.size()), item.line, item.kind, item.level});
}

bool OutlineTable::sameStructure(const OutlineTable &other) const
{
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < size(); ++i) {
        const Entry &a = m_entries[i];
        const Entry &b = other.m_entries[i];
        if (a.kind != b.kind || a.level != b.level
            || (sharesNamesWith(other) ? a.nameStart != b.nameStart || a.nameLength != b.nameLength
                                       : name(i) != other.name(i)))
            return false;
    }
    return true;
}
