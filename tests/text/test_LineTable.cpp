/*
 * Tests the buffer's table of line starts. It checks which line a position falls on across LF, CR
 * and CR LF breaks. It checks the pending step, a line index plus a position delta that the
 * entries after it still owe, and how edits near and far from it add to it or write it out. It
 * also checks that line flags stay on their lines while starts shift, the memory each entry costs,
 * and the table's entry operations used alone. Each edit test keeps a QString in step with the
 * buffer and compares the two after editing.
 */
#include <QtTest>

#include "Buffer.h"
#include "TextReference.h"

using namespace TextReference;

namespace {

QString numberedLines(int count, const QString &breakText = QStringLiteral("\n"))
{
    // Grown one line at a time; with count 0 or less the result is an empty string.
    QString s;
    for (int i = 0; i < count; ++i)
        s += QStringLiteral("line %1").arg(i) + breakText;
    return s;
}

} // namespace

class TestLineTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineFromPosition_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<int>("line");
        QTest::newRow("empty") << QString() << qint64(0) << 0;
        QTest::newRow("start") << QStringLiteral("ab\ncd") << qint64(0) << 0;
        QTest::newRow("negative") << QStringLiteral("ab\ncd") << qint64(-4) << 0;
        QTest::newRow("on the break") << QStringLiteral("ab\ncd") << qint64(2) << 0;
        QTest::newRow("after the break") << QStringLiteral("ab\ncd") << qint64(3) << 1;
        QTest::newRow("length, no final break: last line") << QStringLiteral("ab\ncd") << qint64(5) << 1;
        QTest::newRow("length after final break: empty last line") << QStringLiteral("ab\n") << qint64(3) << 1;
        QTest::newRow("length after final CR") << QStringLiteral("ab\r") << qint64(3) << 1;
        QTest::newRow("past the end") << QStringLiteral("ab\r\n") << qint64(99) << 1;
        QTest::newRow("between CR and LF") << QStringLiteral("a\r\nb") << qint64(2) << 0;
        QTest::newRow("after CR LF") << QStringLiteral("a\r\nb") << qint64(3) << 1;
        QTest::newRow("lone CR then CR LF") << QStringLiteral("a\r\r\nb") << qint64(3) << 1;
        QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << qint64(3) << 2;
    }

    // The same line must come from three routes: the table itself, the buffer's positionToLine,
    // and the lineOf helper run on the plain string.
    void lineFromPosition()
    {
        QFETCH(QString, text);
        QFETCH(qint64, pos);
        QFETCH(int, line);
        Buffer b;
        QVERIFY(b.basicInsertText(0, text));
        QCOMPARE(compare(b, text), QString());
        QCOMPARE(b.lineTable().lineFromPosition(pos), line);
        QCOMPARE(b.positionToLine(pos), line);
        QCOMPARE(lineOf(text, pos), line);
    }

    // 1,000 CR LF lines go in at position 0, in front of 100,000 lines. Only the new entries are
    // written exactly; the old ones are left owing the step.
    void insertingAtTopLeavesLaterLinesPending()
    {
        Buffer b;
        QString text = numberedLines(100000);
        QVERIFY(b.basicInsertText(0, text));
        const QString top = numberedLines(1000, QStringLiteral("\r\n"));
        QVERIFY(b.basicInsertText(0, top));
        text.prepend(top);
        // The 1,000 new entries are exact; the 100,000 after them still carry the pending delta.
        QCOMPARE(b.lineTable().stepLine(), 1000);
        // The delta owed equals the length of the inserted text in UTF-16 units.
        QCOMPARE(b.lineTable().stepDelta(), int(top.size()));
        QCOMPARE(compare(b, text), QString());
        QCOMPARE(b.positionToLine(text.size() - 2), 100999);
    }

    void farEditFlushesNearEditAccumulates()
    {
        Buffer b;
        QString text = numberedLines(1000);
        QVERIFY(b.basicInsertText(0, text));
        const LineTable &t = b.lineTable();
        // Types one 'x' just after the start of the given line into the buffer and the model, so
        // the line's own start never moves.
        auto typeAt = [&](int line) {
            const qint64 pos = b.lineStartPosition(line) + 1;
            QVERIFY(b.basicInsertText(pos, QStringLiteral("x")));
            text.insert(pos, u'x');
        };
        typeAt(900);
        QCOMPARE(t.stepLine(), 900);
        QCOMPARE(t.stepDelta(), 1);
        // More than count / 10 = 100 lines before the step: flush, start again here.
        typeAt(100);
        QCOMPARE(t.stepLine(), 100);
        QCOMPARE(t.stepDelta(), 1);
        QCOMPARE(compare(b, text), QString());
        // At or after the step: the step moves forward and the delta grows.
        typeAt(150);
        QCOMPARE(t.stepLine(), 150);
        QCOMPARE(t.stepDelta(), 2);
        // Before the step by at most a tenth of the table: the step moves back.
        typeAt(60);
        QCOMPARE(t.stepLine(), 60);
        QCOMPARE(t.stepDelta(), 3);
        QCOMPARE(compare(b, text), QString());
        // Deletions shift the other way; a delta that cancels out leaves exact starts.
        for (int i = 0; i < 3; ++i) {
            const qint64 pos = b.lineStartPosition(70);
            b.basicDeleteText(pos, 1);
            text.remove(pos, 1);
        }
        QCOMPARE(t.stepDelta(), 0);
        QCOMPARE(compare(b, text), QString());
    }

    void applyStepKeepsEveryStart_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("stepLine");
        QTest::addColumn<int>("stepDelta");
        QTest::newRow("back") << 10 << 10 << 5;
        QTest::newRow("forward") << 300 << 300 << 5;
        QTest::newRow("to the last entry: flushed") << 500 << 500 << 0;
        QTest::newRow("past the last entry: flushed") << 9999 << 500 << 0;
    }

    void applyStepKeepsEveryStart()
    {
        QFETCH(int, target);
        QFETCH(int, stepLine);
        QFETCH(int, stepDelta);
        Buffer b;
        QString text = numberedLines(500);
        QVERIFY(b.basicInsertText(0, text));
        const qint64 pos = b.lineStartPosition(200) + 2;
        QVERIFY(b.basicInsertText(pos, QStringLiteral("12345")));
        text.insert(pos, QStringLiteral("12345"));
        QCOMPARE(b.lineTable().stepLine(), 200);
        // lineTable() hands back a const reference here, so the constness is cast away to reach
        // applyStep.
        LineTable &t = const_cast<LineTable &>(b.lineTable());
        t.applyStep(target);
        QCOMPARE(t.stepLine(), stepLine);
        QCOMPARE(t.stepDelta(), stepDelta);
        QCOMPARE(compare(b, text), QString());
    }

    void flagsSurviveShifting()
    {
        Buffer b;
        QString text = numberedLines(300);
        QVERIFY(b.basicInsertText(0, text));
        for (int i = 0; i < 300; i += 7)
            b.setLineFlag(i, InBlockComment | InTag);
        QVERIFY(b.basicInsertText(5, QStringLiteral("abc")));
        QVERIFY(b.basicInsertText(b.lineStartPosition(250), QStringLiteral("abc")));
        b.basicDeleteText(b.lineStartPosition(20) + 1, 2);
        for (int i = 0; i < 300; ++i)
            QCOMPARE(b.lineFlags(i), i % 7 == 0 ? uint32_t(InBlockComment | InTag) : 0u);
    }

    // A file of a great many short lines: the table holds each line's start and its flags in five bytes.
    void shortLinesCostFiveBytesEach()
    {
        Buffer b;
        // 100,000 lines of "ab\n" give 100,001 entries, the last one being the empty line after
        // the final break.
        QVERIFY(b.basicInsertText(0, QStringLiteral("ab\n").repeated(100000)));
        const LineTable &t = b.lineTable();
        QCOMPARE(t.count(), 100001);
        // The bytes held are bounded by five per entry of capacity, not per entry in use.
        QVERIFY2(t.heldBytes() <= 5 * t.capacity(),
                 qPrintable(QStringLiteral("%1 bytes for room for %2 lines").arg(t.heldBytes()).arg(t.capacity())));
        b.setLineFlag(99999, Marked | InTag);
        QVERIFY(b.basicInsertText(0, QStringLiteral("x\n")));
        QCOMPARE(b.lineFlags(100000), uint32_t(Marked | InTag));
        QCOMPARE(b.lineStartPosition(100000), int64_t(2 + 3 * 99999));
    }

    // A table over an empty GapBuffer starts with one entry at position 0. start() with an index
    // past the end gives the last entry's start.
    void resetAndEntryOperations()
    {
        GapBuffer text;
        LineTable t(&text);
        QCOMPARE(t.count(), 1);
        QCOMPARE(t.start(0), qint64(0));
        QCOMPARE(t.start(5), qint64(0));
        // insertLineStart(i, p) adds a start p after entry i. These three calls give starts 0, 4,
        // 9, 12.
        QVERIFY(t.insertLineStart(0, 4));
        QVERIFY(t.insertLineStart(1, 9));
        QVERIFY(t.insertLineStart(2, 12));
        QCOMPARE(t.count(), 4);
        QCOMPARE(t.start(3), qint64(12));
        QCOMPARE(t.start(99), qint64(12));
        // shiftLinesAfter(1, 10) adds 10 to each start after entry 1: entry 1 keeps 4, 9 becomes
        // 19 and 12 becomes 22.
        t.shiftLinesAfter(1, 10);
        QCOMPARE(t.start(1), qint64(4));
        QCOMPARE(t.start(2), qint64(19));
        t.setFlags(2, Modified);
        // Removing entry 1 pulls the later entries down with their flags, so the Modified set on
        // the entry at 19 is now at index 1.
        t.removeLineStarts(1, 1);
        QCOMPARE(t.count(), 3);
        QCOMPARE(t.start(1), qint64(19));
        QCOMPARE(t.flags(1), uint32_t(Modified));
        QCOMPARE(t.start(2), qint64(22));
        // reset goes back to a single entry and clears the pending delta.
        t.reset();
        QCOMPARE(t.count(), 1);
        QCOMPARE(t.stepDelta(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLineTable)
#include "test_LineTable.moc"
