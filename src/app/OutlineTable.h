#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

#include "OutlineParser.h"

// The outline items of one text as the outline pane keeps them: every name in one block of text and a small
// record per item, nothing else of the parsers' items. Filled item by item as a parser hands them over. Made with
// the table of an earlier parse of the same document, it shares that table's names for as long as its items agree
// with it, so that a parse after typing that only moved lines holds no second copy of them.
class OutlineTable : public OutlineItemSink
{
public:
    struct Entry
    {
        qsizetype nameStart = 0;
        uint32_t nameLength = 0;
        uint32_t line = 0;
        uint8_t kind = 0;
        uint8_t level = 0;
    };

    explicit OutlineTable(std::shared_ptr<const OutlineTable> before = nullptr);

    void take(OutlineItem &item) override;
    // The parse ended: the earlier table is no longer needed.
    void finish() { m_before.reset(); }

    size_t size() const { return m_entries.size(); }
    const Entry &entry(size_t i) const { return m_entries[i]; }
    QStringView name(size_t i) const
    {
        return QStringView(*m_names).sliced(m_entries[i].nameStart, m_entries[i].nameLength);
    }
    // The block that holds the names.
    const QString &names() const { return *m_names; }
    // Kinds, levels and names the same, item by item (lines aside).
    bool sameStructure(const OutlineTable &other) const;
    // The names are held in one block with other's, at the same places.
    bool sharesNamesWith(const OutlineTable &other) const { return m_names == other.m_names; }
    // Units of text and entries held.
    qsizetype heldUnits() const { return m_names->capacity(); }

private:
    std::shared_ptr<const OutlineTable> m_before;
    std::shared_ptr<QString> m_names;
    std::vector<Entry> m_entries;
    // Every item so far agreed with the one before at its place; the names are then the earlier table's.
    bool m_agreeing;
};
