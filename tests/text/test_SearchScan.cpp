#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "SearchAlgorithm.h"
#include "SearchScan.h"
#include "TextSearch.h"

namespace {

// A buffer whose store has its gap in the middle, so that chunks meet it too.
void fill(Buffer &b, const QString &text)
{
    b.clear();
    const qsizetype half = text.size() / 2;
    b.basicInsertText(0, text.mid(half));
    b.basicInsertText(0, text.left(half));
}

// The whole-range search the scan stands for: forward to the end, then once more from the start for hits that
// end at or before wrapLast.
int reference(TextSearch &search, Buffer &b, int from, int wrapLast, int &length)
{
    int hit = search.findForward(b, from, -1);
    if (hit < 0 && wrapLast >= 0)
        hit = search.findForward(b, 0, wrapLast);
    length = search.m_matchLength;
    return hit;
}

QString randomText(QRandomGenerator &rng, int n)
{
    static const QString units = QStringLiteral("aabbAB c_.\n\n\r");
    QString s;
    for (int i = 0; i < n; ++i)
        s += units[rng.bounded(int(units.size()))];
    return s;
}

} // namespace

// A scan in chunks and slices finds exactly what one search over each range finds.
class TestSearchScan : public QObject
{
    Q_OBJECT

private slots:
    void chunksFindWhatOneSearchFinds_data();
    void chunksFindWhatOneSearchFinds();
    void hitAcrossChunkBoundary_data();
    void hitAcrossChunkBoundary();
    void wrapAroundStopsAtItsBound();
    void invalidSearchFindsNothing();
    void tooComplexEndsTheScan();
    void chunksShareOneBudget();
};

void TestSearchScan::chunksFindWhatOneSearchFinds_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<unsigned>("flags");
    for (int a : {0, 1, 2, 3, 4, 5}) {
        for (unsigned f : {0u, 1u, 2u, 3u})
            QTest::addRow("alg %d flags %u", a, f) << a << f;
    }
    QTest::addRow("regex") << 6 << 4u;
    QTest::addRow("regex ignore case") << 6 << 5u;
    QTest::addRow("regex whole word") << 6 << 6u;
}

void TestSearchScan::chunksFindWhatOneSearchFinds()
{
    QFETCH(int, algorithm);
    QFETCH(unsigned, flags);
    QRandomGenerator rng(7000 + algorithm * 16 + flags);
    static const QStringList expressions = {QStringLiteral("a+b"), QStringLiteral("^b"), QStringLiteral("c$"),
                                            QStringLiteral("[ab]{2}_"), QStringLiteral("\\bab")};
    for (int round = 0; round < 60; ++round) {
        const QString text = randomText(rng, 50 + int(rng.bounded(400)));
        Buffer b;
        fill(b, text);
        QString pattern;
        if (flags & 4) {
            pattern = expressions[rng.bounded(int(expressions.size()))];
        } else {
            const int n = 1 + int(rng.bounded(5));
            const int at = int(rng.bounded(int(text.size()) - n));
            pattern = rng.bounded(4) == 0 ? QStringLiteral("zz") : text.mid(at, n);
        }
        TextSearch whole;
        TextSearch chunked;
        QVERIFY(whole.setup(pattern, flags, algorithm));
        QVERIFY(chunked.setup(pattern, flags, algorithm));
        const int from = int(rng.bounded(int(text.size()) + 1));
        const int wrapLast = rng.bounded(2) ? from + 1 : -1;
        int wantLength = 0;
        const int want = reference(whole, b, from, wrapLast, wantLength);

        SearchScan scan(b, chunked, from, wrapLast);
        const int chunk = 1 + int(rng.bounded(40));
        scan.setChunkUnits(chunk, chunk);
        // One chunk per slice: every boundary is a point where the event loop could run.
        int slices = 0;
        while (scan.run(1) == SearchScan::State::Running)
            ++slices;
        const QByteArray where = QStringLiteral("pattern %1 from %2 wrap %3 chunk %4 in %5")
                                     .arg(pattern).arg(from).arg(wrapLast).arg(chunk).arg(text)
                                     .toUtf8();
        QCOMPARE(scan.state() == SearchScan::State::Found ? scan.hit() : -1, want);
        if (want >= 0)
            QVERIFY2(scan.matchLength() == wantLength, where.constData());
    }
}

void TestSearchScan::hitAcrossChunkBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("hit");
    QTest::addColumn<int>("length");
    // Chunks of four units: the literal starts in the second chunk and ends in the third.
    QTest::newRow("literal") << "0123456789abcdefghij" << "89ab" << 0u << 8 << 4;
    // A chunk ends inside the line; the expression would be cut if the chunk ended its subject there.
    QTest::newRow("expression") << "xx\nabcabc\nyy\n" << "c.*c" << 4u << 5 << 4;
}

void TestSearchScan::hitAcrossChunkBoundary()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(unsigned, flags);
    QFETCH(int, hit);
    QFETCH(int, length);
    Buffer b;
    fill(b, text);
    TextSearch search;
    QVERIFY(search.setup(pattern, flags, SearchAlgorithm::Tessolin));
    SearchScan scan(b, search, 0, -1);
    scan.setChunkUnits(4, 4);
    while (scan.run(1) == SearchScan::State::Running) {
    }
    QCOMPARE(scan.state(), SearchScan::State::Found);
    QCOMPARE(scan.hit(), hit);
    QCOMPARE(scan.matchLength(), length);
}

void TestSearchScan::wrapAroundStopsAtItsBound()
{
    Buffer b;
    fill(b, QStringLiteral("ab ab ab"));
    TextSearch search;
    QVERIFY(search.setup(QStringLiteral("ab"), 0, 3));
    // From 7 nothing lies ahead; the wrap-around finds the first hit.
    SearchScan scan(b, search, 7, 8);
    QCOMPARE(scan.run(), SearchScan::State::Found);
    QCOMPARE(scan.hit(), 0);
    // Without it there is none.
    SearchScan plain(b, search, 7, -1);
    QCOMPARE(plain.run(), SearchScan::State::NotFound);
    // The wrap-around takes hits that end at or before its bound only.
    SearchScan bounded(b, search, 7, 1);
    QCOMPARE(bounded.run(), SearchScan::State::NotFound);
    QCOMPARE(bounded.scanned(), 2);
}

void TestSearchScan::invalidSearchFindsNothing()
{
    Buffer b;
    fill(b, QStringLiteral("abc"));
    TextSearch search;
    QVERIFY(!search.setup(QStringLiteral("(ab"), 4, 6));
    QVERIFY(search.errorText().contains(QStringLiteral("at 3")));
    SearchScan scan(b, search, 0, 1);
    QCOMPARE(scan.state(), SearchScan::State::NotFound);
    QCOMPARE(scan.run(), SearchScan::State::NotFound);
    QCOMPARE(scan.scanned(), 0);
}

void TestSearchScan::tooComplexEndsTheScan()
{
    Buffer b;
    fill(b, QString(40, QLatin1Char('a')) + QStringLiteral("b\n") + QStringLiteral("aab\n"));
    TextSearch search;
    QVERIFY(search.setup(QStringLiteral("(a+)+$"), 4, 6));
    SearchScan scan(b, search, 0, -1);
    QCOMPARE(scan.run(), SearchScan::State::NotFound);
    QVERIFY(scan.tooComplex());
}

// Many short lines, each searched within its own limit and chunk, still end as one search that gave up.
void TestSearchScan::chunksShareOneBudget()
{
    Buffer b;
    fill(b, (QString(21, QLatin1Char('x')) + QLatin1Char('\n')).repeated(4350) + QStringLiteral("xxy\n"));
    TextSearch search;
    QVERIFY(search.setup(QStringLiteral("(x+x+)+[yz]"), SearchFlag::RegExp, SearchAlgorithm::RegExp));
    SearchScan scan(b, search, 0, -1);
    scan.setChunkUnits(1000, 1000);
    QCOMPARE(scan.run(), SearchScan::State::NotFound);
    QVERIFY(scan.tooComplex());
}

QTEST_APPLESS_MAIN(TestSearchScan)
#include "test_SearchScan.moc"
