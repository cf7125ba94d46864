/*
 * Data-driven Qt Test checks for TextCodec: each *_data slot fills a table of rows, and its paired
 * slot reads the columns with QFETCH and runs once per row. The tests cover how CharEncoding
 * values, canonical names and byte-order marks map to each other, lookup by alias, the default
 * codec and failed lookups, Shift_JIS code-page mappings, and counts of characters an encoding
 * cannot hold. Stateful decoders and encoders from makeDecoder and makeEncoder are fed data in
 * pieces, to prove that a character cut at a chunk border still comes out whole. The shared
 * Japanese sample and the units helper are used throughout.
 */
#include <QtTest>

#include "TextCodec.h"

// Registering CharEncoding with the meta-type system lets it be stored in a QTest data column and
// read back by QFETCH.
Q_DECLARE_METATYPE(CharEncoding)

namespace {

// Renders each UTF-16 code unit as four lowercase hex digits joined by spaces. For example, "a"
// followed by U+3042 gives "0061 3042", and a surrogate pair shows as two units, so a failed
// comparison names the exact unit that differs.
QString units(const QString &s)
{
    QStringList out;
    for (QChar c : s)
        out << QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return out.join(QLatin1Char(' '));
}

// Mixes kanji, katakana, half-width katakana, a circled digit, the full-width tilde and minus,
// ASCII and CRLF, so every codec must round-trip both single-byte and multi-byte characters.
const QString Japanese = QStringLiteral("日本語テキスト、ｶﾀｶﾅ ①～－ abc\r\n");

} // namespace

class TestTextCodec : public QObject
{
    Q_OBJECT

private slots:
    void encodings_data();
    void encodings();
    void forName_data();
    void forName();
    void defaultAndMissing();
    void shiftJisRoundTrip();
    void shiftJisUnrepresentable();
    void chunkedDecoding_data();
    void chunkedDecoding();
    void decoderKeepsMarkEncoderWritesNone();
    void encoderAcrossChunks();
    void invalidChars_data();
    void invalidChars();
};

// Each row pairs an encoding with its canonical name and expected mark; the two legacy Japanese
// encodings expect an empty mark.
void TestTextCodec::encodings_data()
{
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bom");
    QTest::newRow("UTF-8") << CharEncoding::Utf8 << QByteArray("UTF-8") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-16LE") << CharEncoding::Utf16LE << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16BE") << CharEncoding::Utf16BE << QByteArray("UTF-16BE") << QByteArray("\xFE\xFF");
    QTest::newRow("Shift_JIS") << CharEncoding::ShiftJis << QByteArray("Shift_JIS") << QByteArray();
    QTest::newRow("EUC-JP") << CharEncoding::EucJp << QByteArray("EUC-JP") << QByteArray();
}

void TestTextCodec::encodings()
{
    QFETCH(CharEncoding, encoding);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bom);
    // Checks both directions: the codec's own name must match nameOf, and looking up that name
    // must yield an equal codec.
    const std::optional<TextCodec> codec = TextCodec::forEncoding(encoding);
    QVERIFY(codec);
    QCOMPARE(codec->encoding(), encoding);
    QCOMPARE(codec->name(), name);
    QCOMPARE(TextCodec::nameOf(encoding), name);
    QCOMPARE(codec->byteOrderMark(), bom);
    QCOMPARE(codec->byteOrderMarkLength(), bom.size());
    QCOMPARE(TextCodec::forName(name), codec);
    // Encoding and then decoding must reproduce the sample exactly, so any dropped or substituted
    // character fails the row.
    QCOMPARE(codec->decode(codec->encode(Japanese)), Japanese);
}

// Aliases that differ in case, punctuation or spelling must all resolve to the same encoding. An
// unrelated charset still yields a codec, but one reported as CharEncoding::Other.
void TestTextCodec::forName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<CharEncoding>("encoding");
    QTest::newRow("Shift-JIS") << QByteArray("Shift-JIS") << CharEncoding::ShiftJis;
    QTest::newRow("SJIS") << QByteArray("SJIS") << CharEncoding::ShiftJis;
    QTest::newRow("shift_jis") << QByteArray("shift_jis") << CharEncoding::ShiftJis;
    QTest::newRow("cp932") << QByteArray("cp932") << CharEncoding::ShiftJis;
    QTest::newRow("euc-jp") << QByteArray("euc-jp") << CharEncoding::EucJp;
    QTest::newRow("utf8") << QByteArray("utf8") << CharEncoding::Utf8;
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << CharEncoding::Utf16LE;
    QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << CharEncoding::Other;
}

void TestTextCodec::forName()
{
    QFETCH(QByteArray, name);
    QFETCH(CharEncoding, encoding);
    const std::optional<TextCodec> codec = TextCodec::forName(name);
    QVERIFY(codec);
    QCOMPARE(codec->encoding(), encoding);
    // Other has no canonical name to compare, so for it the test only requires that the codec
    // reports no byte-order mark.
    if (encoding != CharEncoding::Other)
        QCOMPARE(codec->name(), TextCodec::nameOf(encoding));
    else
        QCOMPARE(codec->byteOrderMarkLength(), 0);
}

void TestTextCodec::defaultAndMissing()
{
    // A default-constructed codec is UTF-8 and compares equal to the codec that forEncoding
    // returns for UTF-8.
    QCOMPARE(TextCodec().encoding(), CharEncoding::Utf8);
    QCOMPARE(TextCodec(), *TextCodec::forEncoding(CharEncoding::Utf8));
    QVERIFY(!TextCodec::forName("no-such-codec"));
    QVERIFY(!TextCodec::forName(QByteArray()));
    QVERIFY(!TextCodec::forEncoding(CharEncoding::Other));
    // A CharEncoding built from the raw integer 7 yields no codec, yet nameOf still answers
    // "UTF-8" for it.
    QVERIFY(!TextCodec::forEncoding(CharEncoding(7)));
    QCOMPARE(TextCodec::nameOf(CharEncoding(7)), QByteArray("UTF-8"));
    // Only asserts that a locale codec exists, since which encoding it is depends on the machine.
    QVERIFY(TextCodec::forLocale());
}

// Shift_JIS maps the way code page 932 does: the wave-dash byte is the full-width tilde,
// 0x817C the full-width minus, and the NEC circled digits are there.
void TestTextCodec::shiftJisRoundTrip()
{
    const TextCodec codec = *TextCodec::forEncoding(CharEncoding::ShiftJis);
    QByteArray bytes("\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x5C\x7E");
    QString expected = QString::fromUtf16(u"\uFF5E\uFF0D\u2225\uFFE0\uFFE1\uFFE2\\~");
    // Appends 20 two-byte sequences with lead byte 0x87 and trail bytes counting up from 0x40,
    // each expected to decode to the next code point from U+2460. Trail 0x40 gives U+2460, and
    // trail 0x53 (i = 19) gives U+2473.
    for (int i = 0; i < 20; ++i) {
        bytes += char(0x87);
        bytes += char(0x40 + i);
        expected += QChar(0x2460 + i);
    }
    const QString text = codec.decode(bytes);
    QCOMPARE(units(text), units(expected));
    // Starting at -1 makes the later comparison with 0 prove that encode actually wrote the count.
    qsizetype invalid = -1;
    QCOMPARE(codec.encode(text, &invalid), bytes);
    QCOMPARE(invalid, 0);

    // The stateful decoder and encoder must give the same results as the one-shot decode and
    // encode, with no failure recorded.
    std::unique_ptr<QTextDecoder> decoder = codec.makeDecoder();
    QCOMPARE(decoder->toUnicode(bytes), expected);
    std::unique_ptr<QTextEncoder> encoder = codec.makeEncoder();
    QCOMPARE(encoder->fromUnicode(expected), bytes);
    QVERIFY(!encoder->hasFailure());
}

// The JIS forms of the wave dash and the minus have no code-page-932 byte: saving must hear of it.
void TestTextCodec::shiftJisUnrepresentable()
{
    const TextCodec codec = *TextCodec::forEncoding(CharEncoding::ShiftJis);
    qsizetype invalid = -1;
    // Two characters here have no byte, so the count is 2, while a, b and c encode normally.
    codec.encode(QString::fromUtf16(u"a\u301Cb\u2212c"), &invalid);
    QCOMPARE(invalid, 2);
    QVERIFY(!codec.canEncode(QString::fromUtf16(u"\u301C")));
    // The full-width tilde is accepted while its JIS look-alike is not, so the test tells the two
    // tildes apart.
    QVERIFY(codec.canEncode(QString::fromUtf16(u"\uFF5E")));
    std::unique_ptr<QTextEncoder> encoder = codec.makeEncoder();
    // The failure must be recorded even though a representable character came first in the same
    // call.
    encoder->fromUnicode(QString::fromUtf16(u"x\u301C"));
    QVERIFY(encoder->hasFailure());
}

void TestTextCodec::chunkedDecoding_data()
{
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QString>("text");
    // Only the Unicode rows carry the emoji, because invalidChars expects the Japanese legacy
    // encodings to reject it.
    const QString withEmoji = Japanese + QStringLiteral("😀 end");
    QTest::newRow("UTF-8") << CharEncoding::Utf8 << withEmoji;
    QTest::newRow("UTF-16LE") << CharEncoding::Utf16LE << withEmoji;
    QTest::newRow("UTF-16BE") << CharEncoding::Utf16BE << withEmoji;
    QTest::newRow("Shift_JIS") << CharEncoding::ShiftJis << Japanese;
    QTest::newRow("EUC-JP") << CharEncoding::EucJp << Japanese;
}

// One decoder carried across chunks decodes a character split by a chunk border whole.
void TestTextCodec::chunkedDecoding()
{
    QFETCH(CharEncoding, encoding);
    QFETCH(QString, text);
    const TextCodec codec = *TextCodec::forEncoding(encoding);
    qsizetype invalid = -1;
    const QByteArray bytes = codec.encode(text, &invalid);
    QCOMPARE(invalid, 0);

    // Every split point from 0 to size inclusive is tried, including an empty first or last chunk,
    // so each cut inside a multi-byte sequence is covered. A fresh decoder per split keeps
    // buffered state from leaking between tries.
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        std::unique_ptr<QTextDecoder> decoder = codec.makeDecoder();
        QString out = decoder->toUnicode(bytes.left(split));
        out += decoder->toUnicode(bytes.mid(split));
        if (out != text)
            QFAIL(qPrintable(QStringLiteral("split at %1: %2").arg(split).arg(units(out))));
        QVERIFY(!decoder->hasFailure());
    }
    std::unique_ptr<QTextDecoder> decoder = codec.makeDecoder();
    QString out;
    // Feeding one byte per call is the harshest split: every multi-byte character must be buffered
    // across calls.
    for (char c : bytes)
        out += decoder->toUnicode(&c, 1);
    QCOMPARE(units(out), units(text));
}

void TestTextCodec::decoderKeepsMarkEncoderWritesNone()
{
    for (CharEncoding e : {CharEncoding::Utf8, CharEncoding::Utf16LE, CharEncoding::Utf16BE}) {
        const TextCodec codec = *TextCodec::forEncoding(e);
        const QByteArray a = codec.encode(u"a");
        // The encoder's first output must equal plain encode of the same text.
        QCOMPARE(codec.makeEncoder()->fromUnicode(QStringLiteral("a")), a);
        // The loader skips the mark it detected; a second mark is text and must survive.
        const QByteArray marked = codec.byteOrderMark() + a;
        // A leading mark fed to the decoder comes back as U+FEFF followed by 'a', both from the
        // stateful decoder and from decode.
        QCOMPARE(codec.makeDecoder()->toUnicode(marked), QString(QChar(0xFEFF)) + QLatin1Char('a'));
        QCOMPARE(codec.decode(marked), QString(QChar(0xFEFF)) + QLatin1Char('a'));
    }
}

void TestTextCodec::encoderAcrossChunks()
{
    // The emoji is two UTF-16 units. Passing them in separate calls forces the encoder to hold the
    // high surrogate until the low one arrives, and the joined output must match a single encode.
    const QString emoji = QStringLiteral("😀");
    for (CharEncoding e : {CharEncoding::Utf8, CharEncoding::Utf16LE, CharEncoding::Utf16BE}) {
        const TextCodec codec = *TextCodec::forEncoding(e);
        std::unique_ptr<QTextEncoder> encoder = codec.makeEncoder();
        QByteArray out = encoder->fromUnicode(emoji.left(1));
        out += encoder->fromUnicode(emoji.mid(1));
        QCOMPARE(out, codec.encode(emoji));
        QVERIFY(!encoder->hasFailure());
    }
}

void TestTextCodec::invalidChars_data()
{
    QTest::addColumn<CharEncoding>("encoding");
    QTest::addColumn<QString>("text");
    // The expected column is the number of characters encode reports as unrepresentable.
    QTest::addColumn<int>("expected");
    const QString loneHigh(QChar(0xD800));
    QTest::newRow("UTF-8 Japanese and emoji") << CharEncoding::Utf8 << Japanese + QStringLiteral("😀") << 0;
    // A lone high surrogate counts as one invalid character, whether it sits mid-text or at the
    // end, where no low surrogate can follow.
    QTest::newRow("UTF-8 lone surrogate") << CharEncoding::Utf8 << QStringLiteral("a") + loneHigh + QStringLiteral("b") << 1;
    QTest::newRow("UTF-8 lone surrogate at end") << CharEncoding::Utf8 << QStringLiteral("a") + loneHigh << 1;
    QTest::newRow("UTF-16LE emoji") << CharEncoding::Utf16LE << QStringLiteral("😀") << 0;
    QTest::newRow("Shift_JIS Japanese") << CharEncoding::ShiftJis << Japanese << 0;
    // The emoji counts as one invalid character, not as two code units.
    QTest::newRow("Shift_JIS emoji") << CharEncoding::ShiftJis << QStringLiteral("a😀b") << 1;
    QTest::newRow("Shift_JIS lone surrogate at end") << CharEncoding::ShiftJis << QStringLiteral("a") + loneHigh << 1;
    QTest::newRow("Shift_JIS hangul") << CharEncoding::ShiftJis << QStringLiteral("한") << 1;
    QTest::newRow("EUC-JP Japanese") << CharEncoding::EucJp << Japanese << 0;
    QTest::newRow("EUC-JP emoji") << CharEncoding::EucJp << QStringLiteral("😀") << 1;
    QTest::newRow("EUC-JP lone surrogate at end") << CharEncoding::EucJp << QStringLiteral("a") + loneHigh << 1;
}

void TestTextCodec::invalidChars()
{
    QFETCH(CharEncoding, encoding);
    QFETCH(QString, text);
    QFETCH(int, expected);
    const TextCodec codec = *TextCodec::forEncoding(encoding);
    qsizetype invalid = -1;
    const QByteArray bytes = codec.encode(text, &invalid);
    QCOMPARE(invalid, expected);
    // canEncode must agree with whether the count is zero.
    QCOMPARE(codec.canEncode(text), expected == 0);
    // Only fully encodable text must round-trip. For the failing rows, encode must still produce
    // bytes rather than return nothing.
    if (expected == 0)
        QCOMPARE(codec.decode(bytes), text);
    else
        QVERIFY(!bytes.isEmpty());
}

// Builds a main that runs every private slot without a GUI application; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestTextCodec)
#include "test_TextCodec.moc"
