/*
 * Turns an outline table into the flat row list the pane draws. build first makes one node per
 * shown entry with its parent: qualifier groups and nesting by level under the filter for C++,
 * nesting by level for HTML. It then buckets the nodes by parent and walks them depth first, so
 * each row is followed by its subtree and records where that subtree ends. withLines copies a
 * layout with new line numbers, and compareWith counts the rows at each end that match an earlier
 * layout.
 */
#include "OutlineLayout.h"

#include <algorithm>

#include "OutlineItem.h"
#include "OutlineTable.h"

namespace {

// Where the group of a qualified name ends: the last "::" before its parameters, so that A::f(std::string) goes
// under A as f(std::string); -1 when the name is not qualified.
qsizetype qualifierEnd(QStringView name)
{
    const qsizetype paren = name.indexOf(u'(');
    // Without parameters the last "::" anywhere decides: for A::B::c the split is at 4, so the
    // group is A::B.
    if (paren < 0)
        return name.lastIndexOf(u"::");
    // The "::" must start at or before paren - 2 to end before the parameters: for
    // A::f(std::string) paren is 4 and the search from 2 finds the "::" at 1; a paren at 0 or 1
    // leaves no room, hence -1.
    return paren < 2 ? -1 : name.lastIndexOf(u"::", paren - 2);
}

// An entry before it is put in the order shown; parent -1 is the title.
struct Node
{
    int32_t parent;
    qsizetype textStart;
    uint32_t textLength;
    uint32_t line;
    OutlineLayout::Icon icon;
};

} // namespace

QStringView OutlineLayout::text(size_t i) const
{
    const Row &r = m_rows[i];
    // Rows hold offsets into the table's name string, not copies, so a text is valid only while
    // m_table lives; the layout holds it for that reason.
    return QStringView(m_table->names()).sliced(r.textStart, r.textLength);
}

std::shared_ptr<OutlineLayout> OutlineLayout::build(std::shared_ptr<const OutlineTable> table, Syntax syntax,
                                                    const QString &filter)
{
    auto layout = std::make_shared<OutlineLayout>();
    layout->m_table = table;
    layout->m_syntax = syntax;
    layout->m_filter = filter;
    const OutlineTable &items = *table;
    std::vector<Node> nodes;
    // The node of each table item, -1 while it is not shown; these become row numbers once the
    // order is known.
    std::vector<int32_t> itemNodes(items.size(), -1);
    const auto add = [&nodes](int32_t parent, qsizetype start, qsizetype length, uint32_t line, Icon icon) {
        nodes.push_back({parent, start, uint32_t(length), line, icon});
        return int32_t(nodes.size() - 1);
    };

    if (syntax == Syntax::Cpp) {
        // group stays current across unqualified entries, so A::f, g, A::h puts f and h under one
        // A entry.
        int32_t group = -1;
        QStringView groupName;
        // stack[k]: the last shown entry of level k + 1; -2 for an empty place, -1 the title.
        std::vector<int32_t> stack;
        for (size_t i = 0; i < items.size(); ++i) {
            const OutlineTable::Entry &item = items.entry(i);
            const QStringView name = items.name(i);
            const qsizetype split = qualifierEnd(name);
            if (split >= 0) {
                const QStringView first = name.first(split);
                if (group < 0 || groupName != first) {
                    group = add(-1, item.nameStart, split, 0, first.startsWith(u'~') ? NoIcon : ClassIcon);
                    groupName = first;
                }
                const QStringView second = name.sliced(split + 2);
                if (filter.isEmpty() || second.contains(filter, Qt::CaseInsensitive))
                    itemNodes[i] = add(group, item.nameStart + split + 2, second.size(), item.line, FunctionIcon);
                continue;
            }
            // Levels up to FileLevel count as 1, and each level beyond it adds one: FileLevel + 2
            // gives 3.
            const size_t level = item.level > OutlineItem::FileLevel ? item.level - OutlineItem::FileLevel + 1 : 1;
            // This keeps only the places of shallower levels and pads skipped levels with -2. It
            // runs before the filter test, so a dropped entry still closes the entries deeper than
            // it.
            stack.resize(level - 1, -2);
            int32_t parent = -1;
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (*it != -2) {
                    parent = *it;
                    break;
                }
            }
            // A dropped entry is not pushed, so its children take the shown entry above it as
            // their parent.
            if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive))
                continue;
            const Icon icon = item.kind == OutlineItem::Class      ? ClassIcon
                              : item.kind == OutlineItem::Function ? FunctionIcon
                                                                   : NoIcon;
            itemNodes[i] = add(parent, item.nameStart, name.size(), item.line, icon);
            // After the push the stack has level places, and the last one is this entry.
            stack.push_back(itemNodes[i]);
        }
    } else if (syntax == Syntax::Html) {
        // places[L]: the last entry of level L, -2 for none; place 0 holds the title. Places above top are empty.
        std::vector<int32_t> places(256, -2);
        places[0] = -1;
        int top = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            // Clamped so that the level indexes places; levels of 0 and below nest as 1.
            const int level = std::clamp<int>(items.entry(i).level, 1, 255);
            // Clears the places of deeper entries seen since, so that h1, h3, h2, h3 puts the last
            // h3 under the h2.
            for (int k = level + 1; k <= top; ++k)
                places[size_t(k)] = -2;
            int32_t parent = -1;
            for (int k = level - 1; k >= 0; --k) {
                if (places[size_t(k)] != -2) {
                    parent = places[size_t(k)];
                    break;
                }
            }
            const OutlineTable::Entry &item = items.entry(i);
            // Every HTML entry is shown, because the filter is not applied here.
            places[size_t(level)] = itemNodes[i] = add(parent, item.nameStart, item.nameLength, item.line, NoIcon);
            top = level;
        }
    }

    // The order shown: each entry followed by its children, children in the order they came.
    const size_t n = nodes.size();
    // This is a counting sort by bucket parent + 1, where the title's bucket is 0. Bucket b's
    // children end up in children[firstChild[b], firstChild[b + 1]). For example, parents -1, 0,
    // -1, 0 give firstChild 0, 2, 4, 4, 4, 4 and children 0, 2, 1, 3.
    std::vector<uint32_t> firstChild(n + 2, 0);
    for (const Node &node : nodes)
        ++firstChild[size_t(node.parent + 1) + 1];
    for (size_t k = 1; k < firstChild.size(); ++k)
        firstChild[k] += firstChild[k - 1];
    std::vector<int32_t> children(n);
    {
        std::vector<uint32_t> fill(firstChild.begin(), firstChild.end() - 1);
        // Filling in node order keeps siblings in the order they were added.
        for (size_t k = 0; k < n; ++k)
            children[fill[size_t(nodes[k].parent + 1)]++] = int32_t(k);
    }
    std::vector<int32_t> nodeRows(n, -1);
    layout->m_rows.reserve(n);
    // The walk: for each open entry (the title first), the next of its children to visit.
    struct Open
    {
        int32_t node;
        uint32_t next;
        int32_t row;
    };
    // The walk starts with the title open on bucket 0; the title itself gets no row.
    std::vector<Open> open{{-1, firstChild[0], -1}};
    while (!open.empty()) {
        Open &top = open.back();
        // Once all children are visited, the subtree's rows are done, so the current size is one
        // past its last row.
        if (top.next == firstChild[size_t(top.node + 1) + 1]) {
            if (top.row >= 0)
                layout->m_rows[size_t(top.row)].end = uint32_t(layout->m_rows.size());
            open.pop_back();
            continue;
        }
        const int32_t child = children[top.next++];
        const Node &node = nodes[size_t(child)];
        Row row;
        row.textStart = node.textStart;
        row.textLength = node.textLength;
        row.line = node.line;
        // The open stack holds the title and every ancestor, so a child of the title gets depth 1.
        row.depth = uint16_t(std::min<size_t>(open.size(), UINT16_MAX));
        row.icon = node.icon;
        nodeRows[size_t(child)] = int32_t(layout->m_rows.size());
        layout->m_rows.push_back(row);
        // The child is opened at once, so its whole subtree comes before its next sibling.
        open.push_back({child, firstChild[size_t(child + 1)], nodeRows[size_t(child)]});
    }
    layout->m_itemRows.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        layout->m_itemRows[i] = itemNodes[i] < 0 ? -1 : nodeRows[size_t(itemNodes[i])];
    return layout;
}

// Rows, depths and subtree ends are copied unchanged. Only item rows take the new table's lines,
// so qualifier rows keep 0, and no comparison is carried over.
std::shared_ptr<OutlineLayout> OutlineLayout::withLines(std::shared_ptr<const OutlineTable> table) const
{
    auto layout = std::make_shared<OutlineLayout>();
    layout->m_syntax = m_syntax;
    layout->m_filter = m_filter;
    layout->m_rows = m_rows;
    layout->m_itemRows = m_itemRows;
    for (size_t i = 0; i < m_itemRows.size() && i < table->size(); ++i) {
        if (m_itemRows[i] >= 0)
            layout->m_rows[size_t(m_itemRows[i])].line = table->entry(i).line;
    }
    // Moved only after the loop, which still reads table.
    layout->m_table = std::move(table);
    return layout;
}

bool OutlineLayout::sameRow(size_t i, const OutlineLayout &other, size_t j) const
{
    const Row &a = m_rows[i];
    const Row &b = other.m_rows[j];
    return a.depth == b.depth && a.icon == b.icon && a.textLength == b.textLength && text(i) == other.text(j);
}

void OutlineLayout::compareWith(const std::shared_ptr<const OutlineLayout> &before)
{
    m_before = before;
    // With no before both runs stay 0, and any earlier comparison is cleared.
    m_sameFront = m_sameBack = 0;
    if (!before)
        return;
    const size_t common = std::min(size(), before->size());
    while (m_sameFront < common && sameRow(m_sameFront, *before, m_sameFront))
        ++m_sameFront;
    // The back run stops at common - m_sameFront so the two runs never overlap: with 6 rows
    // against 5 and 2 equal in front, at most 3 are left for the back.
    while (m_sameBack < common - m_sameFront
           && sameRow(size() - 1 - m_sameBack, *before, before->size() - 1 - m_sameBack))
        ++m_sameBack;
}
