/*
 * Tests encoding classification over in-memory byte ranges, line-end detection, and whole-file
 * detection on files written to temporary directories. Each data-driven slot pairs a _data method
 * that builds rows with a test method that reads them through QFETCH. Samples come from one
 * Japanese text encoded through QTextCodec in each encoding, or from hand-written bytes. Each
 * sample is copied into an exact-size heap block before classifying. File tests check the codec,
 * mark length, line end and failure code returned through out-parameters, including from four
 * threads at once.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

#include "CharEncoding.h"
#include "TextCodec.h"

// These declarations let both enums serve as QTest column types and be read back with QFETCH.
Q_DECLARE_METATYPE(CharEncoding)
Q_DECLARE_METATYPE(NewLineCode)

namespace {

// Looks up the codec by name and encodes the text with an encoder owned by the unique_ptr; the
// name must resolve, since the result is dereferenced without a check.
QByteArray encoded(const char *codecName, const QString &text)
{
    // The rows rely on these encoders writing no byte order mark: rows that want one prepend it
    // explicitly, and UTF-16 rows without one expect a mark length of 0.
    std::unique_ptr<QTextEncoder> encoder(QTextCodec::codecForName(codecName)->makeEncoder(QStringConverterBase::Flag::Default));
    return encoder->fromUnicode(text);
}

QByteArray sjis(const QString &text) { return encoded("Shift_JIS", text); }
QByteArray euc(const QString &text) { return encoded("EUC-JP", text); }
QByteArray utf16le(const QString &text) { return encoded("UTF-16LE", text); }
QByteArray utf16be(const QString &text) { return encoded("UTF-16BE", text); }

// Kanji, kana, full-width punctuation and a circled digit on two LF-terminated lines, so every
// encoding of it contains multibyte characters and line breaks.
const QString Japanese = QStringLiteral("日本語のテキストです。\nこんにちは、世界！漢字とかなと記号（①～－）\n");

// Classifies from a block of exactly the sample's size, so that a read past its end is a
// read past the allocation (and not of QByteArray's terminating NUL).
CharEncoding classify(const QByteArray &bytes, int &bomLength)
{
    // An empty sample still allocates one byte so the pointer is real, but the range handed on is
    // empty, with begin equal to end.
    std::unique_ptr<char[]> block(new char[bytes.size() ? bytes.size() : 1]);
    memcpy(block.get(), bytes.constData(), bytes.size());
    return classifyCharEncoding(block.get(), block.get() + bytes.size(), bomLength);
}

// Same exact-size copy as classify; the encoding is passed along because the UTF-16 rows expect
// line ends to be read as whole two-byte units.
NewLineCode newLines(const QByteArray &bytes, CharEncoding code)
{
    std::unique_ptr<char[]> block(new char[bytes.size() ? bytes.size() : 1]);
    memcpy(block.get(), bytes.constData(), bytes.size());
    return detectNewLineCode(block.get(), block.get() + bytes.size(), code);
}

// Appends whole units until the size is reached, so the result can overshoot: a 7-byte unit
// repeated to 20 gives 21 bytes. The unit must be non-empty, or the loop never ends.
QByteArray repeatedTo(const QByteArray &unit, qsizetype size)
{
    QByteArray out;
    while (out.size() < size)
        out += unit;
    return out;
}

} // namespace

// QtTest runs the private slots as test functions, feeding each x the rows that x_data adds.
class TestCharEncoding : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void classifyPrefixes_data();
    void classifyPrefixes();
    void newLineCode_data();
    void newLineCode();
    void detectFile_data();
    void detectFile();
    void detectReadsOnlyTheSample();
    void detectMissingFile();
    void detectOnWorkerThreads();
};

// Rows run from degenerate samples through marks, UTF-8, Shift_JIS, EUC-JP, unmarked UTF-16 and
// NUL padding, each with the expected encoding and mark length.
void TestCharEncoding::classify_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CharEncoding>("expected");
    QTest::addColumn<int>("expectedBom");

    const auto U8 = CharEncoding::Utf8;
    // Samples too short to judge, empty included, all fall back to UTF-8 with no mark.
    QTest::newRow("empty") << QByteArray() << U8 << 0;
    QTest::newRow("one ASCII byte") << QByteArray("a") << U8 << 0;
    QTest::newRow("one high byte") << QByteArray("\x82") << U8 << 0;
    QTest::newRow("one NUL") << QByteArray(1, '\0') << U8 << 0;
    // A single Shift_JIS pair is not enough evidence to leave the UTF-8 default.
    QTest::newRow("two bytes of Shift_JIS") << QByteArray("\x82\xA0") << U8 << 0;
    QTest::newRow("two NULs") << QByteArray(2, '\0') << U8 << 0;
    QTest::newRow("UTF-16LE mark alone") << QByteArray("\xFF\xFE") << CharEncoding::Utf16LE << 2;
    QTest::newRow("UTF-16BE mark alone") << QByteArray("\xFE\xFF") << CharEncoding::Utf16BE << 2;
    // Only a complete EF BB BF counts as a mark; two of its bytes give length 0.
    QTest::newRow("two bytes of a UTF-8 mark") << QByteArray("\xEF\xBB") << U8 << 0;
    QTest::newRow("UTF-8 mark alone") << QByteArray("\xEF\xBB\xBF") << U8 << 3;
    // The mark decides the encoding even when Shift_JIS text follows it.
    QTest::newRow("UTF-8 mark before Shift_JIS") << QByteArray("\xEF\xBB\xBF") + sjis(Japanese) << U8 << 3;
    QTest::newRow("UTF-16LE with mark") << QByteArray("\xFF\xFE") + utf16le(Japanese) << CharEncoding::Utf16LE << 2;
    QTest::newRow("UTF-16BE with mark") << QByteArray("\xFE\xFF") + utf16be(Japanese) << CharEncoding::Utf16BE << 2;

    // Short UTF-8 lines count more Shift_JIS pairs than UTF-8 bytes.
    QTest::newRow("comment with one kana") << QByteArray("\x2F\x2F\x20\xE3\x81\x82\x61\x0A") << U8 << 0;
    QTest::newRow("kanji name line") << QStringLiteral("名前: foo\n").toUtf8() << U8 << 0;
    QTest::newRow("emoji") << QStringLiteral("ok 😀 fine\n").toUtf8() << U8 << 0;
    QTest::newRow("emoji only") << QStringLiteral("😀😀").toUtf8() << U8 << 0;
    // A four-byte sequence cut off by the end of the sample must not count against UTF-8.
    QTest::newRow("emoji cut by the sample end") << QByteArray("ab\xF0\x9F\x98") << U8 << 0;
    QTest::newRow("UTF-8 Japanese") << Japanese.toUtf8() << U8 << 0;
    QTest::newRow("UTF-8 accents") << QStringLiteral("café, naïve, über\n").toUtf8() << U8 << 0;
    QTest::newRow("ASCII") << QByteArray("int main() { return 0; }\r\n") << U8 << 0;

    const auto SJ = CharEncoding::ShiftJis;
    // Two kanji pairs, the second with a trail byte in the ASCII range, which UTF-8 cannot
    // explain.
    QTest::newRow("Shift_JIS kanji") << QByteArray("\x93\xFA\x96\x7B") << SJ << 0;
    QTest::newRow("Shift_JIS text") << sjis(Japanese) << SJ << 0;
    QTest::newRow("Shift_JIS name line") << sjis(QStringLiteral("名前: foo\n")) << SJ << 0;
    QTest::newRow("Shift_JIS comment") << sjis(QStringLiteral("// あa\n")) << SJ << 0;
    QTest::newRow("Shift_JIS half-width kana") << sjis(QStringLiteral("ｶﾀｶﾅと漢字です\r\n")) << SJ << 0;
    // A trailing lone lead byte, as at a sample cut, keeps the Shift_JIS verdict.
    QTest::newRow("Shift_JIS ending in a lead byte") << sjis(Japanese) + "ab\x82" << SJ << 0;

    const auto EUC = CharEncoding::EucJp;
    // Two hiragana in EUC-JP form surrounded by ASCII.
    QTest::newRow("EUC-JP kana") << QByteArray("abc \xA4\xA2\xA4\xA4 def\n") << EUC << 0;
    QTest::newRow("EUC-JP text") << euc(Japanese) << EUC << 0;
    QTest::newRow("EUC-JP kanji line") << euc(QStringLiteral("漢字: foo\n")) << EUC << 0;
    // CC BE C1 B0 is as good UTF-8 as it is EUC-JP; a tie has always gone to UTF-8.
    QTest::newRow("EUC-JP that is valid UTF-8") << euc(QStringLiteral("名前: foo\n")) << U8 << 0;
    QTest::newRow("EUC-JP half-width kana") << euc(QStringLiteral("ｶﾀｶﾅと漢字です\n")) << EUC << 0;

    // Without a mark, UTF-16 must be inferred from the content, and the mark length stays 0.
    QTest::newRow("UTF-16LE ASCII") << utf16le(QStringLiteral("abcd\r\n")) << CharEncoding::Utf16LE << 0;
    QTest::newRow("UTF-16BE ASCII") << utf16be(QStringLiteral("abcd\r\n")) << CharEncoding::Utf16BE << 0;
    // Padding after real UTF-16LE text keeps the UTF-16LE verdict.
    QTest::newRow("UTF-16LE NUL-padded") << utf16le(QStringLiteral("abcd")) + QByteArray(16, '\0') << CharEncoding::Utf16LE << 0;
    QTest::newRow("UTF-16LE after Japanese")
        << utf16le(QStringLiteral("日本語 text\n")) << CharEncoding::Utf16LE << 0;

    // Padding is not UTF-16: reading it so would turn the text into CJK and lose an odd byte.
    QTest::newRow("ASCII NUL-padded") << QByteArray("abc") + QByteArray(16, '\0') << U8 << 0;
    // A few trailing NULs after ASCII, even alternating ones, are not taken as UTF-16.
    QTest::newRow("NULs near the end") << QByteArray("abcdef") + QByteArray(3, '\0') << U8 << 0;
    QTest::newRow("alternating NULs near the end") << QByteArray("abcd\0x\0y\0", 9) << U8 << 0;
    QTest::newRow("all NUL") << QByteArray(64, '\0') << U8 << 0;
    QTest::newRow("Shift_JIS NUL-padded") << sjis(Japanese) + QByteArray(16, '\0') << SJ << 0;
}

// bom starts at -1, so a row passes only if classification writes the mark length, including 0.
void TestCharEncoding::classify()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CharEncoding, expected);
    QFETCH(int, expectedBom);
    int bom = -1;
    // The :: reaches the helper in the unnamed namespace, which the member slot of the same name
    // would otherwise hide.
    QCOMPARE(::classify(bytes, bom), expected);
    QCOMPARE(bom, expectedBom);
}

// A sample may end anywhere in a character: every cut of a long text keeps its encoding.
void TestCharEncoding::classifyPrefixes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CharEncoding>("expected");
    const QString text = Japanese + QStringLiteral("ｶﾀｶﾅ");
    QTest::newRow("UTF-8") << repeatedTo(text.toUtf8() + QStringLiteral("😀").toUtf8(), 5000) << CharEncoding::Utf8;
    QTest::newRow("Shift_JIS") << repeatedTo(sjis(text), 5000) << CharEncoding::ShiftJis;
    QTest::newRow("EUC-JP") << repeatedTo(euc(text), 5000) << CharEncoding::EucJp;
    QTest::newRow("UTF-16LE") << repeatedTo(utf16le(QStringLiteral("abcd 日本\n")), 5000) << CharEncoding::Utf16LE;
    QTest::newRow("UTF-16BE") << repeatedTo(utf16be(QStringLiteral("abcd 日本\n")), 5000) << CharEncoding::Utf16BE;
}

void TestCharEncoding::classifyPrefixes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CharEncoding, expected);
    // Every prefix length from 60 bytes up is tried, so cuts land at every offset inside
    // characters; a 5000-byte sample gives 4941 classifications.
    for (qsizetype size = 60; size <= bytes.size(); ++size) {
        int bom = -1;
        const CharEncoding got = ::classify(bytes.left(size), bom);
        // Stops at the first bad prefix and reports its length and the result as an integer.
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("cut at %1 bytes: got %2").arg(size).arg(int(got))));
        QCOMPARE(bom, 0);
    }
}

// Taken together, the rows expect LF when no break exists and CRLF when a CR LF appears before the
// fourth lone break. Otherwise the more frequent lone ending wins, with a tie going to CR.
void TestCharEncoding::newLineCode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CharEncoding>("code");
    QTest::addColumn<NewLineCode>("expected");

    const auto U8 = CharEncoding::Utf8;
    QTest::newRow("empty") << QByteArray() << U8 << LF;
    QTest::newRow("no line end") << QByteArray("abc") << U8 << LF;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << U8 << CRLF;
    QTest::newRow("LF") << QByteArray("a\nb\n") << U8 << LF;
    QTest::newRow("CR") << QByteArray("a\rb\r") << U8 << CR;
    QTest::newRow("first end CR LF") << QByteArray("a\nb\nc\r\nd\n") << U8 << CRLF;
    QTest::newRow("fourth lone LF before CR LF") << QByteArray("\n\n\n\n\n\n\n\n\n\n\r\n") << U8 << LF;
    QTest::newRow("fourth lone CR") << QByteArray("a\rb\rc\rd\re\n\n\n\n") << U8 << CR;
    QTest::newRow("tie is CR") << QByteArray("a\rb\rc\nd\n") << U8 << CR;
    QTest::newRow("more LF") << QByteArray("a\nb\nc\r") << U8 << LF;
    // A CR as the final byte has no LF after it, so it counts as a lone CR.
    QTest::newRow("CR as last byte") << QByteArray("abc\r") << U8 << CR;
    QTest::newRow("lone LF only") << QByteArray("\n") << U8 << LF;
    QTest::newRow("Shift_JIS LF") << sjis(Japanese) << CharEncoding::ShiftJis << LF;
    // Breaks lying past 64 KiB of text are still found.
    QTest::newRow("beyond 64 KiB") << QByteArray(70000, 'a') + "\n\n\n\n" << U8 << LF;

    QTest::newRow("UTF-16LE CR LF") << utf16le(QStringLiteral("a\r\nb")) << CharEncoding::Utf16LE << CRLF;
    QTest::newRow("UTF-16LE LF") << utf16le(QStringLiteral("a\nb\n")) << CharEncoding::Utf16LE << LF;
    QTest::newRow("UTF-16BE CR") << utf16be(QStringLiteral("a\rb\r")) << CharEncoding::Utf16BE << CR;
    QTest::newRow("UTF-16BE CR LF") << utf16be(QStringLiteral("x\r\n")) << CharEncoding::Utf16BE << CRLF;
    // U+0A0D is the bytes 0D 0A in little-endian: not a CR LF.
    QTest::newRow("UTF-16LE unit 0A0D") << utf16le(QString(QChar(0x0A0D)) + QStringLiteral("\n")) << CharEncoding::Utf16LE
                                        << LF;
    // The trailing odd byte is not a whole unit, so its CR is ignored and the LF decides.
    QTest::newRow("UTF-16LE odd length") << utf16le(QStringLiteral("a\n")) + "\r" << CharEncoding::Utf16LE << LF;
    // One byte holds no complete UTF-16 unit, leaving the LF default.
    QTest::newRow("UTF-16BE one byte") << QByteArray("\r") << CharEncoding::Utf16BE << LF;
    // The mark's bytes are not mistaken for line-end units.
    QTest::newRow("UTF-16LE with mark") << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("a\nb\n")) << CharEncoding::Utf16LE
                                        << LF;
}

void TestCharEncoding::newLineCode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CharEncoding, code);
    QFETCH(NewLineCode, expected);
    QCOMPARE(newLines(bytes, code), expected);
}

void TestCharEncoding::detectFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<int>("bomLength");
    QTest::addColumn<NewLineCode>("newLineCode");

    QString crlf = Japanese;
    // CR LF and lone CR variants of the same text, so line-end detection is tested alongside each
    // encoding.
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString cr = Japanese;
    cr.replace(QLatin1Char('\n'), QLatin1Char('\r'));

    QTest::newRow("empty") << QByteArray() << CharEncoding::Utf8 << 0 << LF;
    QTest::newRow("one byte") << QByteArray("\n") << CharEncoding::Utf8 << 0 << LF;
    QTest::newRow("UTF-8 mark CR LF") << QByteArray("\xEF\xBB\xBF") + crlf.toUtf8() << CharEncoding::Utf8 << 3 << CRLF;
    // Offsets 0 to 3 put every kind of character across the end of the 4096-byte sample.
    for (int offset = 0; offset < 4; ++offset) {
        const QByteArray pad(offset, 'x');
        QTest::newRow(qPrintable(QStringLiteral("UTF-8 emoji LF +%1").arg(offset)))
            << pad + repeatedTo((Japanese + QStringLiteral("😀\n")).toUtf8(), 20000) << CharEncoding::Utf8 << 0 << LF;
        QTest::newRow(qPrintable(QStringLiteral("Shift_JIS CR LF +%1").arg(offset)))
            << pad + repeatedTo(sjis(crlf), 20000) << CharEncoding::ShiftJis << 0 << CRLF;
        QTest::newRow(qPrintable(QStringLiteral("EUC-JP CR +%1").arg(offset)))
            << pad + repeatedTo(euc(cr), 20000) << CharEncoding::EucJp << 0 << CR;
    }
    QTest::newRow("UTF-16LE mark LF") << QByteArray("\xFF\xFE") + utf16le(Japanese) << CharEncoding::Utf16LE << 2 << LF;
    QTest::newRow("UTF-16BE ASCII CR") << utf16be(QStringLiteral("line one\rline two\r")) << CharEncoding::Utf16BE << 0
                                       << CR;

    // A first line longer than the sample: the breaks further on decide, wherever they fall.
    for (int first : {EncodingSampleSize, 70000, 65536 - 1, 65536 + 1}) {
        const QByteArray longLine(first, 'x');
        QTest::newRow(qPrintable(QStringLiteral("LF after a %1-byte line").arg(first)))
            << longLine + "\nb\nc\n" << CharEncoding::Utf8 << 0 << LF;
        QTest::newRow(qPrintable(QStringLiteral("CR LF after a %1-byte line").arg(first)))
            << longLine + "\r\nb\r\n" << CharEncoding::Utf8 << 0 << CRLF;
        QTest::newRow(qPrintable(QStringLiteral("CR after a %1-byte line").arg(first)))
            << longLine + "\rb\rc\r" << CharEncoding::Utf8 << 0 << CR;
    }
    // Marked UTF-16 with the first break past the sample, checking that the mark length survives
    // the search for breaks.
    QTest::newRow("UTF-16LE LF after a long line")
        << QByteArray("\xFF\xFE") + utf16le(QString(5000, QLatin1Char('x')) + QStringLiteral("\nb\nc\n"))
        << CharEncoding::Utf16LE << 2 << LF;
    QTest::newRow("UTF-16BE CR LF after a long line")
        << QByteArray("\xFE\xFF") + utf16be(QString(40000, QLatin1Char('x')) + QStringLiteral("\r\nb\r\n"))
        << CharEncoding::Utf16BE << 2 << CRLF;
    // With no break anywhere in 200000 bytes, detection still succeeds and reports LF.
    QTest::newRow("no break in a long file") << QByteArray(200000, 'x') << CharEncoding::Utf8 << 0 << LF;
    QTest::newRow("only a final LF after a long line") << QByteArray(100000, 'x') + "\n" << CharEncoding::Utf8 << 0
                                                       << LF;
}

// Each out-parameter is preset to a value no row expects, EUC-JP codec, bom -1, CR and NoCodec, so
// a pass proves detection overwrote every one.
void TestCharEncoding::detectFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CharEncoding, encoding);
    QFETCH(int, bomLength);
    QFETCH(NewLineCode, newLineCode);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Checks that the whole sample was written, and close flushes it before detection reads the
    // file.
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    QString error;
    TextCodec codec = *TextCodec::forEncoding(CharEncoding::EucJp);
    int bom = -1;
    NewLineCode nl = CR;
    DetectFailure failure = DetectFailure::NoCodec;
    QVERIFY(detectCharEncoding(path, error, codec, bom, nl, &failure));
    QCOMPARE(failure, DetectFailure::None);
    QCOMPARE(codec.encoding(), encoding);
    // The codec's name must match the canonical name for its encoding, not only the enum.
    QCOMPARE(codec.name(), TextCodec::nameOf(encoding));
    QCOMPARE(bom, bomLength);
    QCOMPARE(nl, newLineCode);
}

// The first EncodingSampleSize bytes are ASCII with Shift_JIS after them; expecting UTF-8 shows
// classification looks only at that leading sample.
void TestCharEncoding::detectReadsOnlyTheSample()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(EncodingSampleSize, 'a'));
    file.write(sjis(Japanese));
    file.close();

    QString error;
    TextCodec codec;
    int bom = -1;
    NewLineCode nl = CR;
    // The failure pointer is omitted here; the call must still succeed.
    QVERIFY(detectCharEncoding(path, error, codec, bom, nl));
    QCOMPARE(codec.encoding(), CharEncoding::Utf8);
    // The sample holds no break, so the line end comes from the first one after it.
    QCOMPARE(nl, LF);
}

void TestCharEncoding::detectMissingFile()
{
    QTemporaryDir dir;
    // Both a nonexistent file and the directory itself must fail to open, report CannotOpen and
    // leave a non-empty error message.
    for (const QString &path : {dir.filePath(QStringLiteral("missing.txt")), dir.path()}) {
        QString error;
        TextCodec codec;
        int bom = 7;
        NewLineCode nl = CR;
        DetectFailure failure = DetectFailure::None;
        QVERIFY(!detectCharEncoding(path, error, codec, bom, nl, &failure));
        QCOMPARE(failure, DetectFailure::CannotOpen);
        QVERIFY(!error.isEmpty());
    }
}

// grep detects on its worker thread while the GUI thread opens files.
void TestCharEncoding::detectOnWorkerThreads()
{
    QTemporaryDir dir;
    // One file per encoding, each paired with the encoding detection must report for it.
    const QList<QPair<QByteArray, CharEncoding>> files = {
        {sjis(Japanese), CharEncoding::ShiftJis},
        {euc(Japanese), CharEncoding::EucJp},
        {Japanese.toUtf8(), CharEncoding::Utf8},
        {utf16be(QStringLiteral("abcd\n")), CharEncoding::Utf16BE},
    };
    // Each QFile closes when it leaves scope at the end of its iteration, so every file is
    // complete before any thread starts.
    for (int i = 0; i < files.size(); ++i) {
        QFile f(dir.filePath(QString::number(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(files[i].first);
    }
    // Each thread counts its misses in its own slot, so the threads never write to shared state;
    // the file list and directory are only read.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Rotating by t means that in any round the four threads read four different
                // files, and each thread cycles through all of them, 800 detections in total.
                const int i = (t + round) % files.size();
                QString error;
                TextCodec codec;
                int bom = 0;
                NewLineCode nl;
                if (!detectCharEncoding(dir.filePath(QString::number(i)), error, codec, bom, nl)
                    || codec.encoding() != files[i].second)
                    ++wrong[t];
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // Comparing the whole vector shows which thread missed and how often.
    QCOMPARE(wrong, std::vector<int>(4, 0));
}

// Builds main around QCoreApplication, since no GUI is needed.
QTEST_GUILESS_MAIN(TestCharEncoding)
#include "test_CharEncoding.moc"
