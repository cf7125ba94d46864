/*
 * Exercises Buffer through QtTest: each test builds a fresh Buffer with basicInsertText, edits it,
 * then checks text and line table with compare, the onInserted, onDeleted and onCleared signals
 * through QSignalSpy, undo and redo, the change list, readers, matching, line flags and game
 * ranges. Snapshot records everything that an edit which fails or does nothing must leave
 * unchanged, and is compared before and after such edits. PageAllocator's failure hook is global:
 * tests arm it with failNthAllocation(n), read allocationsSinceHook, and disarm it with
 * failNthAllocation(0), which cleanup repeats after every test.
 */
#include <QSignalSpy>
#include <QtTest>

#include "Buffer.h"
#include "PageAllocator.h"
#include "TextReference.h"
#include "UndoMgr.h"

using namespace TextReference;

namespace {

// Copies the change list into a QList so that QCOMPARE can compare it with a literal list and
// print both sides on failure.
QList<qint64> changes(const Buffer &b)
{
    return QList<qint64>(b.changeList().begin(), b.changeList().end());
}

// Everything an edit that fails or does nothing must leave as it was.
struct Snapshot
{
    QString text;
    QList<qint64> lines;
    QList<uint32_t> flags;
    QList<qint64> changeList;
    int records;
    int editCounter;
    bool modified;

    // flags is filled in the body because it needs a loop; the other members are copied in
    // declaration order.
    explicit Snapshot(const Buffer &b)
        : text(bufferText(b))
        , lines(bufferEntries(b))
        , changeList(changes(b))
        , records(b.undoMgr()->recordCount())
        , editCounter(b.m_editCounter)
        , modified(b.isModified())
    {
        // The loop runs to lineCount() inclusive, so the closing entry's flags are captured too;
        // flagHelpers shows that entry keeps its own flags.
        for (int i = 0; i <= b.lineCount(); ++i)
            flags.append(b.lineFlags(i));
    }
    // The defaulted comparison compares every member, so one differing flag, record count or
    // change-list entry fails the check.
    bool operator==(const Snapshot &o) const = default;
};

} // namespace

class TestBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Restores Qt's default message handler before each test.
    void init() { qInstallMessageHandler(nullptr); }
    // Runs even when a QVERIFY returns early, so a failure hook left armed cannot make allocations
    // fail in the next test.
    void cleanup() { PageAllocator::failNthAllocation(0); }

    // Each row applies one edit: an insertion of inserted at pos, or a deletion of n units at pos.
    // dln and d are the first and second arguments expected from the single signal that edit
    // emits.
    void lineBreakEdits_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("insertion");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("dln");
        QTest::addColumn<int>("d");
        // Insertions
        QTest::newRow("letter between CR and LF adds a line") << "a\r\nb" << true << qint64(2) << qint64(0) << "x" << 0 << 1;
        QTest::newRow("text ending with CR right before an LF adds no line for it") << "ab\ncd" << true << qint64(2) << qint64(0) << "x\r" << 0 << 0;
        QTest::newRow("CR LF between CR and LF") << "a\r\nb" << true << qint64(2) << qint64(0) << "\r\n" << 0 << 2;
        QTest::newRow("LF after a lone CR joins it") << "a\rb" << true << qint64(2) << qint64(0) << "\n" << 1 << 0;
        QTest::newRow("CR before a leading LF") << "\nab" << true << qint64(0) << qint64(0) << "\r" << 0 << 0;
        QTest::newRow("letter into empty: closing entry 1") << "" << true << qint64(0) << qint64(0) << "a" << 0 << 1;
        QTest::newRow("LF after a letter: closing entry becomes line 1") << "a" << true << qint64(1) << qint64(0) << "\n" << 0 << 0;
        QTest::newRow("CR after a letter at the end") << "a" << true << qint64(1) << qint64(0) << "\r" << 0 << 0;
        QTest::newRow("LF after a final CR") << "a\r" << true << qint64(2) << qint64(0) << "\n" << 1 << 0;
        QTest::newRow("letter after a final break") << "a\n" << true << qint64(2) << qint64(0) << "b" << 1 << 1;
        QTest::newRow("breaks only into empty") << "" << true << qint64(0) << qint64(0) << "\r\r\n\n\r" << 0 << 4;
        QTest::newRow("mixed text appended after a CR") << "x\r" << true << qint64(2) << qint64(0) << "\nab\rc" << 1 << 2;
        // pos 9 is clamped to 2, so this is the same edit as appending an LF and gives d 0,
        // whereas the next row clamps -3 to 0, which puts the LF before "ab" and gives d 1.
        QTest::newRow("position past the end is clamped") << "ab" << true << qint64(9) << qint64(0) << "\n" << 0 << 0;
        QTest::newRow("negative position is clamped") << "ab" << true << qint64(-3) << qint64(0) << "\n" << 0 << 1;
        // Deletions
        QTest::newRow("LF of a CR LF pair keeps the line count") << "a\r\nb" << false << qint64(2) << qint64(1) << "" << 0 << 0;
        QTest::newRow("unit between CR and LF joins them") << "a\rx\nb" << false << qint64(2) << qint64(1) << "" << 1 << 1;
        QTest::newRow("CR of a CR LF pair") << "a\r\nb" << false << qint64(1) << qint64(1) << "" << 0 << 0;
        QTest::newRow("range ending between CR and LF") << "ab\r\ncd" << false << qint64(1) << qint64(2) << "" << 0 << 0;
        QTest::newRow("range after a CR up to an LF") << "a\rbc\r\nd" << false << qint64(2) << qint64(3) << "" << 1 << 1;
        QTest::newRow("whole text of three lines") << "a\nb\nc" << false << qint64(0) << qint64(5) << "" << 0 << 3;
        QTest::newRow("whole text ending with a break") << "a\n" << false << qint64(0) << qint64(2) << "" << 0 << 1;
        QTest::newRow("end of the last line") << "ab\ncd" << false << qint64(4) << qint64(1) << "" << 1 << 0;
        QTest::newRow("middle of a line to the end") << "ab\ncd\nef" << false << qint64(1) << qint64(7) << "" << 0 << 2;
        QTest::newRow("last line from its start") << "ab\ncd" << false << qint64(3) << qint64(2) << "" << 1 << 1;
        QTest::newRow("final break") << "ab\n" << false << qint64(2) << qint64(1) << "" << 0 << 0;
        // Clamped to the range [0, 3), this removes "ab\n" and leaves "cd".
        QTest::newRow("negative start is clamped") << "ab\ncd" << false << qint64(-2) << qint64(5) << "" << 0 << 1;
        QTest::newRow("count past the end is clamped") << "ab\ncd" << false << qint64(1) << qint64(99) << "" << 0 << 1;
    }

    // The expected text is built with the same clamping the buffer applies, so the test checks
    // both the result and that only one signal was emitted.
    void lineBreakEdits()
    {
        QFETCH(QString, initial);
        QFETCH(bool, insertion);
        QFETCH(qint64, pos);
        QFETCH(qint64, n);
        QFETCH(QString, inserted);
        QFETCH(int, dln);
        QFETCH(int, d);
        Buffer b;
        QVERIFY(b.basicInsertText(0, initial));
        QSignalSpy ins(&b, &Buffer::onInserted);
        QSignalSpy del(&b, &Buffer::onDeleted);
        QString expected = initial;
        if (insertion) {
            QVERIFY(b.basicInsertText(pos, inserted));
            // Insertion positions are clamped to [0, size]; pos 9 into "ab" becomes 2.
            expected.insert(std::clamp<qint64>(pos, 0, initial.size()), inserted);
        } else {
            b.basicDeleteText(pos, n);
            // Deletions keep [max(pos, 0), min(pos + n, size)); for pos 1 and n 99 on "ab\ncd"
            // that is [1, 5), leaving "a".
            const qint64 first = std::max<qint64>(pos, 0);
            expected.remove(first, std::min<qint64>(pos + n, initial.size()) - first);
        }
        // compare yields an empty string when the buffer matches, so any mismatch appears as text
        // in the failure message.
        QCOMPARE(compare(b, expected), QString());
        QSignalSpy &spy = insertion ? ins : del;
        // The spy for the other kind of edit must stay at zero.
        QCOMPARE((insertion ? del : ins).count(), 0);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), dln);
        QCOMPARE(spy[0][1].toInt(), d);
    }

    void replaceFindsTheInsertionLineAnew()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("a\r\nb")));
        QVERIFY(b.replaceText(2, 1, QStringLiteral("x")));
        QCOMPARE(compare(b, QStringLiteral("a\rxb")), QString());
        QCOMPARE(b.lineStartPosition(1), qint64(2));
        // The replacement counts as one edit, although the test undoes and redoes it in two steps
        // each.
        QCOMPARE(b.m_editCounter, 1);
        QVERIFY(b.isModified());
        b.undo();
        b.undo();
        QCOMPARE(compare(b, QStringLiteral("a\r\nb")), QString());
        b.redo();
        b.redo();
        QCOMPARE(compare(b, QStringLiteral("a\rxb")), QString());
    }

    // kind selects the call: 0 insertText, 1 deleteText, 2 replaceText.
    void emptyEditsRecordNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty insertion") << 0 << 3 << 0 << QString();
        QTest::newRow("zero-length deletion") << 1 << 3 << 0 << QString();
        QTest::newRow("negative count") << 1 << 3 << -2 << QString();
        // Clamped, [-5, -2) becomes empty, so nothing is deleted.
        QTest::newRow("deletion wholly before the text") << 1 << -5 << 3 << QString();
        QTest::newRow("deletion past the end") << 1 << 50 << 3 << QString();
        QTest::newRow("empty replacement of nothing") << 2 << 2 << 0 << QString();
        // Position 40 is clamped to the end of the seven-unit text, so nothing is replaced and
        // nothing is inserted.
        QTest::newRow("replacement past the end by nothing") << 2 << 40 << 5 << QString();
    }

    void emptyEditsRecordNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, pos);
        QFETCH(int, n);
        QFETCH(QString, text);
        Buffer b;
        // The recorded insertion gives an undo record and a change-list entry, and onSaved then
        // clears the modified state, so the snapshot would catch any of these being changed.
        QVERIFY(b.basicInsertText(0, QStringLiteral("ab\ncd\n")));
        QVERIFY(b.insertText(1, QStringLiteral("x")));
        b.onSaved();
        const Snapshot before(b);
        QSignalSpy ins(&b, &Buffer::onInserted);
        QSignalSpy del(&b, &Buffer::onDeleted);
        // Every empty edit must still report success; only a real failure returns false.
        if (kind == 0)
            QVERIFY(b.insertText(pos, text));
        else if (kind == 1)
            QVERIFY(b.deleteText(pos, n));
        else
            QVERIFY(b.replaceText(pos, n, text));
        QVERIFY(Snapshot(b) == before);
        QCOMPARE(ins.count() + del.count(), 0);
    }

    void rangesAreClampedBeforeRecording()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("abcdef")));
        // The range [-2, 2) is clamped to [0, 2), which removes "ab".
        QVERIFY(b.deleteText(-2, 4));
        QCOMPARE(bufferText(b), QStringLiteral("cdef"));
        // From 2 with count 100, the clamp removes only "ef", the last two units.
        QVERIFY(b.deleteText(2, 100, true));
        QCOMPARE(bufferText(b), QStringLiteral("cd"));
        QCOMPARE(b.undo(), 4); // cursor after the two restored units
        QCOMPARE(bufferText(b), QStringLiteral("cdef"));
        // Undoing the first deletion restores "ab" at 0, and the returned position is 0.
        QCOMPARE(b.undo(), 0);
        QCOMPARE(bufferText(b), QStringLiteral("abcdef"));
        // Clamped to [4, 6), "ef" is replaced by "XY"; the two undo calls restore the original
        // text.
        QVERIFY(b.replaceText(4, 10, QStringLiteral("XY")));
        QCOMPARE(bufferText(b), QStringLiteral("abcdXY"));
        b.undo();
        b.undo();
        QCOMPARE(bufferText(b), QStringLiteral("abcdef"));
        // Position 99 is clamped to the end, so "!" is appended.
        QVERIFY(b.insertText(99, QStringLiteral("!")));
        QCOMPARE(bufferText(b), QStringLiteral("abcdef!"));
    }

    // clear drops text, undo history, marks and line flags, but the change list, edit counter and
    // last edit position must survive it, and it signals onCleared rather than onDeleted.
    void clearEmitsOnCleared()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("ab\ncd")));
        QVERIFY(b.insertText(1, QStringLiteral("x")));
        QVERIFY(b.setMark(2, 'a'));
        const QList<qint64> list = changes(b);
        const int counter = b.m_editCounter;
        const qint64 lastEdit = b.m_lastEditPos;
        QSignalSpy cleared(&b, &Buffer::onCleared);
        QSignalSpy del(&b, &Buffer::onDeleted);
        b.clear();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(del.count(), 0);
        QCOMPARE(compare(b, QString()), QString());
        QVERIFY(!b.isModified());
        QVERIFY(!b.canUndo());
        QCOMPARE(b.markPosition('a'), qint64(-1));
        QCOMPARE(changes(b), list);
        QCOMPARE(b.m_editCounter, counter);
        QCOMPARE(b.m_lastEditPos, lastEdit);
        QCOMPARE(b.lineFlags(0), 0u);
    }

    // Insertions at 90, 81, ... 9 each land before all earlier entries, shifting them by one unit;
    // entry 1 starts at 82 and ends at 90 after the eight later insertions.
    void changeListIsBoundedAtTen()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QString(100, u'.')));
        for (int i = 0; i < 10; ++i)
            QVERIFY(b.insertText(90 - 9 * i, QStringLiteral("x")));
        QCOMPARE(b.changeList().size(), size_t(10));
        const qint64 second = b.changeList()[1];
        // An eleventh entry drops the oldest at the front; the insertion at 0 shifts the former
        // second entry to 91, and the new entry is 1, just after the "y".
        QVERIFY(b.insertText(0, QStringLiteral("y")));
        QCOMPARE(b.changeList().size(), size_t(10));
        QCOMPARE(b.changeList().front(), second + 1);
        QCOMPARE(b.changeList().back(), qint64(1));
        // Typing on at the newest position drops the oldest again and extends the newest.
        QVERIFY(b.insertText(1, QStringLiteral("z")));
        QCOMPARE(b.changeList().size(), size_t(9));
        QCOMPARE(b.changeList().back(), qint64(2));
        QCOMPARE(b.changeIndex(), 8);
    }

    // Each insertion records the position just after its text; prevEditedPos starts from the
    // second newest entry, and both walks stop at the ends of the list by returning the same entry
    // again.
    void prevAndNextEditedPos()
    {
        Buffer b;
        // With an empty list both walks return -1.
        QCOMPARE(b.prevEditedPos(), -1);
        QCOMPARE(b.nextEditedPos(), -1);
        QVERIFY(b.basicInsertText(0, QString(50, u'.')));
        QVERIFY(b.insertText(5, QStringLiteral("a")));
        QVERIFY(b.insertText(20, QStringLiteral("b")));
        QVERIFY(b.insertText(40, QStringLiteral("c")));
        QCOMPARE(changes(b), (QList<qint64>{6, 21, 41}));
        QCOMPARE(b.prevEditedPos(), 21);
        QCOMPARE(b.prevEditedPos(), 6);
        QCOMPARE(b.prevEditedPos(), 6);
        QCOMPARE(b.nextEditedPos(), 21);
        QCOMPARE(b.nextEditedPos(), 41);
        QCOMPARE(b.nextEditedPos(), 41);
        // A deletion before an empty list leaves it empty.
        Buffer e;
        QVERIFY(e.basicInsertText(0, QStringLiteral("abc")));
        QVERIFY(e.deleteText(1, 1));
        QVERIFY(e.changeList().empty());
        QCOMPARE(e.changeIndex(), -1);
        QCOMPARE(e.prevEditedPos(), -1);
    }

    // Entries after the edited range shift by the length change, entries inside a deletion move to
    // its start, and an entry equal to an insertion position stays.
    void changeListFollowsEdits_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("expected");
        // The list starts as 5, 12, 20.
        QTest::newRow("deletion: entries inside move to its start")
            << 1 << 10 << 5 << QString() << QList<qint64>{5, 10, 15, 10};
        QTest::newRow("deletion at the newest entry") << 1 << 20 << 3 << QString() << QList<qint64>{5, 12, 20};
        QTest::newRow("deletion of everything") << 1 << 0 << 40 << QString() << QList<qint64>{0, 0, 0};
        QTest::newRow("insertion shifts later entries") << 0 << 12 << 3 << "abc" << QList<qint64>{5, 12, 23, 15};
        // The deletion of [10, 14) moves 12 to 10 and 20 to 16, then the six inserted units after
        // 10 move 16 to 22.
        QTest::newRow("replacement shifts like deletion and insertion")
            << 2 << 10 << 4 << "abcdef" << QList<qint64>{5, 10, 22};
        QTest::newRow("replacement by nothing") << 2 << 3 << 4 << QString() << QList<qint64>{3, 8, 16};
    }

    void changeListFollowsEdits()
    {
        QFETCH(int, kind);
        QFETCH(int, pos);
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(QList<qint64>, expected);
        Buffer b;
        // 37 dots plus the three inserted units make 40, so the deletion of 40 in the row above
        // covers the whole text.
        QVERIFY(b.basicInsertText(0, QString(37, u'.')));
        QVERIFY(b.insertText(4, QStringLiteral("x")));
        QVERIFY(b.insertText(11, QStringLiteral("x")));
        QVERIFY(b.insertText(19, QStringLiteral("x")));
        QCOMPARE(changes(b), (QList<qint64>{5, 12, 20}));
        if (kind == 0)
            QVERIFY(b.insertText(pos, text));
        else if (kind == 1)
            QVERIFY(b.deleteText(pos, n));
        else
            QVERIFY(b.replaceText(pos, n, text));
        QCOMPARE(changes(b), expected);
    }

    // Row names are the unit in hexadecimal; neighbouring units such as 0x3094 and 0x3095 test the
    // edges of a class's range.
    void charClass_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("cls");
        const QList<QPair<int, int>> rows{
            {'\n', 1}, {'\r', 1}, {'\t', 2}, {' ', 2}, {'_', 3}, {'a', 3}, {'Z', 3}, {'9', 3},
            {'!', 5}, {'~', 5}, {0x7F, 5}, {0x01, 6}, {0x1F, 6}, {0x80, 12}, {0x3041, 8},
            {0x3094, 8}, {0x3095, 12}, {0x309D, 13}, {0x30A1, 9}, {0x30FA, 9}, {0x30FB, 12},
            {0x30FC, 9}, {0x30FD, 13}, {0x30FE, 13}, {0xFF10, 10}, {0xFF21, 10}, {0xFF3F, 10},
            {0xFF5A, 10}, {0xFF20, 12}, {0x3300, 11}, {0x4E00, 11}, {0xABFF, 11}, {0xAC00, 12},
            {0x3000, 12}};
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QString::number(r.first, 16))) << r.first << r.second;
    }

    void charClass()
    {
        QFETCH(int, unit);
        QFETCH(int, cls);
        QCOMPARE(int(::charClass(char16_t(unit))), cls);
    }

    void lastLineAndReaders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lastLine");
        QTest::addColumn<bool>("endsWithBreak");
        // A lone CR counts as a line break, and an empty text counts as ending with one.
        QTest::newRow("two letters") << "ab" << 0 << false;
        QTest::newRow("two letters and LF") << "ab\n" << 1 << true;
        QTest::newRow("empty") << "" << 0 << true;
        QTest::newRow("CR LF") << "a\r\n" << 1 << true;
        QTest::newRow("lone CR inside") << "a\rb" << 1 << false;
    }

    void lastLineAndReaders()
    {
        QFETCH(QString, text);
        QFETCH(int, lastLine);
        QFETCH(bool, endsWithBreak);
        Buffer b;
        QVERIFY(b.basicInsertText(0, text));
        QCOMPARE(b.lastLine(), lastLine);
        QCOMPARE(b.endsWithNewLine(), endsWithBreak);
        // The position one past the last unit still belongs to the last line.
        QCOMPARE(b.positionToLine(text.size()), lastLine);
        QString joined;
        // Concatenating all lines must reproduce the text, so each line's text includes its own
        // break.
        for (int i = 0; i <= b.lastLine(); ++i)
            joined += getLineText(b, i);
        QCOMPARE(joined, text);
        // Line indexes outside [0, lineCount) have size zero.
        QCOMPARE(b.lineSize(b.lineCount()), qint64(0));
        QCOMPARE(b.lineSize(-1), qint64(0));
    }

    void readersOutsideTheText()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("ab\tc  d\n")));
        // Positions outside the text read as unit 0.
        QCOMPARE(int(b.charAt(-1)), 0);
        QCOMPARE(int(b.charAt(8)), 0);
        // getText pads positions outside the text with 0 units: from -2, two of them come before
        // "ab".
        QCOMPARE(getText(b, -2, 4), QString(QChar(0)) + QChar(0) + QStringLiteral("ab"));
        QCOMPARE(getText(b, 6, 4), QStringLiteral("d\n") + QChar(0) + QChar(0));
        QCOMPARE(getText(b, 3, -1), QString());
        char16_t buf[8];
        QVERIFY(b.copyText(1, buf, 3));
        QCOMPARE(QString(reinterpret_cast<QChar *>(buf), 3), QStringLiteral("b\tc"));
        // copyText refuses a range that runs past the end (6 + 5 > 8) and a count of zero.
        QVERIFY(!b.copyText(6, buf, 5));
        QVERIFY(!b.copyText(0, buf, 0));
        // isSpaces treats its arguments as a half-open range and counts tabs; an empty range such
        // as (3, 3) is true, while (3, 5) includes "c".
        QVERIFY(b.isSpaces(4, 6));
        QVERIFY(b.isSpaces(2, 3));
        QVERIFY(b.isSpaces(3, 3));
        QVERIFY(!b.isSpaces(3, 5));
        // Line numbers are clamped: below zero to the text start, past the last line to the text
        // size, 8.
        QCOMPARE(b.lineStartPosition(-3), qint64(0));
        QCOMPARE(b.lineStartPosition(99), qint64(8));
    }

    void matching()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("Hello hello\nHELLO")));
        // match is case-sensitive, so "Hello" fails at 6, where the text has "hello"; an empty
        // pattern never matches.
        QVERIFY(b.match(u"Hello", 0));
        QVERIFY(!b.match(u"Hello", 6));
        QVERIFY(b.matchIgnoreCase(u"hELLO", 12));
        QVERIFY(!b.match(u"", 0));
        QVERIFY(!b.matchIgnoreCase(u"HELLOX", 12)); // never past the end
        // matchN takes the pattern length and then the position; "LOX" at 15 would need the unit
        // after the text's end.
        QVERIFY(b.matchN(u"lo h", 4, 3));
        QVERIFY(!b.matchN(u"LOX", 3, 15));
        QVERIFY(b.matchNIgnoreCase(u"LO\nh", 4, 9));
        // isMatched takes the position first and, unlike match, accepts an empty pattern.
        QVERIFY(b.isMatched(3, u""));
        QVERIFY(b.isMatched(6, u"hell"));
        QVERIFY(b.isMatchedString(12, QStringLiteral("HELLO")));
        QVERIFY(!b.isMatchedString(13, QStringLiteral("HELLO")));
        // The second argument is the pattern length and the third the start; from 1 the
        // case-insensitive search skips the match at 0.
        QCOMPARE(b.indexOf(u"hello", 5, 0), qint64(6));
        QCOMPARE(b.indexOf(u"hello", 5, 0, -1, true), qint64(0));
        QCOMPARE(b.indexOf(u"hello", 5, 1, -1, true), qint64(6));
        QCOMPARE(b.indexOf(u"hello", 5, 7, -1, true), qint64(12));
        // The fourth argument bounds where a match may end: the match at 12 ends at 17, past 16,
        // so none is found.
        QCOMPARE(b.indexOf(u"hello", 5, 7, 16, true), qint64(-1));
        // A start of -1 searches back from the end; a start of 12 finds only the earlier match at
        // 6.
        QCOMPARE(b.lastIndexOf(u"hello", -1, 0, true), qint64(12));
        QCOMPARE(b.lastIndexOf(u"hello", 12, 0, true), qint64(6));
        // With 1 as the third argument, the only case-exact match, at 0, is not found; a start of
        // 999 is clamped and finds it.
        QCOMPARE(b.lastIndexOf(u"Hello", 12, 1), qint64(-1));
        QCOMPARE(b.lastIndexOf(u"Hello", 999, 0), qint64(0));
    }

    void flagHelpers()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("a\nb\nc")));
        // The loop includes the closing entry at lineCount().
        for (int i = 0; i <= b.lineCount(); ++i)
            b.setLineFlag(i, InBlockComment | InPhp);
        b.clearLineFlag(1, InPhp);
        QCOMPARE(b.lineFlags(1), uint32_t(InBlockComment));
        QCOMPARE(b.lineFlags(-1), 0u);
        QCOMPARE(b.lineFlags(99), 0u);
        // clearAllLineFlags clears real lines only; the closing entry keeps both flags, as the
        // check below shows.
        b.clearAllLineFlags();
        for (int i = 0; i < b.lineCount(); ++i)
            QCOMPARE(b.lineFlags(i), 0u);
        QCOMPARE(b.lineFlags(b.lineCount()), uint32_t(InBlockComment | InPhp));
        QVERIFY(b.insertText(2, QStringLiteral("x")));
        b.onSaved();
        QCOMPARE(b.lineFlags(1), uint32_t(Modified | Saved));
        QCOMPARE(b.lineFlags(0), 0u);
        QVERIFY(!b.isModified());
    }

    void gameRangesFollowEdits()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QString(20, u'.')));
        b.m_gameRanges = {2, 5, 9};
        // The entry equal to the insertion position stays at 5; only 9, after it, moves by two.
        QVERIFY(b.basicInsertText(5, QStringLiteral("xy")));
        QCOMPARE(b.m_gameRanges, (std::vector<int64_t>{2, 5, 11}));
        b.basicDeleteText(0, 1);
        QCOMPARE(b.m_gameRanges, (std::vector<int64_t>{1, 4, 10}));
        // Positions inside a deleted range go to its start and stay in order.
        b.basicDeleteText(3, 4);
        QCOMPARE(b.m_gameRanges, (std::vector<int64_t>{1, 3, 6}));
    }

    // Inserting and deleting "#" at gap places the buffer's gap there, so every search crosses it
    // at a different point; results must equal QString::indexOf, with the case-insensitive search
    // compared on lowercased text.
    void indexOfAcrossTheGap()
    {
        const QString text = QStringLiteral("abAB aab\nxAbab ab\r\nBA ba abab");
        for (int gap = 0; gap <= text.size(); gap += 3) {
            Buffer b;
            QVERIFY(b.basicInsertText(0, text));
            QVERIFY(b.basicInsertText(gap, QStringLiteral("#")));
            b.basicDeleteText(gap, 1); // leaves the gap at gap
            QCOMPARE(bufferText(b), text);
            for (const QString &pat : {QStringLiteral("ab"), QStringLiteral("Ab"), QStringLiteral("b\nx"), QStringLiteral("abab"), QStringLiteral("zz")}) {
                for (int from = 0; from <= text.size(); from += 2) {
                    const char16_t *p = reinterpret_cast<const char16_t *>(pat.utf16());
                    QCOMPARE(b.indexOf(p, pat.size(), from), qint64(text.indexOf(pat, from)));
                    QCOMPARE(b.indexOf(p, pat.size(), from, -1, true),
                             qint64(text.toLower().indexOf(pat.toLower(), from)));
                }
            }
            // A limit of 2 still admits "ab" at 0, which ends exactly at 2; from 1 the next exact
            // "ab" is at 6 and ends past 3.
            QCOMPARE(b.indexOf(u"ab", 2, 0, 2), qint64(0));
            QCOMPARE(b.indexOf(u"ab", 2, 1, 3), qint64(-1));
        }
    }

    void insertsFromItsOwnText()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("ab\r\ncdef")));
        // A zero end reserve means the append cannot fit in the current block.
        QCOMPARE(b.store().endReserve(), qint64(0));
        // The source lies in the block that the insertion replaces.
        QVERIFY(b.insertText(8, b.charPtr(0), 8));
        QCOMPARE(compare(b, QStringLiteral("ab\r\ncdefab\r\ncdef")), QString());
        // Source [2, 6) is "\r\ncd" and overlaps the destination; inserting it at 3, between CR
        // and LF, gives "ab\r" + "\r\ncd" + "\ncdef...".
        QVERIFY(b.insertText(3, b.charPtr(2), 4));
        QCOMPARE(compare(b, QStringLiteral("ab\r\r\ncd\ncdefab\r\ncdef")), QString());
    }

    void refusesTextReaching2p31()
    {
        Buffer b;
        QVERIFY(b.basicInsertText(0, QStringLiteral("ab\ncd")));
        QVERIFY(b.insertText(1, QStringLiteral("x")));
        const Snapshot before(b);
        QSignalSpy ins(&b, &Buffer::onInserted);
        // Resets the hook's count without arming a failure, so allocationsSinceHook below counts
        // what these calls allocate.
        PageAllocator::failNthAllocation(0);
        const char16_t unit = u'x';
        // The text holds 6 units, so each call would reach a length past the limit: 6 + MaxLength
        // - 5 = MaxLength + 1, and for the replacement 6 - 1 + INT32_MAX - 4 = INT32_MAX + 1.
        QVERIFY(!b.basicInsertText(2, &unit, GapBuffer::MaxLength - 5));
        QVERIFY(!b.insertText(2, &unit, INT32_MAX));
        QVERIFY(!b.replaceText(2, 1, &unit, INT32_MAX - 4));
        // The lengths are refused before any allocation is made.
        QCOMPARE(PageAllocator::allocationsSinceHook(), 0);
        QCOMPARE(ins.count(), 0);
        QVERIFY(Snapshot(b) == before);
    }

    // Every allocation an edit makes is failed in turn: each failure must leave the buffer
    // exactly as it was, with no signal and nothing recorded.
    void failedAllocationsChangeNothing_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("inserted");
        // 40 CR LF lines give 120 units with 40 breaks.
        QString many;
        for (int i = 0; i < 40; ++i)
            many += QStringLiteral("x\r\n");
        QTest::newRow("first text into a new buffer") << QString() << 0 << many;
        QTest::newRow("many lines at the end") << QStringLiteral("ab\ncd") << 5 << many;
        QTest::newRow("many lines in the middle") << QStringLiteral("ab\ncd") << 1 << many;
        QTest::newRow("splitting a CR LF pair") << QStringLiteral("a\r\nb") << 2 << many;
    }

    void failedAllocationsChangeNothing()
    {
        QFETCH(QString, initial);
        QFETCH(int, pos);
        QFETCH(QString, inserted);
        // Allocation nth fails in round nth; once the insertion succeeds with fewer than nth
        // allocations made, every allocation it makes has been failed in an earlier round.
        for (int nth = 1;; ++nth) {
            Buffer b;
            if (!initial.isEmpty())
                QVERIFY(b.basicInsertText(0, initial));
            // The "#" and the mark give an undo record, a change-list entry and a mark to check;
            // pos + 1 makes up for the "#".
            QVERIFY(b.insertText(0, QStringLiteral("#")));
            QVERIFY(b.setMark(1, 'm'));
            const Snapshot before(b);
            const QString marks = QString::number(b.markPosition('m'));
            QSignalSpy ins(&b, &Buffer::onInserted);
            PageAllocator::failNthAllocation(nth);
            const bool ok = b.insertText(pos + 1, inserted);
            const int made = PageAllocator::allocationsSinceHook();
            PageAllocator::failNthAllocation(0);
            if (ok) {
                QVERIFY2(made < nth, "an insertion succeeded although an allocation failed");
                // Round 1 must fail, which shows the insertion allocates at least once and the
                // failure path was reached.
                QVERIFY(nth > 1);
                QString expected = before.text;
                expected.insert(pos + 1, inserted);
                QCOMPARE(compare(b, expected), QString());
                break;
            }
            QVERIFY(Snapshot(b) == before);
            QCOMPARE(ins.count(), 0);
            QCOMPARE(QString::number(b.markPosition('m')), marks);
            // The buffer still works once memory is there again.
            QVERIFY(b.insertText(pos + 1, inserted));
            QString expected = before.text;
            expected.insert(pos + 1, inserted);
            QCOMPARE(compare(b, expected), QString());
        }
    }

    void failedFirstBlockOfTheLineTable()
    {
        // The very next allocation, which the constructor makes, is refused.
        PageAllocator::failNthAllocation(1);
        Buffer b; // the line table's first block is refused
        PageAllocator::failNthAllocation(0);
        // Without its first line-table block the buffer still answers readers with zeros, and
        // setLineFlag on it must do no harm.
        QCOMPARE(b.lineCount(), 0);
        QCOMPARE(b.lastLine(), 0);
        QCOMPARE(b.lineStartPosition(3), qint64(0));
        QCOMPARE(b.lineFlags(0), 0u);
        b.setLineFlag(0, Modified);
        // Later edits allocate the table normally, and undo empties the text again.
        QVERIFY(b.insertText(0, QStringLiteral("ab\ncd")));
        QCOMPARE(compare(b, QStringLiteral("ab\ncd")), QString());
        b.undo();
        QCOMPARE(compare(b, QString()), QString());
    }
};

// Runs the tests under a QCoreApplication, since none of them needs a GUI.
QTEST_GUILESS_MAIN(TestBuffer)
#include "test_Buffer.moc"
