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

namespace {

const QIcon &classIcon()
{
    static const QIcon icon(QStringLiteral(":/MainWindow/Resources/class.png"));
    return icon;
}

const QIcon &functionIcon()
{
    static const QIcon icon(QStringLiteral(":/MainWindow/Resources/func.png"));
    return icon;
}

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
bool sameStructure(const OutlineItem &a, const OutlineItem &b)
{
    return a.kind == b.kind && a.level == b.level && a.name == b.name;
}

QTreeWidgetItem *newNode(QTreeWidgetItem *parent, const QString &text, uint32_t line)
{
    auto *node = new QTreeWidgetItem(parent, QStringList{text});
    node->setData(0, OutlineBar::LineRole, int(line));
    return node;
}

} // namespace

void MainWindow::setupOutlineDock()
{
    m_outlineDock = new QDockWidget(tr("Outline"), this);
    m_outlineDock->setObjectName(QStringLiteral("Outline"));
    m_outlineDock->setAllowedAreas(Qt::AllDockWidgetAreas);
    auto *box = new QWidget(m_outlineDock);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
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
    m_outlineDock->setWidget(box);
    addDockWidget(Qt::RightDockWidgetArea, m_outlineDock);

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
        if (visible && view && (view != m_outlineBar->m_view || view->editCounter() != m_outlineBar->m_changeCount))
            updateOutline();
    });
}

void MainWindow::updateOutline()
{
    refreshOutline(true);
}

void MainWindow::onOutlineParsed()
{
    if (m_outlineDock->isVisible())
        refreshOutline(false);
}

void MainWindow::refreshOutline(bool mayParse)
{
    QElapsedTimer clock;
    clock.start();
    EditView *view = currentEditView();
    if (!view) {
        m_outlineBar->clear();
        m_outlineTreeItems.clear();
        m_outlineTreeNodes.clear();
        m_outlineBar->m_view = nullptr;
        m_outlineBar->m_changeCount = -1;
        m_outlineBar->m_lastBuild.start();
        return;
    }
    m_outlineBar->m_view = view;
    int count = -1;
    const OutlineItems *items = m_outlineSource->items(view, count, mayParse);
    static const OutlineItems none;
    const OutlineItems &shown = items ? *items : none;
    const QString title = view->title();
    const bool kept = m_outlineBar->topLevelItemCount() == 1 && m_outlineFilter->text() == m_outlineTreeFilter
        && updateOutlineLines(title, shown);
    if (!kept)
        buildOutlineTree(title, view->typeName(), shown);
    // Items of an older text leave the count behind, so the next tick asks again.
    m_outlineBar->m_changeCount = items ? count : -1;
    m_outlineBar->m_lastBuild.start();
    m_outlineCostNs = clock.nsecsElapsed();
}

bool MainWindow::updateOutlineLines(const QString &title, const OutlineItems &items)
{
    if (title != m_outlineTreeTitle || items.size() != m_outlineTreeItems.size())
        return false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!sameStructure(items[i], m_outlineTreeItems[i]))
            return false;
    }
    // Typing inside a body moves lines only: the tree stays, and the entries that moved take their new lines.
    for (size_t i = 0; i < items.size(); ++i) {
        OutlineItem &old = m_outlineTreeItems[i];
        if (old.line != items[i].line && m_outlineTreeNodes[i])
            m_outlineTreeNodes[i]->setData(0, OutlineBar::LineRole, int(items[i].line));
        old = items[i];
    }
    return true;
}

void MainWindow::buildOutlineTree(const QString &title, const QString &typeName, const OutlineItems &items)
{
    const QString filter = m_outlineFilter->text();
    m_outlineBar->setUpdatesEnabled(false);
    m_outlineBar->clear();
    // Built apart from the widget and added at once: inserting node by node would update the view each time.
    auto *top = new QTreeWidgetItem(QStringList{title});
    m_outlineTreeNodes.assign(items.size(), nullptr);

    switch (OutlineSource::syntaxOf(typeName)) {
    case OutlineSource::Syntax::Cpp: {
        QTreeWidgetItem *group = nullptr;
        QString groupName;
        // stack[k]: the last shown item of level k + 1.
        std::vector<QTreeWidgetItem *> stack;
        for (size_t i = 0; i < items.size(); ++i) {
            const OutlineItem &item = items[i];
            const qsizetype split = qualifierEnd(item.name);
            if (split >= 0) {
                const QString first = item.name.left(split);
                const QString second = item.name.mid(split + 2);
                if (!group || groupName != first) {
                    group = new QTreeWidgetItem(top, QStringList{first});
                    if (!first.startsWith(QLatin1Char('~')))
                        group->setIcon(0, classIcon());
                    groupName = first;
                }
                if (filter.isEmpty() || second.contains(filter, Qt::CaseInsensitive)) {
                    m_outlineTreeNodes[i] = newNode(group, second, item.line);
                    m_outlineTreeNodes[i]->setIcon(0, functionIcon());
                }
                continue;
            }
            const size_t level = item.level > OutlineItem::FileLevel ? item.level - OutlineItem::FileLevel + 1 : 1;
            stack.resize(level - 1, nullptr);
            QTreeWidgetItem *parent = top;
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (*it) {
                    parent = *it;
                    break;
                }
            }
            if (!filter.isEmpty() && !item.name.contains(filter, Qt::CaseInsensitive))
                continue;
            QTreeWidgetItem *node = newNode(parent, item.name, item.line);
            if (item.kind == OutlineItem::Class)
                node->setIcon(0, classIcon());
            else if (item.kind == OutlineItem::Function)
                node->setIcon(0, functionIcon());
            m_outlineTreeNodes[i] = node;
            stack.push_back(node);
        }
        break;
    }
    case OutlineSource::Syntax::Html: {
        // places[L]: the last item of level L; place 0 holds the title.
        std::vector<QTreeWidgetItem *> places(256, nullptr);
        places[0] = top;
        for (size_t i = 0; i < items.size(); ++i) {
            const int level = std::clamp<int>(items[i].level, 1, 255);
            std::fill(places.begin() + level + 1, places.end(), nullptr);
            QTreeWidgetItem *parent = top;
            for (int k = level - 1; k >= 0; --k) {
                if (places[k]) {
                    parent = places[k];
                    break;
                }
            }
            places[level] = m_outlineTreeNodes[i] = newNode(parent, items[i].name, items[i].line);
        }
        break;
    }
    case OutlineSource::Syntax::None:
        break;
    }

    m_outlineBar->addTopLevelItem(top);
    m_outlineBar->expandAll();
    m_outlineBar->setUpdatesEnabled(true);
    m_outlineTreeItems = items;
    m_outlineTreeFilter = filter;
    m_outlineTreeTitle = title;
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
    // Its focusIn rebuilds the tree.
    m_outlineBar->setFocus();
}
