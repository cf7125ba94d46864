// The Outline dock: the tree built from the outline parsers' items, its filter, and when it is rebuilt.
#include "MainWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "EditView.h"
#include "OutlineBar.h"
#include "OutlineSource.h"
#include "ShownName.h"

namespace {

// Where the group of a qualified name ends: the last "::" before its parameters, so that A::f(std::string) goes
// under A as f(std::string); -1 when the name is not qualified.
qsizetype qualifierEnd(const QString &name)
{
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren < 0)
        return name.lastIndexOf(QLatin1String("::"));
    return paren < 2 ? -1 : name.lastIndexOf(QLatin1String("::"), paren - 2);
}

// Equal but for the lines.
bool sameStructure(const OutlineSource::Items &a, const OutlineSource::Items &b)
{
    if (a == b)
        return true;
    if (!a || !b || a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i) {
        const OutlineItem &x = (*a)[i];
        const OutlineItem &y = (*b)[i];
        if (x.kind != y.kind || x.level != y.level || x.name != y.name)
            return false;
    }
    return true;
}

// The tree of the items under a title node. C++: a qualified name goes under a node of its qualifier (one node
// for a run of the same qualifier), other entries nest by level; the filter keeps entries whose text holds it.
// HTML: entries nest by level. itemNodes: the node of each item, -1 when filtered out. Both vectors keep their
// memory from the last time.
void layoutOutline(std::vector<OutlineBar::Node> &nodes, const QString &title, OutlineSource::Syntax syntax,
                   const OutlineItems &items, const QString &filter, std::vector<int> &itemNodes)
{
    nodes.clear();
    nodes.reserve(items.size() + 1);
    nodes.push_back({-1, title, 0, OutlineBar::NoIcon});
    itemNodes.assign(items.size(), -1);
    const auto add = [&](int parent, const QString &text, uint32_t line, OutlineBar::Icon icon, qsizetype from = 0,
                         qsizetype length = -1) {
        nodes.push_back({parent, text, line, icon, from, length});
        return int(nodes.size() - 1);
    };

    if (syntax == OutlineSource::Syntax::Cpp) {
        int group = -1;
        QStringView groupName;
        // stack[k]: the last shown entry of level k + 1, -1 for an empty place.
        std::vector<int> stack;
        for (size_t i = 0; i < items.size(); ++i) {
            const OutlineItem &item = items[i];
            const qsizetype split = qualifierEnd(item.name);
            if (split >= 0) {
                const QStringView first = QStringView(item.name).first(split);
                if (group < 0 || groupName != first) {
                    const OutlineBar::Icon icon =
                        first.startsWith(QLatin1Char('~')) ? OutlineBar::NoIcon : OutlineBar::ClassIcon;
                    group = add(0, item.name, 0, icon, 0, split);
                    groupName = first;
                }
                const QStringView second = QStringView(item.name).sliced(split + 2);
                if (filter.isEmpty() || second.contains(filter, Qt::CaseInsensitive))
                    itemNodes[i] = add(group, item.name, item.line, OutlineBar::FunctionIcon, split + 2,
                                       second.size());
                continue;
            }
            const size_t level = item.level > OutlineItem::FileLevel ? item.level - OutlineItem::FileLevel + 1 : 1;
            stack.resize(level - 1, -1);
            int parent = 0;
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (*it >= 0) {
                    parent = *it;
                    break;
                }
            }
            if (!filter.isEmpty() && !item.name.contains(filter, Qt::CaseInsensitive))
                continue;
            const OutlineBar::Icon icon = item.kind == OutlineItem::Class  ? OutlineBar::ClassIcon
                                        : item.kind == OutlineItem::Function ? OutlineBar::FunctionIcon
                                                                             : OutlineBar::NoIcon;
            itemNodes[i] = add(parent, item.name, item.line, icon);
            stack.push_back(itemNodes[i]);
        }
    } else if (syntax == OutlineSource::Syntax::Html) {
        // places[L]: the last entry of level L; place 0 holds the title.
        std::vector<int> places(256, -1);
        places[0] = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const int level = std::clamp<int>(items[i].level, 1, 255);
            std::fill(places.begin() + level + 1, places.end(), -1);
            int parent = 0;
            for (int k = level - 1; k >= 0; --k) {
                if (places[k] >= 0) {
                    parent = places[k];
                    break;
                }
            }
            places[level] = itemNodes[i] = add(parent, items[i].name, items[i].line, OutlineBar::NoIcon);
        }
    }
}

} // namespace

void MainWindow::setupOutlineDock()
{
    QVBoxLayout *layout = addDockBox(m_outlineDock, tr("Outline"), QStringLiteral("Outline"));
    QWidget *box = layout->parentWidget();
    auto *row = new QHBoxLayout;
    m_outlineFilter = new QLineEdit(box);
    m_outlineFilter->setObjectName(QStringLiteral("outlineFilter"));
    m_outlineFilter->setPlaceholderText(tr("filter text"));
    auto *clear = new QPushButton(QIcon(QStringLiteral(":/MainWindow/Resources/clear.png")), QString(), box);
    clear->setObjectName(QStringLiteral("clearOutlineFilter"));
    row->addWidget(m_outlineFilter);
    row->addWidget(clear);
    layout->addLayout(row);
    m_outlineBar = new OutlineBar(box);
    m_outlineBar->setObjectName(QStringLiteral("outlineBar"));
    layout->addWidget(m_outlineBar);

    m_outlineSource = new OutlineSource(this);
    connect(m_outlineSource, &OutlineSource::parsed, this, &MainWindow::onOutlineParsed);
    connect(m_outlineFilter, &QLineEdit::textEdited, this, &MainWindow::outlineFileterChanged);
    connect(clear, &QPushButton::clicked, this, &MainWindow::clearOutlineFilter);
    connect(m_outlineBar, &OutlineBar::focusIn, this, &MainWindow::updateOutline);
    connect(m_outlineBar, &OutlineBar::jump, this, qOverload<int>(&MainWindow::jumpToLine));
    connect(m_outlineBar, &OutlineBar::tabPressed, this, &MainWindow::tabPressedAtOutline);
    // A hidden dock is not refreshed; it catches up when it shows again.
    connect(m_outlineDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        EditView *view = currentEditView();
        if (visible && view
            && (view != m_outlineBar->m_view || outlineHeadingDiffers(view)
                || view->editCounter() != m_outlineBar->m_changeCount))
            updateOutline();
    });
}

bool MainWindow::outlineHeadingDiffers(const EditView *view) const
{
    const QStringList &key = m_outlineBar->m_key;
    return key.value(0) != view->title() || key.value(1) != view->typeName();
}

void MainWindow::docksFollowName()
{
    if (m_sortingTabs)
        return;
    EditView *view = currentEditView();
    if (view && outlineHeadingDiffers(view) && isDockShown(m_outlineDock))
        updateOutline();
    // The preview follows a text that a new type made one to preview on the next tick.
    wakeRefresh();
}

void MainWindow::updateOutline()
{
    refreshOutline(true);
}

void MainWindow::onOutlineParsed()
{
    if (isDockShown(m_outlineDock))
        refreshOutline(false);
}

void MainWindow::refreshOutline(bool mayParse)
{
    EditView *view = currentEditView();
    if (!view) {
        m_outlineBar->clearNodes();
        m_outlineBar->m_items.reset();
        m_outlineBar->m_itemNodes.clear();
        m_outlineBar->m_key.clear();
        m_outlineBar->m_view = nullptr;
        m_outlineBar->m_changeCount = -1;
        m_outlineBar->m_lastBuild.start();
        return;
    }
    m_outlineBar->m_view = view;
    int count = -1;
    OutlineSource::Items items = m_outlineSource->items(view, count, mayParse);
    if (!items) {
        static const OutlineSource::Items none = std::make_shared<const OutlineItems>();
        items = none;
        count = -1;
    }
    const QString filter = m_outlineFilter->text();
    const QStringList key{view->title(), view->typeName(), filter};
    OutlineBar *bar = m_outlineBar;
    if (key == bar->m_key && sameStructure(items, bar->m_items)) {
        // Typing inside a body moves entries at most: they take their new lines.
        for (size_t i = 0; i < items->size(); ++i) {
            if (bar->m_itemNodes[i] >= 0)
                bar->setNodeLine(size_t(bar->m_itemNodes[i]), (*items)[i].line);
        }
    } else {
        layoutOutline(bar->m_layout, ShownName::of(view->title()), OutlineSource::syntaxOf(view->typeName()), *items,
                      filter, bar->m_itemNodes);
        bar->setNodes(bar->m_layout);
    }
    bar->m_items = items;
    bar->m_key = key;
    // Items of an older text leave the count behind, so the next tick asks again.
    m_outlineBar->m_changeCount = count;
    m_outlineBar->m_lastBuild.start();
}

void MainWindow::outlineFileterChanged(const QString &)
{
    updateOutline();
}

void MainWindow::clearOutlineFilter()
{
    m_outlineFilter->clear();
    updateOutline();
}

void MainWindow::tabPressedAtOutline()
{
    m_outlineFilter->setFocus();
}

void MainWindow::on_action_Outline_triggered()
{
    action("action_Outline")->setChecked(true);
    m_outlineDock->show();
    m_outlineDock->raise();
    raiseDockTab(m_outlineDock->windowTitle());
    // Its focusIn rebuilds the tree.
    m_outlineBar->setFocus();
}
