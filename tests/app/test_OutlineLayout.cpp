/*
 * Checks OutlineTable and OutlineLayout without a GUI. The helper tableOf fills a table,
 * optionally linked to the table of an earlier parse, and finishes it, and the layouts are built
 * from such tables. The cases cover names shared between tables while the items agree, withLines
 * carrying new line numbers into rows that are otherwise unchanged, and the front and back runs
 * that compareWith finds, including one that filters.
 */
#include <QtTest>

#include "OutlineItem.h"
#include "OutlineItemMaker.h"
#include "OutlineLayout.h"
#include "OutlineTable.h"

namespace {

// Unlike layoutOf in the bar's tests, this helper calls finish() after the last item.
std::shared_ptr<OutlineTable> tableOf(const OutlineItems &items, std::shared_ptr<const OutlineTable> before = nullptr)
{
    auto table = std::make_shared<OutlineTable>(std::move(before));
    for (OutlineItem it : items)
        table->take(it);
    table->finish();
    return table;
}

OutlineItems members(int n, uint32_t firstLine)
{
    OutlineItems items{outlineItem(OutlineItem::Class, 20, QStringLiteral("Klass"), firstLine)};
    for (int i = 0; i < n; ++i)
        items.push_back(
            outlineItem(OutlineItem::Function, 21, QStringLiteral("m%1() : int").arg(i), firstLine + 1 + uint32_t(i)));
    items.push_back(
        outlineItem(OutlineItem::Function, 20, QStringLiteral("Klass::out(int x) : void "), firstLine + 100));
    return items;
}

QStringList rowsOf(const OutlineLayout &layout)
{
    QStringList out;
    for (size_t r = 0; r < layout.size(); ++r) {
        const OutlineLayout::Row &row = layout.row(r);
        // In the expected rows, end is one past the last row under a row. Klass at row 0 has m0 to
        // m2 in rows 1 to 3, so its end is 4, and a leaf at row r has end r + 1.
        out << QStringLiteral("%1%2 @%3 i%4 end %5")
                   .arg(QString(row.depth, QLatin1Char(' ')), layout.text(r))
                   .arg(row.line)
                   .arg(int(row.icon))
                   .arg(row.end);
    }
    return out;
}

} // namespace

class TestOutlineLayout : public QObject
{
    Q_OBJECT

private slots:
    void tableSharesNamesWhileItemsAgree();
    void movedLinesKeepTheRows();
    void comparedRunsAtBothEnds();
};

// A parse that finds the same items as the one before holds no second copy of their names; from the first item
// that differs it holds its own.
void TestOutlineLayout::tableSharesNamesWhileItemsAgree()
{
    const auto first = tableOf(members(50, 1));
    const auto moved = tableOf(members(50, 4), first);
    QVERIFY(moved->sharesNamesWith(*first));
    QVERIFY(moved->sameStructure(*first));
    QCOMPARE(moved->entry(3).line, 7u);

    OutlineItems changed = members(50, 1);
    // Index 30 is m29, since index 0 is the class.
    changed[30].name = QStringLiteral("renamed() : int");
    const auto other = tableOf(changed, first);
    QVERIFY(!other->sharesNamesWith(*first));
    QVERIFY(!other->sameStructure(*first));
    for (size_t i = 0; i < changed.size(); ++i)
        QCOMPARE(other->name(i).toString(), changed[i].name);
    // Below twice the size, which the shared front that the table does not copy again accounts
    // for.
    QVERIFY(other->names().size() < 2 * first->names().size());

    const auto shorter = tableOf(members(10, 1), first);
    QVERIFY(!shorter->sameStructure(*first));
    // Index 10 is m9, the last member, since index 0 is Klass.
    QCOMPARE(shorter->name(10).toString(), QStringLiteral("m9() : int"));
}

void TestOutlineLayout::movedLinesKeepTheRows()
{
    const auto first = tableOf(members(3, 1));
    const auto layout = OutlineLayout::build(first, OutlineLayout::Syntax::Cpp, QString());
    QCOMPARE(rowsOf(*layout), (QStringList{QStringLiteral(" Klass @1 i1 end 4"), QStringLiteral("  m0() : int @2 i2 end 2"),
                                          QStringLiteral("  m1() : int @3 i2 end 3"), QStringLiteral("  m2() : int @4 i2 end 4"),
                                          QStringLiteral(" Klass @0 i1 end 6"),
                                          QStringLiteral("  out(int x) : void  @101 i2 end 6")}));
    // The new table is linked to first and moves every line by 10.
    const auto moved = layout->withLines(tableOf(members(3, 11), first));
    QStringList expected = rowsOf(*layout);
    // The trailing space in each pattern keeps "@1 " from matching inside "@101 " or "@11 ". The
    // group row's "@0 " is left as it is.
    expected.replaceInStrings(QStringLiteral("@1 "), QStringLiteral("@11 "));
    expected.replaceInStrings(QStringLiteral("@2 "), QStringLiteral("@12 "));
    expected.replaceInStrings(QStringLiteral("@3 "), QStringLiteral("@13 "));
    expected.replaceInStrings(QStringLiteral("@4 "), QStringLiteral("@14 "));
    expected.replaceInStrings(QStringLiteral("@101 "), QStringLiteral("@111 "));
    QCOMPARE(rowsOf(*moved), expected);
    moved->compareWith(layout);
    // Only the lines changed, so every row belongs to the front run.
    QCOMPARE(moved->sameFront(), layout->size());
    QCOMPARE(moved->comparedWith(), std::shared_ptr<const OutlineLayout>(layout));
}

void TestOutlineLayout::comparedRunsAtBothEnds()
{
    const auto before = OutlineLayout::build(tableOf(members(20, 1)), OutlineLayout::Syntax::Cpp, QString());
    OutlineItems items = members(20, 1);
    items.insert(items.begin() + 8, outlineItem(OutlineItem::Function, 21, QStringLiteral("added() : int"), 9));
    items.erase(items.begin() + 12);
    const auto after = OutlineLayout::build(tableOf(items), OutlineLayout::Syntax::Cpp, QString());
    after->compareWith(before);
    QCOMPARE(after->sameFront(), size_t(8));
    // before has 23 rows: Klass, m0 to m19, the group and out. "added" goes in before m7, and
    // erasing index 12 then removes m10. The front run is rows 0 to 7 (Klass to m6), and the back
    // run is old rows 12 to 22, 23 - 12 = 11 rows.
    QCOMPARE(after->sameBack(), before->size() - 12);
    // Filtered: a filter keeps its groups.
    const auto filtered = OutlineLayout::build(tableOf(items), OutlineLayout::Syntax::Cpp, QStringLiteral("OUT"));
    // The upper-case filter still matches the lower-case out, and out's group row Klass is kept
    // with it; end 2 now counts only these two rows.
    QCOMPARE(rowsOf(*filtered), (QStringList{QStringLiteral(" Klass @0 i1 end 2"),
                                            QStringLiteral("  out(int x) : void  @101 i2 end 2")}));
}

QTEST_GUILESS_MAIN(TestOutlineLayout)
#include "test_OutlineLayout.moc"
