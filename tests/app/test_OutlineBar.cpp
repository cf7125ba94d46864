#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include "OutlineBar.h"

namespace {

using Node = OutlineBar::Node;

void dump(const QTreeWidgetItem *item, int depth, QStringList &out)
{
    out << QStringLiteral("%1%2 @%3 %4%5")
               .arg(QString(depth, QLatin1Char(' ')), item->text(0))
               .arg(item->data(0, OutlineBar::LineRole).toInt())
               .arg(item->icon(0).isNull() ? QStringLiteral("-") : QStringLiteral("i"))
               .arg(item->childCount() > 0 && !item->isExpanded() ? QStringLiteral(" collapsed") : QString());
    for (int i = 0; i < item->childCount(); ++i)
        dump(item->child(i), depth + 1, out);
}

QStringList treeOf(const OutlineBar &bar)
{
    QStringList out;
    for (int i = 0; i < bar.topLevelItemCount(); ++i)
        dump(bar.topLevelItem(i), 0, out);
    return out;
}

QStringList freshTree(const std::vector<Node> &nodes)
{
    OutlineBar bar;
    std::vector<Node> copy = nodes;
    bar.setNodes(copy);
    return treeOf(bar);
}

Node randomNode(QRandomGenerator &rng, size_t index)
{
    static const char *words[] = {"alpha", "beta", "gamma", "delta", "f(int)", "g() : void", "A", "B"};
    Node node;
    // Mostly near the node before, as outlines nest.
    node.parent = index == 0 ? -1 : int(index - 1 - std::min<size_t>(rng.bounded(4u), index - 1));
    node.source = QString::fromLatin1(words[rng.bounded(8u)]) + QString::number(rng.bounded(3u));
    node.line = rng.bounded(1u, 500u);
    node.icon = OutlineBar::Icon(rng.bounded(3u));
    return node;
}

} // namespace

class TestOutlineBar : public QObject
{
    Q_OBJECT

private slots:
    void changesMatchAFreshTree();
    void renameKeepsTheEntries();
    void partOfTheSourceIsShown();
    void keysAndJumps();
};

void TestOutlineBar::changesMatchAFreshTree()
{
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 40; ++round) {
        OutlineBar bar;
        std::vector<Node> nodes;
        const size_t count = 1 + rng.bounded(60u);
        for (size_t i = 0; i < count; ++i)
            nodes.push_back(randomNode(rng, i));
        std::vector<Node> shown = nodes;
        bar.setNodes(shown);
        for (int step = 0; step < 30; ++step) {
            const int what = int(rng.bounded(5u));
            const size_t at = 1 + rng.bounded(quint32(std::max<size_t>(nodes.size(), 2) - 1));
            if (what == 0 && at < nodes.size()) {
                nodes[at].source += QStringLiteral("x");
            } else if (what == 1) {
                // New nodes at one place; later parents move along.
                const size_t n = 1 + rng.bounded(3u);
                const size_t pos = std::min(at, nodes.size());
                for (Node &node : nodes) {
                    if (node.parent >= int(pos))
                        node.parent += int(n);
                }
                for (size_t k = 0; k < n; ++k)
                    nodes.insert(nodes.begin() + qsizetype(pos + k), randomNode(rng, pos + k));
            } else if (what == 2 && at < nodes.size() && nodes.size() > 1) {
                // A node goes; its children go to its parent.
                const int parent = nodes[at].parent;
                for (Node &node : nodes) {
                    if (node.parent == int(at))
                        node.parent = parent;
                    else if (node.parent > int(at))
                        --node.parent;
                }
                nodes.erase(nodes.begin() + qsizetype(at));
            } else if (what == 3) {
                for (Node &node : nodes)
                    node.line += 1;
            } else if (at < nodes.size()) {
                nodes[at].parent = int(at - 1);
            }
            shown = nodes;
            bar.setNodes(shown);
            QCOMPARE(treeOf(bar), freshTree(nodes));
        }
    }
}

void TestOutlineBar::renameKeepsTheEntries()
{
    OutlineBar bar;
    std::vector<Node> nodes{{-1, QStringLiteral("file"), 0}, {0, QStringLiteral("A"), 0, OutlineBar::ClassIcon},
                            {1, QStringLiteral("f()"), 3, OutlineBar::FunctionIcon},
                            {1, QStringLiteral("g()"), 5, OutlineBar::FunctionIcon},
                            {0, QStringLiteral("h()"), 9, OutlineBar::FunctionIcon}};
    std::vector<Node> shown = nodes;
    bar.setNodes(shown);
    QTreeWidgetItem *a = bar.topLevelItem(0)->child(0);
    QTreeWidgetItem *g = a->child(1);
    QTreeWidgetItem *h = bar.topLevelItem(0)->child(1);

    nodes[2].source = QStringLiteral("f2()");
    nodes[4].line = 10;
    shown = nodes;
    bar.setNodes(shown);
    QCOMPARE(bar.topLevelItem(0)->child(0), a);
    QCOMPARE(a->child(0)->text(0), QStringLiteral("f2()"));
    QCOMPARE(a->child(1), g);
    QCOMPARE(bar.topLevelItem(0)->child(1), h);
    QCOMPARE(h->data(0, OutlineBar::LineRole).toInt(), 10);

    // A new entry goes between the kept ones.
    nodes.insert(nodes.begin() + 3, {1, QStringLiteral("new()"), 4, OutlineBar::FunctionIcon});
    nodes[4].parent = 1;
    nodes[5].parent = 0;
    shown = nodes;
    bar.setNodes(shown);
    QCOMPARE(a->child(1)->text(0), QStringLiteral("new()"));
    QCOMPARE(a->child(2), g);
    QCOMPARE(bar.topLevelItem(0)->child(1), h);

    // Lines alone.
    bar.setNodeLine(5, 42);
    QCOMPARE(h->data(0, OutlineBar::LineRole).toInt(), 42);
}

void TestOutlineBar::partOfTheSourceIsShown()
{
    OutlineBar bar;
    const QString name = QStringLiteral("Klass::run(int) : void");
    std::vector<Node> nodes{{-1, QStringLiteral("t"), 0}, {0, name, 0, OutlineBar::ClassIcon, 0, 5},
                            {1, name, 7, OutlineBar::FunctionIcon, 7, name.size() - 7}};
    bar.setNodes(nodes);
    QCOMPARE(treeOf(bar), (QStringList{QStringLiteral("t @0 -"), QStringLiteral(" Klass @0 i"),
                                       QStringLiteral("  run(int) : void @7 i")}));
}

void TestOutlineBar::keysAndJumps()
{
    OutlineBar bar;
    std::vector<Node> nodes{{-1, QStringLiteral("t"), 0}, {0, QStringLiteral("f()"), 12}};
    bar.setNodes(nodes);
    QSignalSpy jumps(&bar, &OutlineBar::jump);
    QSignalSpy tabs(&bar, &OutlineBar::tabPressed);

    bar.setCurrentItem(bar.topLevelItem(0)->child(0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QVERIFY(QApplication::sendEvent(&bar, &enter));
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.at(0).at(0).toInt(), 11);

    bar.setCurrentItem(bar.topLevelItem(0));
    QVERIFY(QApplication::sendEvent(&bar, &enter));
    QCOMPARE(jumps.count(), 1);

    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QVERIFY(QApplication::sendEvent(&bar, &tab));
    QCOMPARE(tabs.count(), 1);
}

QTEST_MAIN(TestOutlineBar)
#include "test_OutlineBar.moc"
