// Many edits as one undo step: a seeded random model test against plain strings (texts with CR, LF and CR LF,
// edits front to back and back to front, replacements that share units with what they replace), the gap
// reservation in all its cases, and the room that a reservation takes.
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "EditBatch.h"
#include "GapBuffer.h"
#include "UndoMgr.h"

class TestEditBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomBatchesAgainstModel();
    void reserveGapAtKeepsText_data();
    void reserveGapAtKeepsText();
    void reservedEditsTakeNoNewBlock();
    void smallestEditIsRecorded();
    void typingAfterABatchIsAStepOfItsOwn();
};

namespace {
QString randomText(QRandomGenerator &rng, int n)
{
    static const char16_t units[] = {u'a', u'b', u' ', u'\t', u'\r', u'\n', u'x', u'\n'};
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(units[rng.bounded(int(std::size(units)))]);
    return s;
}

QString contents(const Buffer &b)
{
    return getText(b, 0, b.size());
}

// The line starts of a text by the rule of the line table: after CR LF, a lone CR or a lone LF.
QList<int64_t> lineStarts(const QString &t)
{
    QList<int64_t> starts{0};
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
            continue;
        if (t[i] == u'\r' || t[i] == u'\n')
            starts.append(i + 1);
    }
    return starts;
}
}

void TestEditBatch::randomBatchesAgainstModel()
{
    QRandomGenerator rng(16);
    for (int round = 0; round < 300; ++round) {
        Buffer b;
        QString model = randomText(rng, rng.bounded(1, 200));
        b.basicInsertText(0, model);
        const QString original = model;
        const bool backward = rng.bounded(2) == 1;
        // Non-overlapping edits at ascending places of the original.
        struct Edit
        {
            int pos, n;
            QString text;
        };
        std::vector<Edit> edits;
        int p = 0;
        while (p < model.size()) {
            p += rng.bounded(0, 12);
            if (p > model.size())
                break;
            const int n = std::min<int>(rng.bounded(0, 4), int(model.size()) - p);
            edits.push_back({p, n, randomText(rng, rng.bounded(0, 4))});
            p += n + 1;
        }
        {
            EditBatch batch(b, 2 * int64_t(edits.size()), 4 * int64_t(edits.size()), backward ? b.size() : 0);
            if (backward) {
                for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
                    QVERIFY(batch.replace(it->pos, it->n, it->text));
                    model.replace(it->pos, it->n, it->text);
                }
            } else {
                int shift = 0;
                for (const Edit &e : edits) {
                    QVERIFY(batch.replace(e.pos + shift, e.n, e.text));
                    model.replace(e.pos + shift, e.n, e.text);
                    shift += int(e.text.size()) - e.n;
                }
            }
        }
        QCOMPARE(contents(b), model);
        QList<int64_t> starts;
        for (int i = 0; i < b.lineTable().count(); ++i)
            starts.append(b.lineStartPosition(i));
        QList<int64_t> expected = lineStarts(model);
        // The table closes with the text's length when the text does not end with a break.
        if (!model.isEmpty() && expected.last() != model.size())
            expected.append(model.size());
        QCOMPARE(starts, expected);
        if (model != original) {
            b.undo();
            QCOMPARE(contents(b), original);
            QVERIFY(!b.canUndo());
            b.redo();
            QCOMPARE(contents(b), model);
        } else {
            QVERIFY(!b.canUndo());
        }
    }
}

void TestEditBatch::reserveGapAtKeepsText_data()
{
    QTest::addColumn<int>("gapAt");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("units");
    QTest::newRow("room there, gap moves") << 10 << 30 << 1;
    QTest::newRow("room from the end reserve") << 10 << 30 << 5000;
    QTest::newRow("at the end") << 10 << 100 << 3;
    QTest::newRow("at the end without a gap") << -1 << 100 << 3;
    QTest::newRow("new block") << 50 << 20 << 100000;
}

void TestEditBatch::reserveGapAtKeepsText()
{
    QFETCH(int, gapAt);
    QFETCH(int, pos);
    QFETCH(int, units);
    GapBuffer g;
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QChar(char16_t(u'a' + i % 26));
    QVERIFY(g.insert(0, reinterpret_cast<const char16_t *>(text.utf16()), text.size()));
    if (gapAt >= 0)
        g.moveGap(gapAt);
    QVERIFY(g.reserveGapAt(pos, units));
    QCOMPARE(g.gapPos(), qint64(std::min(pos, 100)));
    QVERIFY(g.gapLen() >= units);
    QString back(g.length(), QChar(0));
    g.read(0, reinterpret_cast<char16_t *>(back.data()), g.length());
    QCOMPARE(back, text);
    // Insertions up to the reserved room go into the gap where it stands.
    const QString add(units, QLatin1Char('Z'));
    const int64_t capacity = g.capacity();
    QVERIFY(g.insert(pos, reinterpret_cast<const char16_t *>(add.utf16()), add.size()));
    QCOMPARE(g.capacity(), capacity);
}

void TestEditBatch::reservedEditsTakeNoNewBlock()
{
    Buffer b;
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    b.basicInsertText(0, text);
    const int lines = b.lineCount();
    const QString tab = QStringLiteral("\t");
    {
        EditBatch batch(b, lines, lines, 0);
        const int64_t capacity = b.store().capacity();
        for (int line = 0; line < lines; ++line)
            batch.insert(int(b.lineStartPosition(line)), tab);
        QCOMPARE(b.store().capacity(), capacity);
        QVERIFY(batch.changed());
    }
    QCOMPARE(b.undoMgr()->recordCount(), lines);
    QVERIFY(b.undoMgr()->records().capacity() <= size_t(lines) + 1);
    b.undo();
    QCOMPARE(contents(b), text);
}

void TestEditBatch::smallestEditIsRecorded()
{
    Buffer b;
    b.basicInsertText(0, QStringLiteral("a\r\nb"));
    {
        EditBatch batch(b, 2, 0, 0);
        QVERIFY(batch.replace(1, 2, QStringLiteral("\n")));
        // The same text again changes nothing and records nothing.
        QVERIFY(batch.replace(0, 1, QStringLiteral("a")));
    }
    QCOMPARE(contents(b), QStringLiteral("a\nb"));
    // Only the CR went: one deletion record of one unit.
    QCOMPARE(b.undoMgr()->recordCount(), 1);
    QCOMPARE(b.undoMgr()->records()[0].len, 1);
    QCOMPARE(b.undoMgr()->records()[0].type, uint8_t(UndoRecord::Delete));
}

// A batch that ends with an insertion (a box paste, lines copied by :co) is one step; text typed right where it
// ended is the next one.
void TestEditBatch::typingAfterABatchIsAStepOfItsOwn()
{
    Buffer b;
    QVERIFY(b.basicInsertText(0, QStringLiteral("ab\ncd\n")));
    {
        EditBatch batch(b, 2, 4, 0);
        QVERIFY(batch.insert(2, QStringLiteral("X")));
        QVERIFY(batch.insert(6, QStringLiteral("Y")));
    }
    QCOMPARE(contents(b), QStringLiteral("abX\ncdY\n"));
    QVERIFY(b.insertText(7, QStringLiteral("z")));
    b.undo();
    QCOMPARE(contents(b), QStringLiteral("abX\ncdY\n"));
    b.undo();
    QCOMPARE(contents(b), QStringLiteral("ab\ncd\n"));
    QVERIFY(!b.canUndo());
}

QTEST_GUILESS_MAIN(TestEditBatch)
#include "test_EditBatch.moc"
