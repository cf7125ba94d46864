/*
 * Tests GapBuffer's growth, gap placement and clamping rules, and GapVector's growth, by checking
 * each against a QString or std::vector model. The helpers insert text, read all of it back past
 * the gap with read, and use makeWithGap to start from a known layout with a one-unit gap at a
 * chosen place. PageAllocator::failNthAllocation(1) makes the next allocation fail and
 * failNthAllocation(0) only starts counting, which allocationsSinceHook reports. cleanup disarms
 * the hook after every test so an armed failure cannot reach the next one. Failure tests compare a
 * State snapshot taken before and after a refused edit.
 */
#include <QRandomGenerator>
#include <QtTest>
#include <vector>

#include "GapBuffer.h"
#include "GapVector.h"
#include "PageAllocator.h"

namespace {

// Builds a QString of exactly length() units and has read fill its UTF-16 storage, so the gap
// never shows in the result.
QString content(const GapBuffer &g)
{
    QString s(g.length(), QChar(0));
    g.read(0, reinterpret_cast<char16_t *>(s.data()), g.length());
    return s;
}

// Units cycle through a..z starting at offset, so letters(3, 25) is "zab", because 25 % 26 gives z
// and 26 % 26 wraps to a.
QString letters(qsizetype n, int offset = 0)
{
    QString s(n, QChar(0));
    for (qsizetype i = 0; i < n; ++i)
        s[i] = QChar(char16_t(u'a' + (i + offset) % 26));
    return s;
}

// Passes GapBuffer::insert's success flag back so each caller can check it with QVERIFY.
bool insert(GapBuffer &g, qint64 pos, const QString &s)
{
    return g.insert(pos, reinterpret_cast<const char16_t *>(s.utf16()), s.size());
}

// length units of text with a one-unit gap at gapAt (a removal through the gap leaves it there).
void makeWithGap(GapBuffer &g, QString &model, qint64 length, qint64 gapAt)
{
    // One extra unit, because the removal below takes one and the text must end up length units
    // long.
    model = letters(length + 1);
    QVERIFY(insert(g, 0, model));
    g.removeRange(gapAt, gapAt + 1);
    model.remove(gapAt, 1);
    QCOMPARE(g.gapPos(), gapAt);
    QCOMPARE(g.gapLen(), qint64(1));
}

// Holds everything a caller can see about a buffer; the defaulted == compares all five fields, so
// one comparison shows that a failed edit changed nothing.
struct State
{
    qint64 length, gapPos, gapLen, endReserve;
    QString text;
    bool operator==(const State &o) const = default;
};

State stateOf(const GapBuffer &g)
{
    return {g.length(), g.gapPos(), g.gapLen(), g.endReserve(), content(g)};
}

} // namespace

class TestGapBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Disarms any failure left by a test, so only the test that sets the hook sees it.
    void cleanup() { PageAllocator::failNthAllocation(0); }

    // Each row pairs a first insertion's length with the block it should get, eight times the
    // smallest power of two that holds it: 9 needs 16, 1000 needs 1024 and 1025 needs 2048.
    void firstInsertionAllocatesPowerOfTwoTimesEight_data()
    {
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("capacity");
        QTest::newRow("1") << 1 << 8;
        QTest::newRow("8") << 8 << 8;
        QTest::newRow("9") << 9 << 16;
        QTest::newRow("1000") << 1000 << 1024;
        QTest::newRow("1025") << 1025 << 2048;
    }

    void firstInsertionAllocatesPowerOfTwoTimesEight()
    {
        QFETCH(int, len);
        QFETCH(int, capacity);
        GapBuffer g;
        PageAllocator::failNthAllocation(0);
        QVERIFY(insert(g, 0, letters(len)));
        QCOMPARE(PageAllocator::allocationsSinceHook(), 1);
        QCOMPARE(g.capacity(), qint64(capacity));
        // A first insertion leaves no gap, and all spare units follow the text; for example, 9
        // units in a 16-unit block leave an end reserve of 7.
        QCOMPARE(g.gapLen(), qint64(0));
        QCOMPARE(g.endReserve(), qint64(capacity - len));
        QCOMPARE(content(g), letters(len));
    }

    // A text loaded whole fills its block from the start; the first edits at its top must find room in that
    // block, since a second block would hold another copy of the whole text.
    void firstEditsInsideALoadedTextTakeNoNewBlock()
    {
        GapBuffer g;
        const int n = 300000;
        QVERIFY(g.reserveEnd(n));
        const qint64 capacity = g.capacity();
        QString model = letters(n);
        QVERIFY(insert(g, 0, model));
        QCOMPARE(g.capacity(), capacity);
        // Any new block now fails: the edits must do without one.
        PageAllocator::failNthAllocation(1);
        // Each round edits both the top and the fixed offset n / 2, so the gap has to travel about
        // 150,000 units each way; 100 rounds add 300 units to the block's free space.
        for (int i = 0; i < 100; ++i) {
            QVERIFY(insert(g, 0, QStringLiteral("ab")));
            model.insert(0, QStringLiteral("ab"));
            QVERIFY(insert(g, n / 2, QStringLiteral("c")));
            model.insert(n / 2, u'c');
        }
        QCOMPARE(PageAllocator::allocationsSinceHook(), 0);
        QCOMPARE(g.capacity(), capacity);
        QCOMPARE(content(g), model);
        // And the gap it opened is a modest one.
        QVERIFY(g.gapLen() <= 65536);
    }

    // Once the gap sits inside the text, each append at the end must go into the end reserve
    // without moving it.
    void typingAtEndNeverMovesGap()
    {
        GapBuffer g;
        QString model = letters(10000);
        QVERIFY(insert(g, 0, model));
        // The tail of 9,990 units is more than 10,000 / 1024: the gap moves to the insertion.
        QVERIFY(insert(g, 10, QStringLiteral("X")));
        model.insert(10, u'X');
        // The gap ends just after the inserted X, at 10 + 1.
        QCOMPARE(g.gapPos(), qint64(11));
        QVERIFY(g.gapLen() > 0);
        for (int i = 0; i < 3000; ++i) {
            // The appended unit cycles through the digits 0 to 9.
            const QString key(QChar(u'0' + i % 10));
            QVERIFY(insert(g, g.length(), key));
            model += key;
            QCOMPARE(g.gapPos(), qint64(11));
        }
        QCOMPARE(content(g), model);
    }

    // A tail of at most length / 1024 units is moved instead of the gap. 4096 / 1024 = 4, so a
    // tail of 4 is shifted and 5 is not, and 1023 / 1024 = 0 refuses even a tail of 1. The last
    // two rows show the limit at 8M is 4096, although 8M / 1024 is 8192.
    void shortTailIsShifted_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("tail");
        QTest::addColumn<bool>("shifted");
        QTest::newRow("4096: tail 4 = length/1024") << qint64(4096) << qint64(4) << true;
        QTest::newRow("4096: tail 5") << qint64(4096) << qint64(5) << false;
        QTest::newRow("1023: tail 1 > length/1024") << qint64(1023) << qint64(1) << false;
        QTest::newRow("tail 4096 of 8M") << qint64(8 << 20) << qint64(4096) << true;
        QTest::newRow("tail 4097 of 8M") << qint64(8 << 20) << qint64(4097) << false;
    }

    // First block: inserting two units with tail units after them keeps the gap at 100 when the
    // tail is shifted, and otherwise moves the gap to just after XY. Second block: removing two
    // units that end where the tail begins either slides the tail down and adds the two freed
    // units to the end reserve, or moves the gap to the removal.
    void shortTailIsShifted()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, tail);
        QFETCH(bool, shifted);
        {
            GapBuffer g;
            QString model;
            makeWithGap(g, model, length, 100);
            // For example, a length of 4096 and a tail of 4 give position 4092.
            const qint64 pos = length - tail;
            QVERIFY(insert(g, pos, QStringLiteral("XY")));
            model.insert(pos, QStringLiteral("XY"));
            QCOMPARE(g.gapPos(), shifted ? qint64(100) : pos + 2);
            QCOMPARE(content(g), model);
        }
        {
            GapBuffer g;
            QString model;
            makeWithGap(g, model, length, 100);
            // The removal ends at length - tail, so exactly tail units follow it.
            const qint64 first = length - tail - 2;
            const qint64 reserve = g.endReserve();
            g.removeRange(first, first + 2);
            model.remove(first, 2);
            QCOMPARE(g.gapPos(), shifted ? qint64(100) : first);
            QCOMPARE(g.endReserve(), shifted ? reserve + 2 : reserve);
            QCOMPARE(content(g), model);
        }
    }

    // Index 1999 is the last unit of the 2000, and it lies behind the gap at 100. Removing it
    // leaves the gap alone, and the freed unit joins the end reserve.
    void deletingLastUnitBehindGapFeedsEndReserve()
    {
        GapBuffer g;
        QString model;
        makeWithGap(g, model, 2000, 100);
        const State before = stateOf(g);
        g.removeRange(1999, 2000);
        QCOMPARE(g.gapPos(), before.gapPos);
        QCOMPARE(g.gapLen(), before.gapLen);
        QCOMPARE(g.endReserve(), before.endReserve + 1);
        QCOMPARE(content(g), model.left(1999));
    }

    // The removal of 1000..2000 covers the gap at 1500, so nothing of the text remains after the
    // gap.
    void deletingToEndThroughGapStaysReadable()
    {
        GapBuffer g;
        QString model;
        makeWithGap(g, model, 2000, 1500);
        g.removeRange(1000, 2000);
        model.truncate(1000);
        // The gap now ends the text and is merged into the end reserve.
        QCOMPARE(g.gapPos(), qint64(0));
        QCOMPARE(g.gapLen(), qint64(0));
        // Appending afterwards checks that the first 1000 units still read correctly and that new
        // text goes after them.
        QVERIFY(insert(g, g.length(), QStringLiteral("appended")));
        model += QStringLiteral("appended");
        QCOMPARE(content(g), model);
    }

    // The columns are the first text length, how many units are cut from the front to form the
    // gap, the units appended, and the expected allocations and capacity. Row one: the gap is 500
    // and the reserve is 1024 - 1000 = 24, so the 524 free units are split into a gap of 262 and a
    // reserve of 262 - 100 = 162. Row three has only 50 + 24 = 74 free units for 100, so it needs
    // a new block.
    void reserveEndRebalancesLargeBlocks_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("appended");
        QTest::addColumn<int>("allocations");
        QTest::addColumn<qint64>("capacity");
        QTest::newRow("1024 units, gap twice the need: rebalanced") << 1000 << 500 << 100 << 0 << qint64(1024);
        QTest::newRow("512 units: below 1024, new block") << 500 << 250 << 50 << 1 << qint64(1024);
        QTest::newRow("gap too small: new block") << 1000 << 50 << 100 << 1 << qint64(2048);
    }

    void reserveEndRebalancesLargeBlocks()
    {
        QFETCH(int, initial);
        QFETCH(int, removed);
        QFETCH(int, appended);
        QFETCH(int, allocations);
        QFETCH(qint64, capacity);
        GapBuffer g;
        QString model = letters(initial);
        QVERIFY(insert(g, 0, model));
        g.removeRange(0, removed);
        model.remove(0, removed);
        // Removing from position 0 leaves the removed units as a gap at the front.
        QCOMPARE(g.gapLen(), qint64(removed));
        const qint64 freeUnits = g.gapLen() + g.endReserve();
        PageAllocator::failNthAllocation(0);
        QVERIFY(insert(g, g.length(), letters(appended, 3)));
        model += letters(appended, 3);
        QCOMPARE(PageAllocator::allocationsSinceHook(), allocations);
        QCOMPARE(g.capacity(), capacity);
        if (allocations == 0) {
            QCOMPARE(g.gapLen(), freeUnits / 2);
            // For row one, 524 - 262 - 100 gives 162.
            QCOMPARE(g.endReserve(), freeUnits - freeUnits / 2 - appended);
        }
        QCOMPARE(content(g), model);
    }

    void reserveGapDoublesAndSplitsFreeSpace()
    {
        GapBuffer g;
        QVERIFY(insert(g, 0, letters(8)));
        QCOMPARE(g.capacity(), qint64(8));
        QVERIFY(insert(g, 0, QStringLiteral("X")));
        // C = 16: a block of 2C - length = 24, gap and end reserve C - length = 8 each.
        QCOMPARE(g.capacity(), qint64(24));
        // The gap starts just after the X, and the X took one of its 8 units, which leaves 7.
        QCOMPARE(g.gapPos(), qint64(1));
        QCOMPARE(g.gapLen(), qint64(7));
        QCOMPARE(g.endReserve(), qint64(8));
        QCOMPARE(content(g), QStringLiteral("X") + letters(8));
    }

    // -5 moves the gap to 0. 50 equals the length, and it leaves gapPos at 0 rather than 50. Only
    // 49 puts the gap at 49. at returns 0 for indexes outside 0..length-1.
    void moveGapBounds()
    {
        GapBuffer g;
        g.moveGap(3); // no block: nothing
        QString model;
        makeWithGap(g, model, 50, 20);
        g.moveGap(-5);
        QCOMPARE(g.gapPos(), qint64(0));
        g.moveGap(50);
        QCOMPARE(g.gapPos(), qint64(0));
        g.moveGap(49);
        QCOMPARE(g.gapPos(), qint64(49));
        QCOMPARE(content(g), model);
        QCOMPARE(QChar(g.at(49)), model[49]);
        QCOMPARE(int(g.at(50)), 0);
        QCOMPARE(int(g.at(-1)), 0);
    }

    // The text is "abcdef" with the gap after "abc". A negative index is clamped to 0 while the
    // count stays 3, which gives "abc". A count past the end stops at the end. A read at the end,
    // or with a zero or negative count, returns nothing.
    void readClamps_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << qint64(0) << qint64(6) << QStringLiteral("abcdef");
        QTest::newRow("across the gap") << qint64(2) << qint64(3) << QStringLiteral("cde");
        QTest::newRow("negative index") << qint64(-2) << qint64(3) << QStringLiteral("abc");
        QTest::newRow("count past the end") << qint64(4) << qint64(10) << QStringLiteral("ef");
        QTest::newRow("at the end") << qint64(6) << qint64(1) << QString();
        QTest::newRow("zero count") << qint64(1) << qint64(0) << QString();
        QTest::newRow("negative count") << qint64(1) << qint64(-3) << QString();
    }

    void readClamps()
    {
        QFETCH(qint64, index);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        GapBuffer g;
        QVERIFY(insert(g, 0, QStringLiteral("abdef")));
        // Inserting "c" at 2 leaves the gap after it at 3, so the "across the gap" row reads units
        // 2..4 on both sides of it.
        QVERIFY(insert(g, 2, QStringLiteral("c"))); // gap after "abc"
        QCOMPARE(g.gapPos(), qint64(3));
        // 16 zeroed units hold the longest expected read of 6, and the QString is built from the
        // returned count only.
        char16_t buf[16] = {};
        const qint64 n = g.read(index, buf, count);
        QCOMPARE(QString(reinterpret_cast<QChar *>(buf), n), expected);
        // A buffer that has never taken a block reads 0 units.
        GapBuffer empty;
        QCOMPARE(empty.read(0, buf, 4), qint64(0));
    }

    // A start of -4 is clamped to 0, so "ab" goes. An end of 100 is clamped to the length.
    // Reversed bounds (2, 1) and a start past the end (5 of 3) remove nothing.
    void removeRangeClamps()
    {
        GapBuffer g;
        QVERIFY(insert(g, 0, QStringLiteral("abcdef")));
        g.removeRange(-4, 2);
        QCOMPARE(content(g), QStringLiteral("cdef"));
        g.removeRange(3, 100);
        QCOMPARE(content(g), QStringLiteral("cde"));
        g.removeRange(2, 1);
        g.removeRange(5, 9);
        QCOMPARE(content(g), QStringLiteral("cde"));
    }

    // The second insertion at 7 opens a gap, so clear is tested with one present. After clear,
    // length is 0, the block is kept, the gap at 0 gets half the free units, and the reserve gets
    // cap - cap / 2, so any odd unit goes there.
    void clearKeepsBlockAndSplitsFreeUnits()
    {
        GapBuffer g;
        QVERIFY(insert(g, 0, letters(100)));
        QVERIFY(insert(g, 7, letters(3)));
        const qint64 cap = g.capacity();
        g.clear();
        QCOMPARE(g.length(), qint64(0));
        QCOMPARE(g.capacity(), cap);
        QCOMPARE(g.gapPos(), qint64(0));
        QCOMPARE(g.gapLen(), cap / 2);
        QCOMPARE(g.endReserve(), cap - cap / 2);
        QVERIFY(insert(g, 0, QStringLiteral("new")));
        QCOMPARE(content(g), QStringLiteral("new"));
    }

    void refusesTextReaching2p31()
    {
        GapBuffer g;
        QVERIFY(insert(g, 0, letters(10)));
        PageAllocator::failNthAllocation(0);
        const char16_t unit = u'x';
        // Refused before anything is read from the source or allocated.
        QVERIFY(!g.insert(5, &unit, GapBuffer::MaxLength - 9));
        QVERIFY(!g.insert(10, &unit, qint64(1) << 40));
        QCOMPARE(PageAllocator::allocationsSinceHook(), 0);
        QCOMPARE(content(g), letters(10));
    }

    // A gapAt of -1 builds the text without a gap, and a length of 0 leaves the buffer without a
    // block. An 8-unit text fills its 8-unit block. makeWithGap on 15 inserts 16 units into a
    // 16-unit block, leaving one free unit for 40 new ones.
    void failedAllocationChangesNothing_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("gapAt");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("len");
        QTest::newRow("first block") << 0 << -1 << 0 << 5;
        QTest::newRow("append needs a larger block") << 8 << -1 << 8 << 4;
        QTest::newRow("middle insertion needs a larger block") << 8 << -1 << 3 << 9;
        QTest::newRow("append with a gap in the middle") << 15 << 5 << 15 << 40;
        QTest::newRow("insertion at the gap") << 15 << 5 << 5 << 40;
    }

    void failedAllocationChangesNothing()
    {
        QFETCH(int, length);
        QFETCH(int, gapAt);
        QFETCH(int, pos);
        QFETCH(int, len);
        GapBuffer g;
        QString model;
        if (gapAt >= 0) {
            makeWithGap(g, model, length, gapAt);
        } else if (length > 0) {
            model = letters(length);
            QVERIFY(insert(g, 0, model));
        }
        const State before = stateOf(g);
        const QString added = letters(len, 7);
        PageAllocator::failNthAllocation(1);
        QVERIFY(!insert(g, pos, added));
        QVERIFY(stateOf(g) == before);
        QVERIFY(insert(g, pos, added));
        model.insert(pos, added);
        QCOMPARE(content(g), model);
    }

    // 4000 steps of insertions, and of removals once the text has 100 units, at the end, near the
    // end, near the gap or anywhere. One insertion in 20 adds up to 3999 units and one removal in
    // 10 takes up to 2999. Removals may run past the end, where both GapBuffer and QString::remove
    // cut at the length. The failure message names the seed and the step.
    void randomEditsMatchQString()
    {
        const quint32 seed = 20240501;
        QRandomGenerator rng(seed);
        GapBuffer g;
        QString model;
        for (int step = 0; step < 4000; ++step) {
            const int kind = rng.bounded(10);
            const qint64 len = g.length();
            qint64 pos;
            const int where = rng.bounded(4);
            if (where == 0)
                pos = len;
            else if (where == 1)
                pos = std::max<qint64>(0, len - rng.bounded(8));
            else if (where == 2)
                pos = std::min<qint64>(len, g.gapPos() + rng.bounded(3));
            else
                pos = rng.bounded(int(len) + 1);
            if (kind < 6 || len < 100) {
                const int n = rng.bounded(20) == 0 ? rng.bounded(1, 4000) : rng.bounded(1, 6);
                const QString s = letters(n, step);
                QVERIFY(insert(g, pos, s));
                model.insert(pos, s);
            } else {
                const qint64 n = rng.bounded(10) == 0 ? rng.bounded(1, 3000) : rng.bounded(1, 6);
                g.removeRange(pos, pos + n);
                model.remove(pos, n);
            }
            // Also checks that the gap position never passes the length.
            if (content(g) != model || g.gapPos() > g.length())
                QFAIL(qPrintable(QStringLiteral("seed %1 step %2: text differs").arg(seed).arg(step)));
        }
    }

    // GapVector

    void gapVectorNinthRecordDoublesTo16()
    {
        // Eight records fill the first block of 8, and the ninth doubles it to 16 with all values
        // kept in order.
        GapVector<qint64> v;
        for (int i = 0; i < 8; ++i)
            QVERIFY(v.insert(i, qint64(i)));
        QCOMPARE(v.capacity(), qint64(8));
        QVERIFY(v.insert(8, qint64(8)));
        QCOMPARE(v.capacity(), qint64(16));
        QCOMPARE(v.size(), qint64(9));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(v[i], qint64(i));
    }

    // Repeats the steps of the test above.
    void gapVectorGrowsByDoubling()
    {
        GapVector<qint64> v;
        for (int i = 0; i < 8; ++i)
            QVERIFY(v.insert(i, qint64(i)));
        QCOMPARE(v.capacity(), qint64(8));
        QVERIFY(v.insert(8, qint64(8)));
        QCOMPARE(v.capacity(), qint64(16));
        QCOMPARE(v.size(), qint64(9));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(v[i], qint64(i));
    }

    // The ninth insertion grows the block, and the value passed to it is read from the vector
    // itself. The new front record and the original, now shifted to index 6, must both hold 105.
    void gapVectorInsertsItsOwnRecordWhileGrowing()
    {
        GapVector<qint64> v;
        for (int i = 0; i < 8; ++i)
            QVERIFY(v.insert(i, qint64(100 + i)));
        QVERIFY(v.insert(0, v[5]));
        QCOMPARE(v[0], qint64(105));
        QCOMPARE(v[6], qint64(105));
    }

    void gapVectorResize()
    {
        GapVector<qint64> v;
        for (int i = 0; i < 5; ++i)
            QVERIFY(v.insert(i, qint64(i + 1)));
        // The gap is moved to 2 first, so shrinking to 3 has to keep records on both sides of it.
        v.moveGap(2);
        QVERIFY(v.resize(3));
        QCOMPARE(v.size(), qint64(3));
        QCOMPARE(v[2], qint64(3));
        // Growing fills the new records with 0, and the capacity reaches 32, the first doubling of
        // 8 that holds 20.
        QVERIFY(v.resize(20));
        QCOMPARE(v.size(), qint64(20));
        QCOMPARE(v[0], qint64(1));
        for (int i = 3; i < 20; ++i)
            QCOMPARE(v[i], qint64(0));
        QCOMPARE(v.capacity(), qint64(32));
    }

    // Each failed insertion or resize must leave size, capacity and order as they were. The hook
    // is armed again before each one, because each arming fails only a single allocation.
    void gapVectorFailedGrowthChangesNothing()
    {
        GapVector<qint64> v;
        PageAllocator::failNthAllocation(1);
        QVERIFY(!v.insert(0, qint64(1)));
        QCOMPARE(v.size(), qint64(0));
        for (int i = 0; i < 8; ++i)
            QVERIFY(v.insert(i, qint64(i)));
        v.moveGap(4);
        PageAllocator::failNthAllocation(1);
        QVERIFY(!v.insert(2, qint64(99)));
        PageAllocator::failNthAllocation(1);
        QVERIFY(!v.resize(12));
        QCOMPARE(v.size(), qint64(8));
        QCOMPARE(v.capacity(), qint64(8));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(v[i], qint64(i));
    }

    void gapVectorMatchesStdVector()
    {
        const quint32 seed = 77;
        QRandomGenerator rng(seed);
        GapVector<qint64> v;
        std::vector<qint64> model;
        for (int step = 0; step < 5000; ++step) {
            const int n = int(model.size());
            const int op = rng.bounded(10);
            if (op < 6 || n == 0) {
                const int i = rng.bounded(n + 1);
                QVERIFY(v.insert(i, qint64(step)));
                model.insert(model.begin() + i, step);
            } else if (op < 9) {
                const int i = rng.bounded(n);
                const int k = rng.bounded(1, 4);
                v.remove(i, k);
                // The model stops the erase at the end, as remove is expected to clamp a count
                // that runs past it.
                model.erase(model.begin() + i, model.begin() + std::min(n, i + k));
            } else {
                // Moving the gap must not change any element, as the full comparison below checks.
                v.moveGap(rng.bounded(n + 1));
            }
            QCOMPARE(v.size(), qint64(model.size()));
            for (size_t i = 0; i < model.size(); ++i) {
                if (v[qint64(i)] != model[i])
                    QFAIL(qPrintable(QStringLiteral("seed %1 step %2 index %3").arg(seed).arg(step).arg(i)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGapBuffer)
#include "test_GapBuffer.moc"
