#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

class OutlineTable;

// The entries of the outline pane made from one table under one filter, in the order the pane shows them (an
// entry's children follow it), each with its depth and the end of its subtree, so that the pane needs no object
// per entry. Texts are parts of the table's names. Long outlines are laid out on a worker.
//
// C++: a qualified name goes under an entry of its qualifier (one for a run of the same qualifier, which other
// entries do not break), other entries nest by level; the filter keeps entries whose text holds it, and an entry
// it drops takes its place in the nesting with it. HTML: entries nest by level, unfiltered.
class OutlineLayout
{
public:
    enum class Syntax { None, Cpp, Html };
    enum Icon : uint8_t { NoIcon, ClassIcon, FunctionIcon };
    struct Row
    {
        qsizetype textStart = 0;
        uint32_t textLength = 0;
        // Counted from 1; 0 for a qualifier's entry.
        uint32_t line = 0;
        // One past the last row of its subtree.
        uint32_t end = 0;
        // 1 under the title.
        uint16_t depth = 1;
        Icon icon = NoIcon;
    };

    static std::shared_ptr<OutlineLayout> build(std::shared_ptr<const OutlineTable> table, Syntax syntax,
                                                const QString &filter);
    // The same entries with the lines of table, whose names are this one's table's.
    std::shared_ptr<OutlineLayout> withLines(std::shared_ptr<const OutlineTable> table) const;

    size_t size() const { return m_rows.size(); }
    const Row &row(size_t i) const { return m_rows[i]; }
    QStringView text(size_t i) const;
    Syntax syntax() const { return m_syntax; }
    const QString &filter() const { return m_filter; }
    const std::shared_ptr<const OutlineTable> &table() const { return m_table; }

    // Notes which rows are the same (text, icon and depth) as before's: a run at the start and one at the end.
    void compareWith(const std::shared_ptr<const OutlineLayout> &before);
    // The layout it was compared with, while it is still about.
    std::shared_ptr<const OutlineLayout> comparedWith() const { return m_before.lock(); }
    size_t sameFront() const { return m_sameFront; }
    size_t sameBack() const { return m_sameBack; }

private:
    bool sameRow(size_t i, const OutlineLayout &other, size_t j) const;

    std::shared_ptr<const OutlineTable> m_table;
    Syntax m_syntax = Syntax::None;
    QString m_filter;
    std::vector<Row> m_rows;
    // The row of each item of the table, -1 when the filter dropped it.
    std::vector<int32_t> m_itemRows;
    std::weak_ptr<const OutlineLayout> m_before;
    size_t m_sameFront = 0;
    size_t m_sameBack = 0;
};
