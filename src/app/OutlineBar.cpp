#include "OutlineBar.h"

#include <QKeyEvent>
#include <algorithm>

namespace {

QVariant iconOf(OutlineBar::Icon icon)
{
    static const QIcon classIcon(QStringLiteral(":/MainWindow/Resources/class.png"));
    static const QIcon functionIcon(QStringLiteral(":/MainWindow/Resources/func.png"));
    switch (icon) {
    case OutlineBar::ClassIcon: return classIcon;
    case OutlineBar::FunctionIcon: return functionIcon;
    case OutlineBar::NoIcon: break;
    }
    return QVariant();
}

bool sameEntry(const OutlineBar::Node &a, const OutlineBar::Node &b)
{
    return a.icon == b.icon && a.text() == b.text();
}

// Changes of more entries than this build the tree anew: taking entries out one by one costs more.
constexpr size_t MaxReplaced = 2000;

} // namespace

// A tree entry that shows its own copy of its node, and the line of its place in the bar's list: moved lines
// then cost the tree nothing.
class OutlineBar::Entry : public QTreeWidgetItem
{
public:
    Entry(const OutlineBar *bar, size_t index)
        : QTreeWidgetItem(UserType)
        , m_node(bar->m_nodes[index])
        , m_bar(bar)
        , m_index(index)
    {
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::ToolTipRole:
                return m_node.text().toString();
            case LineRole: {
                const uint32_t line = m_index < m_bar->m_nodes.size() ? m_bar->m_nodes[m_index].line : 0;
                return line > 0 ? QVariant(int(line)) : QVariant();
            }
            case Qt::DecorationRole:
                return iconOf(m_node.icon);
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    void show(const Node &node)
    {
        m_node = node;
        emitDataChanged();
    }

    Node m_node;
    const OutlineBar *m_bar;
    size_t m_index;
};

OutlineBar::OutlineBar(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
}

void OutlineBar::setNodes(std::vector<Node> &nodes)
{
    if (!replaceMiddle(nodes)) {
        adopt(nodes);
        rebuild();
    }
}

void OutlineBar::adopt(std::vector<Node> &nodes)
{
    m_nodes.swap(nodes);
}

bool OutlineBar::replaceMiddle(std::vector<Node> &nodes)
{
    const size_t oldSize = m_nodes.size();
    const size_t newSize = nodes.size();
    if (m_entries.size() != oldSize || oldSize == 0 || newSize == 0)
        return false;
    // The entries that stay where they are...
    size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && nodes[prefix].parent == m_nodes[prefix].parent
           && sameEntry(nodes[prefix], m_nodes[prefix]))
        ++prefix;
    if (prefix == 0)
        return false;
    // ...and those at the end that keep their parents, in the prefix or among themselves.
    size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix
           && sameEntry(nodes[newSize - 1 - suffix], m_nodes[oldSize - 1 - suffix]))
        ++suffix;
    size_t oldStart = oldSize - suffix;
    size_t newStart = newSize - suffix;
    for (size_t k = 0; oldStart + k < oldSize; ++k) {
        const int oldParent = m_nodes[oldStart + k].parent;
        const int newParent = nodes[newStart + k].parent;
        const bool inPrefix = oldParent >= 0 && size_t(oldParent) < prefix && oldParent == newParent;
        const bool inSuffix = oldParent >= 0 && newParent >= 0 && size_t(oldParent) >= oldStart
            && size_t(newParent) >= newStart && size_t(oldParent) - oldStart == size_t(newParent) - newStart;
        if (!inPrefix && !inSuffix) {
            // Not kept: the suffix starts after it.
            oldStart += k + 1;
            newStart += k + 1;
            k = size_t(-1);
        }
    }
    if (oldStart - prefix > MaxReplaced || newStart - prefix > MaxReplaced)
        return false;

    // Renamed entries keep their places: taking rows out and in makes the view lay out every row again.
    bool renamed = oldStart == newStart;
    for (size_t i = prefix; renamed && i < newStart; ++i) {
        const int oldParent = m_nodes[i].parent;
        renamed = oldParent == nodes[i].parent && m_nodes[i].icon == nodes[i].icon
            && (oldParent < 0 || size_t(oldParent) < prefix || size_t(oldParent) < i);
    }
    if (renamed) {
        adopt(nodes);
        for (size_t i = prefix; i < newStart; ++i)
            m_entries[i]->show(m_nodes[i]);
        return true;
    }

    // Children come after their parents, so going backwards deletes children first.
    for (size_t i = oldStart; i-- > prefix;)
        delete m_entries[i];
    m_entries.erase(m_entries.begin() + qsizetype(prefix), m_entries.begin() + qsizetype(oldStart));
    m_entries.insert(m_entries.begin() + qsizetype(prefix), newStart - prefix, nullptr);
    if (oldStart != newStart) {
        for (size_t i = newStart; i < newSize; ++i)
            m_entries[i]->m_index = i;
    }
    adopt(nodes);

    // New entries go in front of the kept children of their parent: the first kept child of each parent that
    // gets new entries.
    std::vector<std::pair<int, QTreeWidgetItem *>> firstKept;
    for (size_t i = prefix; i < newStart; ++i) {
        const int parent = m_nodes[i].parent;
        if (parent >= 0 && size_t(parent) < prefix
            && std::none_of(firstKept.begin(), firstKept.end(), [parent](const auto &p) { return p.first == parent; }))
            firstKept.emplace_back(parent, nullptr);
    }
    size_t unresolved = firstKept.size();
    for (size_t i = newStart; i < newSize && unresolved > 0; ++i) {
        for (auto &kept : firstKept) {
            if (!kept.second && kept.first == m_nodes[i].parent) {
                kept.second = m_entries[i];
                --unresolved;
            }
        }
    }
    for (size_t i = prefix; i < newStart; ++i) {
        auto *item = new Entry(this, i);
        m_entries[i] = item;
        const int parent = m_nodes[i].parent;
        QTreeWidgetItem *parentItem = parent >= 0 ? m_entries[size_t(parent)] : invisibleRootItem();
        const auto kept = std::find_if(firstKept.begin(), firstKept.end(),
                                       [parent](const auto &p) { return p.first == parent; });
        if (kept != firstKept.end() && kept->second)
            parentItem->insertChild(parentItem->indexOfChild(kept->second), item);
        else
            parentItem->addChild(item);
    }
    for (size_t i = prefix; i < newStart; ++i) {
        const int parent = m_nodes[i].parent;
        if (parent >= 0)
            m_entries[size_t(parent)]->setExpanded(true);
    }
    viewport()->update();
    return true;
}

void OutlineBar::setNodeLine(size_t node, uint32_t line)
{
    if (node < m_nodes.size())
        m_nodes[node].line = line;
}

void OutlineBar::clearNodes()
{
    clear();
    m_nodes.clear();
    m_entries.clear();
}

void OutlineBar::rebuild()
{
    setUpdatesEnabled(false);
    clear();
    // Built apart from the widget and added at once: adding entry by entry would update the view each time.
    m_entries.assign(m_nodes.size(), nullptr);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        auto *item = new Entry(this, i);
        const int parent = m_nodes[i].parent;
        if (parent >= 0 && size_t(parent) < i)
            m_entries[size_t(parent)]->addChild(item);
        m_entries[i] = item;
    }
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (!m_entries[i]->parent())
            addTopLevelItem(m_entries[i]);
    }
    expandAll();
    setUpdatesEnabled(true);
}

void OutlineBar::jumpToCurrent()
{
    const QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    const int line = item->data(0, LineRole).toInt();
    if (line > 0)
        emit jump(line - 1);
}

bool OutlineBar::event(QEvent *e)
{
    // Every key comes to keyPressEvent, Tab too, which would otherwise move the focus.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QTreeWidget::event(e);
}

void OutlineBar::mouseDoubleClickEvent(QMouseEvent *)
{
    jumpToCurrent();
}

void OutlineBar::keyPressEvent(QKeyEvent *e)
{
    const QString text = e->text();
    if (text == QLatin1String("\r") || text == QLatin1String("\n")) {
        jumpToCurrent();
        return;
    }
    if (e->key() == Qt::Key_Tab) {
        emit tabPressed();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void OutlineBar::focusInEvent(QFocusEvent *e)
{
    QTreeWidget::focusInEvent(e);
    emit focusIn();
}
