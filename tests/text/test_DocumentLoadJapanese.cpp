#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <random>

#include "Buffer.h"
#include "Document.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"
#include "TestSeeds.h"
#include "TextCodec.h"
#include "TextReference.h"
#include "WorkCounter.h"

namespace {
const QString Japanese = QStringLiteral("日本語のテキストです。かな、カナ、漢字。");

// The document holds expected, with a line table entry after every break.
void sameTextAndLines(const Document &doc, const QString &expected)
{
    QCOMPARE(doc.size(), int64_t(expected.size()));
    QVERIFY(doc.text(0, doc.size()) == expected);
    const QList<qint64> starts = TextReference::lineEntries(expected);
    const Buffer &got = *doc.buffer();
    QCOMPARE(got.lineCount() + 1, int(starts.size()));
    for (int i = 0; i < starts.size(); ++i) {
        if (got.lineStartPosition(i) != starts[i])
            QFAIL(qPrintable(QStringLiteral("line %1 starts at %2, not %3").arg(i).arg(got.lineStartPosition(i)).arg(starts[i])));
    }
}
// What one whole pass of a Shift_JIS or EUC-JP codec makes of bytes: the codec keeps a cut
// character to itself until a line break brings it out.
QString referenceJapanese(const QByteArray &bytes, const char *codecName, qint64 &invalid)
{
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    QString tail = codec->toUnicode("\n", 1, &state);
    tail.chop(1);
    invalid = text.count(QChar(0xFFFD));
    if (!tail.isEmpty())
        invalid += std::max<qsizetype>(tail.count(QChar(0xFFFD)), 1);
    return text + tail;
}

// The counts the load's warning gives: bytes not valid, and codes written back as other bytes.
int countInWarning(const QStringList &texts, const char *what)
{
    const QRegularExpression re(QStringLiteral("(\\d+) byte sequences? that %1").arg(QLatin1String(what)));
    const QRegularExpressionMatch m = re.match(texts.join(QLatin1Char('\n')));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Characters of Shift_JIS and EUC-JP texts, good and bad, as bytes of each.
struct JapanesePiece
{
    const char *shiftJis;
    const char *eucJp;
};
const JapanesePiece JapanesePieces[] = {
    {"\x93\xFA\x96\x7B", "\xC6\xFC\xCB\xDC"}, // kanji
    {"\x82\xA0\x83\x41", "\xA4\xA2\xA5\xA2"}, // kana
    {"\xB1\xDF", "\x8E\xB1\x8E\xDF"},           // half-width katakana
    {"\x81\x5C\x81\x60\x5C\x7E", "\xA1\xBD\xA1\xC1\x5C\x7E"},
    {"\xED\x40\x87\x90\xFA\x4A", "\xAD\xF0\x8F\xA2\xB7"}, // read, then written as other codes
    {"\x87\x40\xFA\x40", "\x8F\xB0\xA1\xA8\xA1"},          // NEC and IBM rows; JIS X 0212, box drawing
    {"\xF0\x40", "\xA2\xA2"},                                // user-defined area; a symbol
    {"\x1A\x1C\x7F\x09", "\x1A\x1C\x7F\x09"},                // controls
    // bad: leads before no trail, bytes that begin nothing, codes with no character
    {"\x81\x0A", "\xA4\x0A"}, {"\x81\x7F", "\x8E\x41"}, {"\x80\xA0", "\x8F\xB0\x41"},
    {"\xFD\xFE\xFF", "\xFF\xA0"}, {"\x81\xAD", "\x8F\xA1\xA1\x8F\xF3\xF3\xF5\xA1"}, {"\x81\xFD", "\x8E\xFE"},
    {"\x85\x40", "\xA9\xA1"}, {"\x81", "\x8F"}, {"\xE0", "\xA4"},
};
constexpr int GoodJapanesePieces = 8;

const char *pieceBytes(const JapanesePiece &p, const QByteArray &codec)
{
    return codec == "Shift_JIS" ? p.shiftJis : p.eucJp;
}
} // namespace

class TestDocumentLoadJapanese : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Shift_JIS and EUC-JP over several chunks, with a character, a line end or a bad byte cut by
    // the first chunk border: the same text, line table and counts as one whole pass of the codec,
    // and the same bytes saved back when there is nothing to warn about.
    void matchesWholeDecode_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("nl");
        QTest::addColumn<QByteArray>("cut");  // bytes put across the border
        QTest::addColumn<int>("before");      // of them before it
        QTest::addColumn<QByteArray>("junk"); // put into the first and the second chunk
        const QByteArray sjis("Shift_JIS");
        const QByteArray euc("EUC-JP");
        QTest::newRow("sjis lf, kanji 1|1") << sjis << QByteArray("\n") << QByteArray("\x8A\xBF") << 1 << QByteArray();
        QTest::newRow("sjis crlf, CR|LF") << sjis << QByteArray("\r\n") << QByteArray("\r\n") << 1 << QByteArray();
        QTest::newRow("sjis crlf, kana after the border")
            << sjis << QByteArray("\r\n") << QByteArray("\x82\xA0") << 0 << QByteArray();
        QTest::newRow("sjis lf, two-way code 1|1") << sjis << QByteArray("\n") << QByteArray("\xED\x40") << 1 << QByteArray();
        QTest::newRow("sjis lf, lead before LF at the border")
            << sjis << QByteArray("\n") << QByteArray("\x81\n") << 1 << QByteArray();
        QTest::newRow("sjis crlf, bad bytes") << sjis << QByteArray("\r\n") << QByteArray("\x81\x7F") << 1
                                              << QByteArray("\x80\xA0\xFD\xFF\x81\xAD\x81\xFDx\x81 \xE0");
        QTest::newRow("euc lf, kanji 1|1") << euc << QByteArray("\n") << QByteArray("\xB4\xC1") << 1 << QByteArray();
        QTest::newRow("euc crlf, JIS X 0212 1|2") << euc << QByteArray("\r\n") << QByteArray("\x8F\xB0\xA1") << 1
                                                  << QByteArray();
        QTest::newRow("euc lf, JIS X 0212 2|1") << euc << QByteArray("\n") << QByteArray("\x8F\xA2\xB7") << 2
                                                << QByteArray();
        QTest::newRow("euc lf, half-width kana 1|1") << euc << QByteArray("\n") << QByteArray("\x8E\xB1") << 1
                                                     << QByteArray();
        QTest::newRow("euc crlf, bad bytes") << euc << QByteArray("\r\n") << QByteArray("\x8F\xB0\x41") << 2
                                             << QByteArray("\xFF\xA0\x8E\x41\x8F\xA1\xA1\xA4\n\xA9\xA1");
    }

    void matchesWholeDecode()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, nl);
        QFETCH(QByteArray, cut);
        QFETCH(int, before);
        QFETCH(QByteArray, junk);
        const QByteArray japanese = TextCodec::forName(codec)->encode(Japanese) + nl;
        const QByteArray filler = "    int value = compute(alpha, beta); // filler" + nl;
        QByteArray bytes = japanese.repeated(20);
        while (bytes.size() < 2 * Document::LoadChunkSize + 5000)
            bytes += bytes.size() % 7 == 0 ? japanese : filler;
        bytes.replace(Document::LoadChunkSize - before, cut.size(), cut);
        bytes.replace(Document::LoadChunkSize / 2, junk.size(), junk);
        bytes.replace(Document::LoadChunkSize * 3 / 2, junk.size(), junk);
        bytes += japanese + "last line";
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("japanese.txt"));
        QVERIFY(TestFiles::write(file, bytes));
        Document doc;
        QVERIFY(doc.load(file, codec));
        QCOMPARE(doc.codecName(), codec);
        qint64 invalid = 0;
        const QString expected = referenceJapanese(bytes, codec.constData(), invalid);
        sameTextAndLines(doc, expected);
        const QStringList texts = prompter.takeTexts();
        QCOMPARE(countInWarning(texts, "(?:is|are) not valid"), int(invalid));
        const int twoWay = countInWarning(texts, "\\S+ reads as (?:a character|characters)");
        QCOMPARE(twoWay, cut == "\xED\x40" || cut == "\x8F\xA2\xB7" ? 1 : 0);
        if (invalid == 0 && twoWay == 0) {
            QVERIFY(doc.save());
            QVERIFY(TestFiles::read(file) == bytes);
        }
    }

    // Random Shift_JIS and EUC-JP texts of good and bad characters, cut anywhere by the chunk
    // borders: the same as one whole pass of the codec.
    void randomTextsMatchWholeDecode_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<bool>("bad");
        QTest::newRow("sjis") << QByteArray("Shift_JIS") << false;
        QTest::newRow("sjis, bad bytes") << QByteArray("Shift_JIS") << true;
        QTest::newRow("euc") << QByteArray("EUC-JP") << false;
        QTest::newRow("euc, bad bytes") << QByteArray("EUC-JP") << true;
    }

    void randomTextsMatchWholeDecode()
    {
        QFETCH(QByteArray, codec);
        QFETCH(bool, bad);
        const int pieces = bad ? int(std::size(JapanesePieces)) : GoodJapanesePieces;
        for (const quint32 seed : testSeeds({1, 2, 3})) {
            std::mt19937 rng(seed);
            QByteArray bytes;
            const qsizetype target = Document::LoadChunkSize * 2 + qsizetype(rng() % 4096);
            while (bytes.size() < target) {
                const unsigned pick = rng() % 100;
                if (pick < 40) {
                    const int len = int(rng() % (pick < 5 ? 3000 : 40));
                    for (int i = 0; i < len; ++i)
                        bytes += char(' ' + rng() % 95);
                    const char *const ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n", ""};
                    bytes += ends[rng() % 6];
                } else {
                    bytes += pieceBytes(JapanesePieces[rng() % pieces], codec);
                }
            }
            ScriptedPrompter prompter;
            const QString file = path(QStringLiteral("random-japanese.txt"));
            QVERIFY(TestFiles::write(file, bytes));
            Document doc;
            QVERIFY(doc.load(file, codec));
            qint64 invalid = 0;
            const QString expected = referenceJapanese(bytes, codec.constData(), invalid);
            sameTextAndLines(doc, expected);
            if (QTest::currentTestFailed())
                qWarning("seed %u", seed);
            QCOMPARE(countInWarning(prompter.takeTexts(), "(?:is|are) not valid"), int(invalid));
            QCOMPARE(invalid > 0, bad);
        }
    }

    // The bytes of a Shift_JIS or EUC-JP file are walked once: not again to find a character cut
    // by the chunk border, nor again to count codes that are written back as others. A file this
    // large is read and its text's pages faulted in ahead on other threads.
    void walksEachByteOnce_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("cut"); // put across every chunk border
        QTest::newRow("sjis") << QByteArray("Shift_JIS") << QByteArray("\x8A\xBF");
        QTest::newRow("euc") << QByteArray("EUC-JP") << QByteArray("\x8F\xB0\xA1");
    }

    void walksEachByteOnce()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, cut);
        const QByteArray line = TextCodec::forName(codec)->encode(Japanese + QStringLiteral(" int value = 1;\n"));
        QByteArray bytes = line.repeated(int((Document::PrefaultBytes + 3 * Document::LoadChunkSize) / line.size()));
        for (qsizetype border = Document::LoadChunkSize; border < bytes.size(); border += Document::LoadChunkSize)
            bytes.replace(border - 1, cut.size(), cut);
        const QString file = path(QStringLiteral("walked.txt"));
        QVERIFY(TestFiles::write(file, bytes));
        ScriptedPrompter prompter;
        Document doc;
        WorkCounter::reset();
        QVERIFY(doc.load(file, codec));
        const qint64 walked = WorkCounter::units();
        QVERIFY2(walked <= bytes.size() + 64, qPrintable(QStringLiteral("%1 bytes walked of %2").arg(walked).arg(bytes.size())));
        qint64 invalid = 0;
        sameTextAndLines(doc, referenceJapanese(bytes, codec.constData(), invalid));
        QCOMPARE(countInWarning(prompter.takeTexts(), "(?:is|are) not valid"), int(invalid));
    }
};

QTEST_MAIN(TestDocumentLoadJapanese)
#include "test_DocumentLoadJapanese.moc"
