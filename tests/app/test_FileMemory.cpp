/*
 * Checks FileMemory's packing of a time and a line or mark into one unsigned 64-bit value, and its
 * text entries made of that value, a tab and a path. Setting a line or the marks of a path
 * replaces what the path held, and reading a written list back into a fresh object must reproduce
 * it. Several tests set far more than MaxEntries values, partly around twentyDigitSecond, then
 * read the written list back to see which paths survived. The last test checks the cut against a
 * sorted std::map under a logged random seed.
 */
#include "FileMemory.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <map>

// The remembered line and marks per file: the value formats, reading stored entries, and the cut to the newest
// entries when they are written.
namespace {
// The first second whose line values have twenty digits: 10^19 / 2^32, rounded up.
constexpr qint64 twentyDigitSecond = 2328306437;

// Builds a one-entry list in the stored form, the decimal value, a tab and the path, so tests can
// feed readLines and readMarks hand-made entries or compare against one expected entry.
QStringList entry(quint64 value, const QString &path)
{
    return {QString::number(value) + QLatin1Char('\t') + path};
}

// Fills a Mark's name and pos; marks read back come as FileMemory::MarkPlace, whose fields are
// letter and pos.
Mark mark(char name, int64_t pos)
{
    Mark m;
    m.name = name;
    m.pos = pos;
    return m;
}
} // namespace

class TestFileMemory : public QObject
{
    Q_OBJECT

private slots:
    void valueFormats();
    void linesReplaceAndRoundTrip();
    void marksReplacePerFile();
    void malformedEntriesAreSkipped_data();
    void malformedEntriesAreSkipped();
    void cutKeepsTheNewestAcrossTheTwentyDigitBoundary();
    void cutCountsMarksNotFiles();
    void randomCutMatchesReference();
};

void TestFileMemory::valueFormats()
{
    // A line value puts the time in the high 32 bits and the line in the low 32: 0x12345678 and 7
    // give 0x1234567800000007. For a mark, 0x123456ff with 'c' (0x63) and position 99 (0x63) gives
    // 0x1234566300000063.
    QCOMPARE(FileMemory::lineValue(0x12345678, 7), Q_UINT64_C(0x1234567800000007));
    // The time's lowest byte gives way to the letter.
    QCOMPARE(FileMemory::markValue(0x123456ff, 'c', 99), Q_UINT64_C(0x1234566300000063));
    // Times beyond 32 bits keep their low word; the value stays unsigned.
    QCOMPARE(FileMemory::lineValue(qint64(0x1ffffffff), 1), Q_UINT64_C(0xffffffff00000001));
}

void TestFileMemory::linesReplaceAndRoundTrip()
{
    FileMemory m;
    m.setLine(QStringLiteral("/a"), 3, 1000);
    m.setLine(QStringLiteral("/a"), 5, 1001);
    // Paths are compared exactly: "/A" is a separate entry from "/a".
    m.setLine(QStringLiteral("/A"), 9, 1002);
    QCOMPARE(m.line(QStringLiteral("/a")), std::optional<int>(5));
    QCOMPARE(m.line(QStringLiteral("/A")), std::optional<int>(9));
    QCOMPARE(m.line(QStringLiteral("/b")), std::nullopt);

    // lineEntries lists entries by value, oldest first: the 1001 entry of "/a" comes before the
    // 1002 entry of "/A".
    const QStringList stored = m.lineEntries();
    QCOMPARE(stored, (QStringList{QString::number(FileMemory::lineValue(1001, 5)) + QStringLiteral("\t/a"),
                                  QString::number(FileMemory::lineValue(1002, 9)) + QStringLiteral("\t/A")}));
    FileMemory again;
    again.readLines(stored);
    QCOMPARE(again.lineEntries(), stored);
    // A later entry of the same path wins.
    again.readLines(entry(FileMemory::lineValue(1, 1), QStringLiteral("/x")) +
                    entry(FileMemory::lineValue(2, 2), QStringLiteral("/x")));
    QCOMPARE(again.line(QStringLiteral("/x")), std::optional<int>(2));
    // A count of 1 shows that readLines replaces what was held rather than adding to it: "/a" and
    // "/A" are gone, and the two "/x" entries make one.
    QCOMPARE(again.lineCount(), 1);
}

void TestFileMemory::marksReplacePerFile()
{
    FileMemory m;
    // Both files are set at time 5000, so their mark values differ only in the letter and position
    // packed in.
    m.setMarks(QStringLiteral("/a"), {mark('a', 10), mark('c', 99)}, 5000);
    m.setMarks(QStringLiteral("/b"), {mark('z', 1)}, 5000);
    QCOMPARE(m.marks(QStringLiteral("/a")).size(), 2);
    QCOMPARE(m.marks(QStringLiteral("/a")).at(1).letter, 'c');
    QCOMPARE(m.marks(QStringLiteral("/a")).at(1).pos, 99);
    // Each mark is its own entry: two for "/a" and one for "/b" make three.
    QCOMPARE(m.markEntries().size(), 3);

    FileMemory again;
    again.readMarks(m.markEntries());
    QCOMPARE(again.markEntries(), m.markEntries());
    // No marks leave no entry of the file.
    again.setMarks(QStringLiteral("/a"), {}, 6000);
    QVERIFY(again.marks(QStringLiteral("/a")).isEmpty());
    // With "/a" cleared, only the "/b" entry written at 5000 remains; the clearing time 6000
    // leaves no entry.
    QCOMPARE(again.markEntries(), entry(FileMemory::markValue(5000, 'z', 1), QStringLiteral("/b")));
}

void TestFileMemory::malformedEntriesAreSkipped_data()
{
    // Each row is one bad entry; the test reads it beside a good one and expects only the good one
    // back.
    QTest::addColumn<QString>("text");
    QTest::newRow("no tab") << QStringLiteral("123 /a");
    QTest::newRow("two tabs") << QStringLiteral("123\t/a\tb");
    QTest::newRow("not a number") << QStringLiteral("12x\t/a");
    QTest::newRow("empty value") << QStringLiteral("\t/a");
    QTest::newRow("negative") << QStringLiteral("-5\t/a");
    // One more than the largest 64-bit unsigned value, so it cannot be held as a value and is
    // dropped.
    QTest::newRow("beyond 64 bits") << QStringLiteral("18446744073709551616\t/a");
    QTest::newRow("empty path") << QStringLiteral("123\t");
}

void TestFileMemory::malformedEntriesAreSkipped()
{
    QFETCH(QString, text);
    const QString good = QString::number(FileMemory::lineValue(1000, 4)) + QStringLiteral("\t/good");
    FileMemory m;
    // The bad entry must not stop the good entry after it from being read.
    m.readLines({text, good});
    QCOMPARE(m.lineEntries(), QStringList{good});
    // Read as marks, the bad text alone leaves no mark entry.
    m.readMarks({text});
    QVERIFY(m.markEntries().isEmpty());

    // A mark whose letter byte is 0, or no letter at all, would invent a mark: it is not handed out.
    m.readMarks(entry(FileMemory::markValue(1000, 0, 5), QStringLiteral("/a")) +
                entry(FileMemory::markValue(1000, 'A', 6), QStringLiteral("/a")) +
                entry(FileMemory::markValue(1000, 'b', 7), QStringLiteral("/a")));
    // Of the three packed entries only the lowercase 'b' at position 7 is handed out.
    const QList<FileMemory::MarkPlace> places = m.marks(QStringLiteral("/a"));
    QCOMPARE(places.size(), 1);
    QCOMPARE(places.at(0).letter, 'b');
    QCOMPARE(places.at(0).pos, 7);
}

// 300 files, half remembered before and half after the second from which the values have twenty digits: the 256
// kept are the newest, whatever their digit count.
void TestFileMemory::cutKeepsTheNewestAcrossTheTwentyDigitBoundary()
{
    // At the boundary the decimal text grows from 19 to 20 digits, so ordering the stored strings
    // as text would rank a 19-digit "9…" value above a 20-digit "1…" one; the kept entries must
    // follow the numeric value.
    QVERIFY(QString::number(FileMemory::lineValue(twentyDigitSecond - 1, 0)).size() == 19);
    QVERIFY(QString::number(FileMemory::lineValue(twentyDigitSecond, 0)).size() == 20);
    FileMemory m;
    // Times run from 150 seconds before the boundary to 149 after, one per file, so file i is
    // newer than file i-1.
    for (int i = 0; i < 300; ++i)
        m.setLine(QStringLiteral("/f%1").arg(i), i, twentyDigitSecond - 150 + i);
    const QStringList stored = m.lineEntries();
    // Of 300 set, MaxEntries are written; with 256 kept, files 44 to 299 survive.
    QCOMPARE(stored.size(), FileMemory::MaxEntries);
    FileMemory back;
    back.readLines(stored);
    // A path is back exactly when its index is at least 300 - MaxEntries, that is 44.
    for (int i = 0; i < 300; ++i)
        QCOMPARE(back.line(QStringLiteral("/f%1").arg(i)).has_value(), i >= 300 - FileMemory::MaxEntries);
    // Oldest first.
    QVERIFY(stored.first().endsWith(QStringLiteral("/f44")));
    QVERIFY(stored.last().endsWith(QStringLiteral("/f299")));
}

void TestFileMemory::cutCountsMarksNotFiles()
{
    FileMemory m;
    // 20 files of 26 marks each: 520 entries, the 256 newest kept.
    for (int f = 0; f < 20; ++f) {
        std::vector<Mark> marks;
        for (char c = 'a'; c <= 'z'; ++c)
            marks.push_back(mark(c, c - 'a'));
        // Each file is 256 seconds newer than the one before, so its time differs above the lowest
        // byte that markValue gives to the letter; within a file the letters 'a' to 'z' then order
        // the 26 values.
        m.setMarks(QStringLiteral("/f%1").arg(f), marks, twentyDigitSecond - 2560 + f * 256);
    }
    const QStringList stored = m.markEntries();
    QCOMPARE(stored.size(), FileMemory::MaxEntries);
    FileMemory back;
    back.readMarks(stored);
    QCOMPARE(back.marks(QStringLiteral("/f19")).size(), 26);
    // Files 19 down to 11 keep all 26 marks, 9 × 26 = 234 entries, leaving 256 - 234 = 22 places
    // for "/f10"; "/f9" and older keep none.
    QCOMPARE(back.marks(QStringLiteral("/f10")).size(), 256 - 9 * 26);
    QVERIFY(back.marks(QStringLiteral("/f9")).isEmpty());
}

// Random times around the boundary against a plain reference: the newest 256 values survive.
void TestFileMemory::randomCutMatchesReference()
{
    // The seed is printed either way, so a run can be repeated by setting TLN_SEED to it.
    const quint32 seed = qEnvironmentVariableIsSet("TLN_SEED") ? qEnvironmentVariableIntValue("TLN_SEED")
                                                               : QRandomGenerator::global()->generate();
    qInfo("TLN_SEED=%u", seed);
    QRandomGenerator rng(seed);
    for (int round = 0; round < 20; ++round) {
        FileMemory m;
        // The reference keeps only the last value per path, as setLine replaces; paths come from
        // 400 names, so many repeat.
        std::map<QString, quint64> reference;
        const int files = 200 + int(rng.bounded(200));
        for (int i = 0; i < files; ++i) {
            const QString path = QStringLiteral("/r%1").arg(rng.bounded(400));
            // Times span 100000 seconds either side of the boundary, so most rounds mix 19- and
            // 20-digit values.
            const qint64 now = twentyDigitSecond - 100000 + qint64(rng.bounded(200000));
            const int line = int(rng.bounded(1000));
            m.setLine(path, line, now);
            reference[path] = FileMemory::lineValue(now, line);
        }
        std::vector<std::pair<quint64, QString>> sorted;
        for (const auto &[path, value] : reference)
            sorted.emplace_back(value, path);
        // Pairs sort by value, then by path on equal values; the cut keeps the last MaxEntries,
        // oldest first.
        std::sort(sorted.begin(), sorted.end());
        if (sorted.size() > size_t(FileMemory::MaxEntries))
            sorted.erase(sorted.begin(), sorted.end() - FileMemory::MaxEntries);
        QStringList expected;
        for (const auto &[value, path] : sorted)
            expected << QString::number(value) + QLatin1Char('\t') + path;
        QCOMPARE(m.lineEntries(), expected);
    }
}

// No application object: these tests need no event loop.
QTEST_APPLESS_MAIN(TestFileMemory)
#include "test_FileMemory.moc"
