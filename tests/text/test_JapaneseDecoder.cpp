/*
 * Checks that JapaneseDecoder, given Shift_JIS or EUC-JP bytes in pieces, produces what one
 * QTextCodec pass over the same bytes produces. reference builds the expected text, its invalid
 * count and the offsets of CR and LF. ours feeds the decoder piece by piece, moves each piece's
 * break offsets into the whole text, then appends finish and reads invalid and twoWay. The tests
 * run these on every short code in fixed contexts, on long random texts with random cuts, and on
 * codes counted as two-way.
 */
#include <QTextCodec>
#include <QtTest>

#include <random>
#include <vector>

#include "JapaneseDecoder.h"
#include "TestSeeds.h"
#include "TextCodec.h"

namespace {

// The text, the invalid count and the break offsets must all match between the two paths.
struct Decoded
{
    QString text;
    qint64 invalid = 0;
    QList<int> breaks; // offsets of CR and LF
};

// What one whole pass of the codec makes of bytes; a character cut off by the end comes out of
// it with a line break.
Decoded reference(QTextCodec *codec, const QByteArray &bytes)
{
    Decoded d;
    // The state carries an unfinished character from one toUnicode call to the next.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    d.text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // Each U+FFFD in the decoded text counts as one invalid code.
    d.invalid = d.text.count(QChar(0xFFFD));
    // Feeding a newline through the same state pushes out a character the end left unfinished;
    // chop then drops the newline's own unit.
    QString tail = codec->toUnicode("\n", 1, &state);
    tail.chop(1);
    // A non-empty tail counts as at least one invalid code, even when it holds no U+FFFD.
    if (!tail.isEmpty())
        d.invalid += std::max<qsizetype>(tail.count(QChar(0xFFFD)), 1);
    d.text += tail;
    for (qsizetype k = 0; k < d.text.size(); ++k) {
        if (d.text[k] == u'\r' || d.text[k] == u'\n')
            d.breaks << int(k);
    }
    return d;
}

// The decoder given the bytes in pieces that end at cuts.
Decoded ours(const TextCodec &codec, const QByteArray &bytes, const std::vector<qsizetype> &cuts, qint64 *twoWay = nullptr)
{
    // A codec without a JapaneseDecoder yields an empty Decoded.
    Decoded d;
    std::optional<JapaneseDecoder> decoder = JapaneseDecoder::make(codec);
    if (!decoder)
        return d;
    qsizetype from = 0;
    std::vector<qsizetype> ends = cuts;
    // The last end is the byte count, so the last piece runs to the end of the bytes.
    ends.push_back(bytes.size());
    for (qsizetype to : ends) {
        // The clamp keeps each end between the previous one and the byte count, so a repeated or
        // out-of-range cut gives an empty piece.
        to = std::clamp(to, from, bytes.size());
        const qsizetype n = to - from;
        // Each piece's output buffer has room for one unit per input byte plus ExtraRoom.
        std::vector<char16_t> units(size_t(n + JapaneseDecoder::ExtraRoom));
        std::vector<int32_t> breakAt(units.size());
        qint64 breaks = 0;
        const qint64 made = decoder->decode(bytes.constData() + from, n, units.data(), breakAt.data(), breaks);
        for (qint64 k = 0; k < breaks; ++k)
            d.breaks << int(d.text.size() + breakAt[size_t(k)]);
        d.text += QStringView(units.data(), made);
        from = to;
    }
    // finish supplies whatever the decoder still holds after the last piece.
    d.text += decoder->finish();
    d.invalid = decoder->invalid();
    if (twoWay)
        *twoWay = decoder->twoWay();
    return d;
}

// hex and units format bytes and UTF-16 units for failure messages.
QString hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex(' '));
}

QString units(const QString &s)
{
    QStringList l;
    for (QChar c : s)
        l << QString::number(c.unicode(), 16);
    return l.join(QLatin1Char(' '));
}

} // namespace

class TestJapaneseDecoder : public QObject
{
    Q_OBJECT

private:
    // Every byte and every pair of bytes (and for EUC-JP every code of three bytes from 8F), between
    // the given bytes before and after, in one piece and cut after each byte.
    void compareAll(const QByteArray &name, const QByteArray &before, const QByteArray &after)
    {
        const std::optional<TextCodec> codec = TextCodec::forName(name);
        QVERIFY(codec);
        QTextCodec *qt = codec->qtCodec();
        auto check = [&](const QByteArray &code) {
            const QByteArray bytes = before + code + after;
            const Decoded want = reference(qt, bytes);
            // cut -1 decodes in one piece. Otherwise the first piece ends at before.size() + cut,
            // so with before "x" and a two-byte code, cut 0 splits before the code and cut 1
            // splits between its bytes.
            for (qsizetype cut = -1; cut < code.size(); ++cut) {
                std::vector<qsizetype> cuts;
                if (cut >= 0)
                    cuts.push_back(before.size() + cut);
                const Decoded got = ours(*codec, bytes, cuts);
                if (got.text != want.text || got.invalid != want.invalid || got.breaks != want.breaks) {
                    QFAIL(qPrintable(QStringLiteral("%1, cut after %2: %3 gives %4 (%5 bad), the codec %6 (%7 bad)")
                                         .arg(QString::fromLatin1(name))
                                         .arg(cut)
                                         .arg(hex(bytes), units(got.text))
                                         .arg(got.invalid)
                                         .arg(units(want.text))
                                         .arg(want.invalid)));
                }
            }
        };
        // Each row checks 256 single bytes and 65,536 pairs.
        for (int a = 0; a < 256; ++a) {
            check(QByteArray(1, char(a)));
            for (int b = 0; b < 256; ++b)
                check(QByteArray() + char(a) + char(b));
            // QFAIL returns only from the lambda, so the loop stops here once a check has failed.
            if (QTest::currentTestFailed())
                return;
        }
        if (codec->encoding() == CharEncoding::EucJp) {
            for (int a = 0; a < 256; ++a) {
                // Outside A1..FE the second byte steps by 17, which samples 16 values instead of
                // 256.
                for (int b = 0; b < 256; b += (a >= 0xA1 && a < 0xFF) ? 1 : 17)
                    check(QByteArray() + '\x8F' + char(a) + char(b));
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As the program starts: the Japanese codecs map as cp932 does.
        qputenv("UNICODEMAP_JP", "cp932");
    }

    void everyShortCode_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Each codec gets the same five contexts, but the "before a kanji" bytes differ between
        // the two encodings.
        for (const char *name : {"Shift_JIS", "EUC-JP"}) {
            const QByteArray n(name);
            QTest::newRow(qPrintable(n + ", alone")) << n << QByteArray() << QByteArray();
            QTest::newRow(qPrintable(n + ", in a line")) << n << QByteArray("x") << QByteArray("y\n");
            QTest::newRow(qPrintable(n + ", after a lead")) << n << QByteArray("\x88") << QByteArray("\r\n");
            QTest::newRow(qPrintable(n + ", before a kanji")) << n << QByteArray("\n")
                                                              << QByteArray(n == "Shift_JIS" ? "\x93\xFA" : "\xC6\xFC");
            QTest::newRow(qPrintable(n + ", before a lead")) << n << QByteArray("a") << QByteArray("\xE0");
        }
    }

    void everyShortCode()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        compareAll(codec, before, after);
    }

    // Long random texts of good and bad codes, cut anywhere.
    void randomTexts_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS");
        QTest::newRow("EUC-JP") << QByteArray("EUC-JP");
    }

    void randomTexts()
    {
        QFETCH(QByteArray, codec);
        const std::optional<TextCodec> c = TextCodec::forName(codec);
        QVERIFY(c);
        for (const quint32 seed : testSeeds({1, 2, 3, 4, 5, 6, 7, 8})) {
            std::mt19937 rng(seed);
            QByteArray bytes;
            // Builds at least 20,000 bytes. About 4 in 10 steps add printable ASCII ending in LF
            // or CR, 5 in 10 add a byte from 80..FF with a second byte in A1..FE or, one time in
            // three, any byte, and 1 in 10 adds one random byte.
            while (bytes.size() < 20000) {
                const unsigned pick = rng() % 10;
                if (pick < 4) {
                    for (int k = int(rng() % 40); k > 0; --k)
                        bytes += char(' ' + rng() % 95);
                    bytes += "\n\r"[rng() % 2];
                } else if (pick < 9) {
                    // lead and trail bytes of both encodings, mostly
                    const unsigned lead = 0x80 + rng() % 128;
                    bytes += char(lead);
                    bytes += char(rng() % 3 == 0 ? rng() % 256 : 0xA1 + rng() % 94);
                } else {
                    bytes += char(rng() % 256);
                }
            }
            std::vector<qsizetype> cuts;
            // 30 sorted cuts may repeat, which gives empty pieces.
            for (int k = 0; k < 30; ++k)
                cuts.push_back(qsizetype(rng() % bytes.size()));
            std::sort(cuts.begin(), cuts.end());
            const Decoded want = reference(c->qtCodec(), bytes);
            const Decoded got = ours(*c, bytes, cuts);
            if (got.text != want.text) {
                // Finds the first unit that differs and reports 8 units from there in each text.
                qsizetype k = 0;
                while (k < got.text.size() && k < want.text.size() && got.text[k] == want.text[k])
                    ++k;
                QFAIL(qPrintable(QStringLiteral("seed %1: unit %2 differs: %3 against %4")
                                     .arg(seed)
                                     .arg(k)
                                     .arg(units(got.text.mid(k, 8)), units(want.text.mid(k, 8)))));
            }
            QCOMPARE(got.breaks, want.breaks);
            QCOMPARE(got.invalid, want.invalid);
        }
    }

    // Codes read without fault that the codec writes back as other bytes are counted, also where
    // the end of a piece cuts one or a bad byte comes before one.
    void twoWayCodes_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << QByteArray("\xED\x40\x87\x90\xFA\x4A\x93\xFA\x82\xA0") << 3;
        QTest::newRow("Shift_JIS after a bad byte") << QByteArray("Shift_JIS") << QByteArray("\x80\xED\x40\x87\x90z\n") << 2;
        QTest::newRow("EUC-JP") << QByteArray("EUC-JP") << QByteArray("\xAD\xF0\x8F\xA2\xB7\xC6\xFC\xA4\xA2") << 2;
        QTest::newRow("EUC-JP after a bad byte") << QByteArray("EUC-JP") << QByteArray("\xFF\xAD\xF0\x8F\xA2\xB7z") << 2;
    }

    void twoWayCodes()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        const std::optional<TextCodec> c = TextCodec::forName(codec);
        QVERIFY(c);
        // Cuts run from 0 to the byte count inclusive, so every split point, including both ends,
        // must give the reference text and the same two-way count.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            qint64 twoWay = 0;
            const Decoded got = ours(*c, bytes, {cut}, &twoWay);
            QCOMPARE(got.text, reference(c->qtCodec(), bytes).text);
            QCOMPARE(twoWay, qint64(count));
        }
    }

    void otherCodecsHaveNone()
    {
        // Neither a default TextCodec nor UTF-16LE gets a Japanese decoder.
        QVERIFY(!JapaneseDecoder::make(TextCodec()));
        QVERIFY(!JapaneseDecoder::make(*TextCodec::forEncoding(CharEncoding::Utf16LE)));
    }
};

QTEST_MAIN(TestJapaneseDecoder)
#include "test_JapaneseDecoder.moc"
