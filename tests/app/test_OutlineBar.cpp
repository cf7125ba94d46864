/*
 * Exercises the outline side bar through layouts built from parsed outline items. The helper
 * layoutOf fills an OutlineTable, builds a C++ layout from it and compares that layout with an
 * earlier one, and setOutline hands the result to the bar. The tests read the bar back through its
 * entry accessors, where entry 0 is the file title and entry e shows layout row e - 1. They also
 * drive the bar with key events and mouse clicks. The cases cover navigation and the jump and tab
 * signals, folding, how folds, the current entry and the scroll position carry over to a compared
 * layout, and how much a paint draws on a very large outline.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "OutlineBar.h"
#include "OutlineItem.h"
#include "OutlineItemMaker.h"
#include "OutlineLayout.h"
#include "OutlineTable.h"
#include "TestSeeds.h"

namespace {

// The default null before is passed to compareWith too; stateFollowsAComparedLayout relies on a
// layout built this way to make the bar start afresh.
std::shared_ptr<const OutlineLayout> layoutOf(const OutlineItems &items,
                                              const std::shared_ptr<const OutlineLayout> &before = nullptr)
{
    auto table = std::make_shared<OutlineTable>();
    for (OutlineItem it : items)
        table->take(it);
    // The last argument is the filter; an empty one keeps every row.
    auto layout = OutlineLayout::build(table, OutlineLayout::Syntax::Cpp, QString());
    layout->compareWith(before);
    return layout;
}

// A class A (line 1) with f (2) and g (3), a namespace n (5) with h (6), and B::k (8) under its group.
OutlineItems sample()
{
    return {outlineItem(OutlineItem::Class, 20, QStringLiteral("A"), 1),
            outlineItem(OutlineItem::Function, 21, QStringLiteral("f() : void"), 2),
            outlineItem(OutlineItem::Function, 21, QStringLiteral("g() : void"), 3),
            outlineItem(OutlineItem::Namespace, 20, QStringLiteral("n"), 5),
            outlineItem(OutlineItem::Function, 21, QStringLiteral("h() : int "), 6),
            outlineItem(OutlineItem::Function, 20, QStringLiteral("B::k() : void "), 8)};
}

// Each entry shown (folded ones' children left out): indentation, text, line, "+" for a folded one.
QStringList shownOf(const OutlineBar &bar)
{
    QStringList out;
    for (int e = 0; e < bar.entryCount(); ++e) {
        // An empty rect marks an entry hidden under a folded ancestor.
        if (bar.entryRect(e).isEmpty())
            continue;
        out << QStringLiteral("%1%2 @%3%4")
                   .arg(QString(bar.depth(e), QLatin1Char(' ')), bar.text(e))
                   .arg(bar.data(e, OutlineBar::LineRole).toInt())
                   .arg(bar.hasChildren(e) && !bar.isExpanded(e) ? QStringLiteral(" +") : QString());
    }
    return out;
}

void press(OutlineBar &bar, int key, const QString &text = QString())
{
    // The text matters: Return and typed letters such as "h" reach the bar with it. sendEvent
    // delivers the event at once, so each check can follow its press directly.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&bar, &e);
}

} // namespace

class TestOutlineBar : public QObject
{
    Q_OBJECT

private slots:
    void keysAndJumps();
    void foldingHidesEntries();
    void stateFollowsAComparedLayout();
    void drawsOnlyWhatShows();
};

void TestOutlineBar::keysAndJumps()
{
    OutlineBar bar;
    bar.resize(300, 400);
    bar.setOutline(QStringLiteral("t.cpp"), layoutOf(sample()));
    // Eight entries: the title, A with f and g, n with h, and the group B with k.
    QCOMPARE(shownOf(bar), (QStringList{QStringLiteral("t.cpp @0"), QStringLiteral(" A @1"),
                                        QStringLiteral("  f() : void @2"), QStringLiteral("  g() : void @3"),
                                        QStringLiteral(" n @5"), QStringLiteral("  h() : int  @6"),
                                        QStringLiteral(" B @0"), QStringLiteral("  k() : void  @8")}));
    QSignalSpy jumps(&bar, &OutlineBar::jump);
    QSignalSpy tabs(&bar, &OutlineBar::tabPressed);

    bar.setCurrentEntry(2);
    press(bar, Qt::Key_Return, QStringLiteral("\r"));
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.at(0).at(0).toInt(), 1);
    // Neither the title nor a qualifier has a line.
    for (const int entry : {0, 6}) {
        bar.setCurrentEntry(entry);
        press(bar, Qt::Key_Enter, QStringLiteral("\r"));
        // The count stays at one after each of the two presses.
        QCOMPARE(jumps.count(), 1);
    }
    // Tab is reported through tabPressed and does not move the current entry.
    press(bar, Qt::Key_Tab, QStringLiteral("\t"));
    QCOMPARE(tabs.count(), 1);

    // Up and down walk the entries shown; left folds, then goes to the parent; right unfolds, then goes in.
    bar.setCurrentEntry(1);
    press(bar, Qt::Key_Down);
    QCOMPARE(bar.currentEntry(), 2);
    // f is a leaf, so Left goes to its parent A.
    press(bar, Qt::Key_Left);
    QCOMPARE(bar.currentEntry(), 1);
    // A is expanded, so this Left folds it and A stays current.
    press(bar, Qt::Key_Left);
    QVERIFY(!bar.isExpanded(1));
    press(bar, Qt::Key_Down);
    // With A folded, Down skips f and g and lands on n, entry 4.
    QCOMPARE(bar.currentEntry(), 4);
    press(bar, Qt::Key_Up);
    press(bar, Qt::Key_Right);
    QVERIFY(bar.isExpanded(1));
    press(bar, Qt::Key_Right);
    // On an expanded A, Right goes to its first child f.
    QCOMPARE(bar.currentEntry(), 2);
    press(bar, Qt::Key_End);
    QCOMPARE(bar.currentEntry(), 7);
    press(bar, Qt::Key_Home);
    QCOMPARE(bar.currentEntry(), 0);
    // Typing a name's start finds it.
    press(bar, Qt::Key_H, QStringLiteral("h"));
    // From the title, "h" skips n (entry 4) and finds h(), entry 5.
    QCOMPARE(bar.currentEntry(), 5);
}

void TestOutlineBar::foldingHidesEntries()
{
    OutlineBar bar;
    bar.resize(300, 400);
    bar.show();
    // The mouse click below needs an exposed viewport to land on.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setOutline(QStringLiteral("t.cpp"), layoutOf(sample()));
    // A click on A's arrow folds it; the entries below move up into its children's place.
    const QRect a = bar.entryRect(1);
    // The x position is A's depth times the style's tree indentation plus 5 pixels, where the bar
    // puts A's arrow; y is the middle of A's row.
    QTest::mouseClick(bar.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar.depth(1) * bar.style()->pixelMetric(QStyle::PM_TreeViewIndentation) + 5, a.center().y()));
    QVERIFY(!bar.isExpanded(1));
    QCOMPARE(bar.currentEntry(), 1);
    QVERIFY(bar.entryRect(2).isEmpty());
    QCOMPARE(bar.entryRect(4).top(), bar.entryRect(1).bottom() + 1);
    QCOMPARE(bar.entryAt(bar.entryRect(4).center()), 4);
    // The six entries are the title, A, n, h, B and k.
    QCOMPARE(shownOf(bar).size(), 6);
    // The title folds all.
    bar.setExpanded(0, false);
    QCOMPARE(shownOf(bar), QStringList{QStringLiteral("t.cpp @0 +")});
    // A point one row below the title hits no entry now that the title's row is the only one
    // shown.
    QCOMPARE(bar.entryAt(bar.entryRect(0).center() + QPoint(0, bar.entryRect(0).height())), -1);
    bar.setExpanded(0, true);
    QCOMPARE(shownOf(bar).size(), 6);
    // Unfolding the title leaves A folded, as it was before the title was folded.
    QVERIFY(!bar.isExpanded(1));
    // * unfolds everything under the current entry.
    bar.setCurrentEntry(0);
    press(bar, Qt::Key_Asterisk, QStringLiteral("*"));
    QCOMPARE(shownOf(bar).size(), 8);
}

// A new layout compared with the one shown: the entries of the runs the two share keep their folds and stay
// current and first in view; the rest start unfolded. A layout not compared with it starts afresh.
void TestOutlineBar::stateFollowsAComparedLayout()
{
    // Each seed gives a different random outline and state, and the seed is passed to the checks
    // so that a failure can be traced back to it.
    for (const quint32 seed : testSeeds({11, 12, 13, 14, 15, 16, 17, 18})) {
        QRandomGenerator rng(seed);
        OutlineItems items;
        for (int i = 0; i < 300; ++i) {
            // The first item is always a class; after it, rng.bounded(3) > 0 makes about two in
            // three of the items functions made with the member arguments. Item i gets line i + 1.
            const bool member = !items.empty() && rng.bounded(3) > 0;
            items.push_back(outlineItem(member ? OutlineItem::Function : OutlineItem::Class, member ? 21 : 20,
                                        QStringLiteral("e%1").arg(i), uint32_t(i + 1)));
        }
        OutlineBar bar;
        bar.resize(300, 200);
        bar.setOutline(QStringLiteral("t.cpp"), layoutOf(items));
        // Indexes run from 1 to items.size(), so the title is never folded here.
        for (int k = 0; k < 20; ++k)
            bar.setExpanded(1 + rng.bounded(int(items.size())), false);
        bar.setCurrentEntry(1 + rng.bounded(int(items.size())));
        bar.verticalScrollBar()->setValue(rng.bounded(bar.verticalScrollBar()->maximum() + 1));
        // The entry at the viewport's top-left corner is the first one in view.
        const int firstShown = bar.entryAt(QPoint(1, 0));
        std::vector<bool> folded;
        for (int e = 0; e < bar.entryCount(); ++e)
            folded.push_back(bar.hasChildren(e) && !bar.isExpanded(e));
        const int current = bar.currentEntry();
        const std::shared_ptr<const OutlineLayout> before = bar.layout();

        // Some entries replaced in the middle.
        const int at = 1 + rng.bounded(int(items.size()) - 20);
        const int removed = rng.bounded(10);
        OutlineItems changed(items.begin(), items.begin() + at);
        for (int k = 0; k < int(rng.bounded(10)); ++k)
            changed.push_back(outlineItem(OutlineItem::Class, 20, QStringLiteral("new%1").arg(k), 0));
        changed.insert(changed.end(), items.begin() + at + removed, items.end());
        const auto after = layoutOf(changed, before);
        const int front = int(after->sameFront());
        const int back = int(after->sameBack());
        // shift is the change in row count, which is also the change in entry count, since the
        // title adds one entry to each.
        const int shift = int(after->size()) - int(before->size());
        bar.setOutline(QStringLiteral("t.cpp"), after);
        const QByteArray where = QByteArray::number(seed);
        for (int e = 1; e < bar.entryCount(); ++e) {
            // Entry e maps back to old entry e within the shared front run, or to old entry e -
            // shift within the last back entries. For example, with back = 5 and shift = 3, the
            // last entry of a bar of 310 entries maps to old entry 306. Any other entry has no old
            // entry and must start unfolded.
            const int old = e <= front ? e : e >= bar.entryCount() - back ? e - shift : -1;
            const bool wasFolded = old >= 0 && folded[size_t(old)];
            QVERIFY2((bar.hasChildren(e) && !bar.isExpanded(e)) == (wasFolded && bar.hasChildren(e)), where);
            if (old >= 0)
                QCOMPARE(bar.text(e), before->text(size_t(old - 1)).toString());
        }
        // The back run is tested against the old entry count, size() + 1. An entry that falls
        // outside both runs maps to -1, meaning no current entry.
        const int mapped = current <= front ? current
                           : current >= int(before->size()) + 1 - back ? current + shift
                                                                     : -1;
        QCOMPARE(bar.currentEntry(), mapped);
        const int mappedFirst = firstShown <= front ? firstShown
                                : firstShown >= int(before->size()) + 1 - back ? firstShown + shift
                                                                             : -1;
        // When the view is scrolled to its maximum, the bar cannot bring the mapped entry to the
        // top, so it is checked only below the maximum.
        if (mappedFirst >= 0 && bar.verticalScrollBar()->value() < bar.verticalScrollBar()->maximum())
            QVERIFY2(bar.entryAt(QPoint(1, 0)) == mappedFirst, where);

        // Not compared with it: all afresh.
        bar.setOutline(QStringLiteral("t.cpp"), layoutOf(items));
        QCOMPARE(bar.currentEntry(), -1);
        for (int e = 0; e < bar.entryCount(); ++e)
            QVERIFY(!bar.hasChildren(e) || bar.isExpanded(e));
        QCOMPARE(bar.verticalScrollBar()->value(), 0);
    }
}

// However many entries, a paint draws those in view and a new layout costs nothing per entry.
void TestOutlineBar::drawsOnlyWhatShows()
{
    OutlineItems items;
    // The qualifier is i / 2, so every two consecutive items share a class name, for example C0
    // for i = 0 and i = 1.
    for (int i = 0; i < 200000; ++i)
        items.push_back(
            outlineItem(OutlineItem::Function, 20, QStringLiteral("C%1::f() : void ").arg(i / 2), uint32_t(i + 1)));
    OutlineBar bar;
    bar.resize(300, 400);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setOutline(QStringLiteral("big.cpp"), layoutOf(items));
    // One title, plus 100000 group entries, plus 200000 function entries.
    QCOMPARE(bar.entryCount(), 1 + 300000);
    // One extra row is counted for a row only partly in view.
    const int inView = bar.viewport()->height() / bar.entryRect(0).height() + 1;
    // repaint paints at once, so largestBatch already reflects this paint.
    bar.viewport()->repaint();
    QVERIFY(bar.largestBatch() > 0);
    QVERIFY(bar.largestBatch() <= inView);
    bar.setCurrentEntry(bar.entryCount() - 1);
    bar.viewport()->repaint();
    // Making the last entry current scrolls it to the bottom of the viewport.
    QCOMPARE(bar.entryAt(QPoint(1, bar.viewport()->height() - 1)), bar.entryCount() - 1);
    // One entry more in the middle.
    items.insert(items.begin() + 100000, outlineItem(OutlineItem::Function, 20, QStringLiteral("X::g() : void "), 1));
    bar.setOutline(QStringLiteral("big.cpp"), layoutOf(items, bar.layout()));
    // The last entry lies in the run shared at the back, so it stays current after the entries
    // grew by two.
    QCOMPARE(bar.currentEntry(), bar.entryCount() - 1);
    bar.viewport()->repaint();
    QVERIFY(bar.largestBatch() <= inView);
}

QTEST_MAIN(TestOutlineBar)
#include "test_OutlineBar.moc"
