/*
 * Tests the table of lettered marks on its own and through the buffer. It covers named and unnamed
 * placement, how insertions and deletions move or drop marks, two marks at one position, the limit
 * of 26 letters, names outside a to z, and growth failures injected through PageAllocator. Each
 * test reads the table back as a string of letter-and-position pairs in the order getMarks gives
 * them.
 */
#include <QtTest>

#include "Buffer.h"
#include "MarkMgr.h"
#include "PageAllocator.h"

namespace {

// "a10 b20": the marks in table order.
QString marksOf(const MarkMgr &m)
{
    // Renders each mark as its letter followed by its position, separated by spaces; e.g. 'a' at
    // 10 and 'b' at 20 give "a10 b20", and no marks give an empty string.
    std::vector<Mark> marks;
    m.getMarks(marks);
    QStringList parts;
    for (const Mark &k : marks)
        parts << QString(QLatin1Char(k.name)) + QString::number(k.pos);
    return parts.join(QLatin1Char(' '));
}

// The same rendering, from the marks that the buffer reports.
QString marksOf(const Buffer &b)
{
    std::vector<Mark> marks;
    b.getMarks(marks);
    QStringList parts;
    for (const Mark &k : marks)
        parts << QString(QLatin1Char(k.name)) + QString::number(k.pos);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestMarkMgr : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after every test function; it sets the allocation-failure count back to 0
    // so that a failure armed in one test does not reach the next.
    void cleanup() { PageAllocator::failNthAllocation(0); }

    // Marks are at 10 and 20. An insertion at a mark's own position pushes that mark forward. A
    // deletion of [pos, pos + len) drops the marks inside it, and marks at or after its end move
    // back by len. So deleting 10..20 drops 'a' and brings 'b' to 10.
    void editsMoveMarks_data()
    {
        QTest::addColumn<bool>("insertion");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("len");
        QTest::addColumn<QString>("expected");
        QTest::newRow("insert at a mark moves it") << true << qint64(10) << qint64(5) << "a15 b25";
        QTest::newRow("insert after both") << true << qint64(21) << qint64(5) << "a10 b20";
        QTest::newRow("insert between") << true << qint64(11) << qint64(3) << "a10 b23";
        QTest::newRow("delete starting at a mark") << false << qint64(10) << qint64(10) << "b10";
        QTest::newRow("delete ending at a mark") << false << qint64(5) << qint64(5) << "a5 b15";
        QTest::newRow("delete before both") << false << qint64(0) << qint64(3) << "a7 b17";
        QTest::newRow("delete over both") << false << qint64(9) << qint64(12) << "";
        QTest::newRow("delete after both") << false << qint64(21) << qint64(4) << "a10 b20";
    }

    void editsMoveMarks()
    {
        QFETCH(bool, insertion);
        QFETCH(qint64, pos);
        QFETCH(qint64, len);
        QFETCH(QString, expected);
        MarkMgr m;
        QVERIFY(m.setMark(10, 'a'));
        QVERIFY(m.setMark(20, 'b'));
        if (insertion)
            m.onInserted(pos, len);
        else
            m.onDeleted(pos, len);
        QCOMPARE(marksOf(m), expected);
    }

    // Setting a letter that is already in use moves it instead of adding a second mark with that
    // letter.
    void settingALetterAgainMovesIt()
    {
        MarkMgr m;
        QVERIFY(m.setMark(5, 'c'));
        QVERIFY(m.setMark(30, 'c'));
        QCOMPARE(marksOf(m), QStringLiteral("c30"));
        QCOMPARE(m.markPosition('c'), qint64(30));
    }

    // When two marks share a position, markName gives the later one ('y'), and it is listed first.
    // The insertion at 7 moves both marks.
    void twoMarksAtOnePosition()
    {
        MarkMgr m;
        QVERIFY(m.setMark(7, 'x'));
        QVERIFY(m.setMark(7, 'y'));
        QCOMPARE(m.markName(7), 'y');
        QCOMPARE(marksOf(m), QStringLiteral("y7 x7"));
        m.onInserted(7, 2);
        QCOMPARE(marksOf(m), QStringLiteral("y9 x9"));
        // removeMark at 9 takes out only 'y'. Removing at 3, where there is no mark, changes
        // nothing.
        m.removeMark(9);
        QCOMPARE(marksOf(m), QStringLiteral("x9"));
        m.removeMark(3);
        QCOMPARE(marksOf(m), QStringLiteral("x9"));
    }

    // setMark without a name takes the next free letter. The calls at 100 down to 75 give 'a' at
    // 100 through 'z' at 75, and a 27th call fails.
    void allTwentySixLetters()
    {
        MarkMgr m;
        for (int i = 0; i < 26; ++i)
            QVERIFY(m.setMark(100 - i));
        QCOMPARE(m.count(), 26);
        QCOMPARE(m.markPosition('a'), qint64(100));
        QCOMPARE(m.markPosition('z'), qint64(75));
        QCOMPARE(m.markName(75), 'z');
        QVERIFY(!m.setMark(1));
        // Freeing 'd' makes it the first free letter, so the next unnamed mark gets 'd' at
        // position 1.
        m.removeMark(m.markPosition('d'));
        QVERIFY(m.setMark(1));
        QCOMPARE(m.markPosition('d'), qint64(1));
        std::vector<Mark> marks;
        QCOMPARE(m.getMarks(marks), 26);
        // getMarks returns all 26, ordered by position, and none of them carries a view.
        for (size_t i = 1; i < marks.size(); ++i)
            QVERIFY(marks[i - 1].pos <= marks[i].pos);
        for (const Mark &k : marks)
            QVERIFY(k.view == nullptr);
    }

    // Capital letters and '{' (just past 'z') are refused. Lookups report -1 for a letter that is
    // not set and char 0 for a position with no mark.
    void invalidNames()
    {
        MarkMgr m;
        QVERIFY(!m.setMark(1, 'A'));
        QVERIFY(!m.setMark(1, '{'));
        QCOMPARE(m.count(), 0);
        QCOMPARE(m.markPosition('A'), qint64(-1));
        QCOMPARE(m.markPosition('q'), qint64(-1));
        QCOMPARE(m.markName(1), char(0));
    }

    // failNthAllocation(1) makes the next allocation fail. The first setMark then fails and leaves
    // the table empty.
    void failedGrowthReportsFailure()
    {
        MarkMgr m;
        PageAllocator::failNthAllocation(1);
        QVERIFY(!m.setMark(3, 'a'));
        QCOMPARE(m.count(), 0);
        // Each mark goes at its own letter's code, 'a' through 'h', which fills the table to 8.
        for (char c = 'a'; c < 'a' + 8; ++c)
            QVERIFY(m.setMark(c, c));
        // The table is full at 8: growing fails, and the existing mark keeps its place.
        PageAllocator::failNthAllocation(1);
        QVERIFY(!m.setMark(500, 'b'));
        QCOMPARE(m.markPosition('b'), qint64('b'));
        PageAllocator::failNthAllocation(1);
        // An unnamed mark also fails when growth fails. The retry that follows succeeds and takes
        // 'i', the first letter after a–h.
        QVERIFY(!m.setMark(500));
        QCOMPARE(m.count(), 8);
        QVERIFY(m.setMark(500));
        QCOMPARE(m.markPosition('i'), qint64(500));
    }

    // The text "one\ntwo\r\nthree" gets 'a' at 4 and 'b' at 9, and an unnamed mark, 'c', also at
    // 9. The later mark at a position is listed first.
    void bufferMovesAndDropsMarks()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("one\ntwo\r\nthree")));
        QVERIFY(b.setMark(4, 'a'));
        QVERIFY(b.setMark(9, 'b'));
        QVERIFY(b.setMark(9));
        QCOMPARE(marksOf(b), QStringLiteral("a4 c9 b9"));
        // Inserting "xx" at 4 moves 'a' to 6 and the two marks at 9 to 11.
        QVERIFY(b.insertText(4, QStringLiteral("xx")));
        QCOMPARE(b.markPosition('a'), qint64(6));
        // Deleting [6, 9) drops 'a' at 6 and brings 11 back to 8, where markName still gives 'c',
        // the later of the two.
        QVERIFY(b.deleteText(6, 3));
        QCOMPARE(b.markPosition('a'), qint64(-1));
        QCOMPARE(b.markPosition('b'), qint64(8));
        QCOMPARE(b.markName(8), 'c');
        // Deleting the whole text removes every mark.
        b.basicDeleteText(0, b.size());
        QCOMPARE(marksOf(b), QString());
        QVERIFY(b.basicInsertText(0, QStringLiteral("abc")));
        QVERIFY(b.setMark(1, 'q'));
        // clear on a buffer with text also removes its marks.
        b.clear();
        QCOMPARE(marksOf(b), QString());
    }
};

QTEST_GUILESS_MAIN(TestMarkMgr)
#include "test_MarkMgr.moc"
