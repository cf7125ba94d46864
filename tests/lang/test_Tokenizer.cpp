/*
 * Tests the tokenizer on gapped buffers and on streamed piece sources. It checks each token's kind
 * and text, how range ends cut tokens, line counting across CR, LF and CR LF, peeks and skips, and
 * the bracket walkers, and it checks that gapped, plain and streamed reads agree. Helpers turn a
 * tokenizer into a list such as "I:a Y:>>=", which the data rows compare against. A tokenizer
 * already holds its first token once built, so every loop reads the current token before calling
 * nextToken and stops at End. The random tests put their seed in each failure message so a failing
 * input can be traced.
 */
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

#include "Buffer.h"
#include "PieceSource.h"
#include "Tokenizer.h"
#include "TestTypes.h"
#include "TypeSettings.h"

namespace {

// A buffer holding text with its gap at split, so that reads cross it.
void fillWithGap(Buffer &buffer, const QString &text, qsizetype split)
{
    // A marker character goes in at split and the next line deletes it, so the stored text equals
    // text but the buffer's gap sits at split. For example, "a>>=b" with split 2 first becomes
    // "a>#>=b", then "a>>=b" again.
    buffer.basicInsertText(0, text.left(split) + QStringLiteral("#") + text.mid(split));
    buffer.basicDeleteText(split, 1);
}

// Returns a token's kind letter, a colon and its text, so the expected lists can name kind and
// text in one string.
QString describe(const Tokenizer &t)
{
    // The letter is picked by the kind's integer value, so the order of this string must follow
    // the order of the TokenKind values.
    static const char kinds[] = "?INSYE";
    return QString(QLatin1Char(kinds[static_cast<int>(t.m_kind)])) + QLatin1Char(':') + t.text();
}

// Every token from the first on, End excluded.
QStringList tokensOf(Tokenizer &t)
{
    // Consumes the tokenizer: on return it sits at End, so a second call yields an empty list.
    QStringList list;
    for (; t.m_kind != TokenKind::End; t.nextToken())
        list << describe(t);
    return list;
}

QStringList split(const char *s)
{
    // Empty parts are dropped, so expected tokens written in one string can never contain a space.
    return QString::fromUtf8(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestTokenizer : public QObject
{
    Q_OBJECT

private:
    // Shared across every test; type() asks it for settings by name, and initTestCase checks it
    // loaded first.
    TestTypes m_types;

    TypeSettings *type(const QString &name) { return m_types.get(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_types.isValid());
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, const char *typeName, const QString &text, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(typeName) << text << split(expected);
        };
        row("shift-assign", "", QStringLiteral("a>>=b"), "I:a Y:>>= I:b");
        row("member pointer", "", QStringLiteral("x->*p"), "I:x Y:->* I:p");
        row("ellipsis", "", QStringLiteral("a...b"), "I:a Y:... I:b");
        // Two dots stay two single symbols, because only three dots make the longer token.
        row("two dots", "", QStringLiteral("a..b"), "I:a Y:. Y:. I:b");
        row("operators", "", QStringLiteral("<< <<= >> >>= != == >= <= /* // /= */ *= -> -- -= ++ += && &= || |= %= ^= :: ## .*"),
            "Y:<< Y:<<= Y:>> Y:>>= Y:!= Y:== Y:>= Y:<= Y:/* Y:// Y:/= Y:*/ Y:*= Y:-> Y:-- Y:-= Y:++ Y:+= Y:&& Y:&= "
            "Y:|| Y:|= Y:%= Y:^= Y::: Y:## Y:.*");
        row("single symbols", "", QStringLiteral("a<b;c?d@e"), "I:a Y:< I:b Y:; I:c Y:? I:d Y:@ I:e");
        // A decimal point and a leading minus are not part of a number: "1.5" yields 1, a dot and
        // 5.
        row("numbers", "", QStringLiteral("0x1F 10L 1e5 1.5 -2"), "N:0x1F N:10L N:1e5 N:1 Y:. N:5 Y:- N:2");
        row("identifiers", "", QString::fromUtf8("_a1 b_2 \xC3\xA9t\xC3\xA9"), "I:_a1 I:b_2 I:\xC3\xA9t\xC3\xA9");
        // Per the expected list, each character after the Latin run comes out as a one-character
        // symbol, not as part of the identifier.
        row("japanese after latin", "", QString::fromUtf8("abc\xE6\x97\xA5\xE6\x9C\xAC"),
            "I:abc Y:\xE6\x97\xA5 Y:\xE6\x9C\xAC");
        row("block comment", "", QStringLiteral("/* a */b"), "Y:/* I:a Y:*/ I:b");
        row("line comment without type", "", QStringLiteral("// one\nx"), "Y:// I:one I:x");
        // With CPP, each line comment is dropped up to its line break, even after leading blanks
        // or at the end of a line of code.
        row("line comments skipped", "CPP", QStringLiteral("// one\n  // two\nint x // three"), "I:int I:x");
        // "/=" stays one operator; a slash followed by another character does not start a comment.
        row("line comment inside a token", "CPP", QStringLiteral("a/=b"), "I:a Y:/= I:b");
        row("python comment", "PYTHON", QStringLiteral("a # c\n#d\nb"), "I:a I:b");
        // CPP does not skip block comments; their marks still come out as symbols.
        row("block comment with type", "CPP", QStringLiteral("/* a */"), "Y:/* I:a Y:*/");
    }

    void tokens()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // Each row is tokenized three times, with the gap at the start, in the middle and at the
        // end. A token that straddles the gap must still read the same.
        for (qsizetype split : {qsizetype(0), text.size() / 2, text.size()}) {
            Buffer b;
            fillWithGap(b, text, split);
            Tokenizer t(&b, 0, b.size(), type(typeName));
            QCOMPARE(tokensOf(t), expected);
        }
    }

    // A backslash escapes the next character, including a quote or another backslash. A quote of
    // the other kind does not close the string, and brackets inside a string form no tokens.
    void strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("escaped quote") << QStringLiteral("x = 'a\\'b' + \"c\\\"d\";")
                                       << QStringList{"I:x", "Y:=", "S:'a\\'b'", "Y:+", "S:\"c\\\"d\"", "Y:;"};
        QTest::newRow("backslash pair") << QStringLiteral("\"a\\\\\" b") << QStringList{"S:\"a\\\\\"", "I:b"};
        QTest::newRow("other quote inside") << QStringLiteral("\"it's\" x") << QStringList{"S:\"it's\"", "I:x"};
        // A string with no closing quote runs to the end of the range.
        QTest::newRow("unterminated") << QStringLiteral("\"abc def") << QStringList{"S:\"abc def"};
        QTest::newRow("brackets inside") << QStringLiteral("f(\")\")") << QStringList{"I:f", "Y:(", "S:\")\"", "Y:)"};
    }

    void strings()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Buffer b;
        fillWithGap(b, text, text.size() / 2);
        Tokenizer t(&b, 0, b.size());
        QCOMPARE(tokensOf(t), expected);
    }

    // Lookahead never reaches past the end of the range.
    void rangeEnd_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, const char *typeName, const QString &text, int begin, int end,
                      const QStringList &expected) {
            QTest::newRow(name) << QString::fromLatin1(typeName) << text << begin << end << expected;
        };
        row(">>= cut after >>", "", QStringLiteral("a>>=b"), 0, 3, {"I:a", "Y:>>"});
        row(">> cut after >", "", QStringLiteral("a>>b"), 0, 2, {"I:a", "Y:>"});
        row("->* cut", "", QStringLiteral("x->*p"), 0, 3, {"I:x", "Y:->"});
        row("... cut", "", QStringLiteral("a...b"), 0, 3, {"I:a", "Y:.", "Y:."});
        row("identifier cut", "", QStringLiteral("abcdef"), 2, 4, {"I:cd"});
        // The cut falls right after the backslash, so the string ends there instead of taking the
        // escaped quote.
        row("string cut after backslash", "", QStringLiteral("\"ab\\\"c\""), 0, 4, {"S:\"ab\\"});
        row("string cut after escaped quote", "", QStringLiteral("\"ab\\\"c\""), 0, 5, {"S:\"ab\\\""});
        row("comment mark cut", "CPP", QStringLiteral("a //x"), 0, 3, {"I:a", "Y:/"});
        row("range past the text", "", QStringLiteral("a b"), -5, 100, {"I:a", "I:b"});
        row("empty range", "CPP", QStringLiteral("a b"), 2, 2, {});
        row("reversed range", "", QStringLiteral("a b"), 2, 1, {});
    }

    void rangeEnd()
    {
        QFETCH(QString, typeName);
        QFETCH(QString, text);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QStringList, expected);
        Buffer b;
        // The gap after the first character means every row also reads across it.
        fillWithGap(b, text, 1);
        Tokenizer t(&b, begin, end, type(typeName));
        QCOMPARE(tokensOf(t), expected);
        // Once at End, calling nextToken again returns End again, with empty text and the position
        // held at or past the range end.
        QCOMPARE(t.nextToken(), TokenKind::End);
        QVERIFY(t.text().isEmpty());
        QVERIFY(t.m_position >= t.m_end);
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("tokenLines");
        QTest::addColumn<int>("endLine");
        QTest::newRow("each break once") << QStringLiteral("a\r\nb\rc\nd\n\r\n") << QList<int>{1, 2, 3, 4} << 6;
        QTest::newRow("breaks in strings") << QStringLiteral("'a\nb' c\nd") << QList<int>{1, 1, 2} << 2;
        QTest::newRow("comment lines") << QStringLiteral("// x\r\n// y\nz") << QList<int>{1, 1, 2, 2, 3} << 3;
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, tokenLines);
        QFETCH(int, endLine);
        Buffer b;
        fillWithGap(b, text, 2);
        Tokenizer t(&b, 0, b.size());
        QList<int> got;
        for (; t.m_kind != TokenKind::End; t.nextToken())
            got << t.m_tokenLine;
        QCOMPARE(got, tokenLines);
        QCOMPARE(t.m_line, endLine);
    }

    void lineCommentsCountLines()
    {
        Buffer b;
        // Each skipped comment line still counts as a line, and "int" starts at offset 14 after
        // two seven-character lines.
        b.basicInsertText(0, QStringLiteral("// one\n// two\nint x"));
        Tokenizer t(&b, 0, b.size(), type(QStringLiteral("CPP")));
        QCOMPARE(t.text(), QStringLiteral("int"));
        QCOMPARE(t.m_tokenLine, 3);
        QCOMPARE(t.m_tokenStart, 14);
    }

    // A CR LF pair split by the end of a range counts once there; the LF begins the next range.
    void crLfSplitByRange()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("a\r\nb"));
        // The range 0 to 2 ends on the CR, which counts as a break within this range.
        Tokenizer first(&b, 0, 2);
        QCOMPARE(first.text(), QStringLiteral("a"));
        QCOMPARE(first.nextToken(), TokenKind::End);
        QCOMPARE(first.m_line, 2);
        QCOMPARE(first.m_position, 2);

        Tokenizer second(&b, 2, 4);
        QCOMPARE(second.text(), QStringLiteral("b"));
        QCOMPARE(second.m_tokenLine, 2);
    }

    void unget()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("a 12"));
        Tokenizer t(&b, 0, b.size());
        // The first token "a" is current from construction, so this call moves on to 12.
        QCOMPARE(t.nextToken(), TokenKind::Number);
        // Ungetting makes the next nextToken return the same token again, with its text and start
        // unchanged.
        t.ungetToken();
        QCOMPARE(t.nextToken(), TokenKind::Number);
        QCOMPARE(t.text(), QStringLiteral("12"));
        QCOMPARE(t.prevText(), QStringLiteral("a"));
        QCOMPARE(t.m_tokenStart, 2);
        QCOMPARE(t.nextToken(), TokenKind::End);
        // Ungetting at End leaves End in place, and nextText then returns a null string.
        t.ungetToken();
        QCOMPARE(t.nextToken(), TokenKind::End);
        QCOMPARE(t.nextText(), QString());
    }

    // Copies handed out keep their text while the tokenizer reuses its storage.
    void textCopiesStay()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("alpha beta gamma delta"));
        Tokenizer t(&b, 0, b.size());
        QStringList kept;
        for (; t.m_kind != TokenKind::End; t.nextToken())
            kept << t.text();
        // The comparison runs only after all tokens are read, so a copy changed by later tokens
        // would fail it.
        QCOMPARE(kept, split("alpha beta gamma delta"));
    }

    void peekAndSkip()
    {
        Buffer b;
        // Offsets: a at 0, the colons at 3 and 4, b at 5, c at 7, CR at 10, LF at 11 and 12, d at
        // 14, e at 16.
        b.basicInsertText(0, QStringLiteral("a \t::b c  \r\n\n d e \t"));
        Tokenizer t(&b, 0, b.size());
        QCOMPARE(t.text(), QStringLiteral("a"));
        // peekChar and peekCharAfter look past blanks without moving: the position stays 1 after
        // "a".
        QCOMPARE(t.peekChar(), u':');
        QCOMPARE(t.peekCharAfter(), u':');
        QCOMPARE(t.m_position, 1);
        // skipBlanks does move, stopping on the first non-blank at 3 and returning it.
        QCOMPARE(t.skipBlanks(), u':');
        QCOMPARE(t.m_position, 3);
        t.m_position = 6; // after "::b", as a caller that consumed it
        QCOMPARE(t.skipBlanks(), u'c');
        t.m_position = 8;
        QCOMPARE(t.skipBlanks(), u'\r'); // line breaks stop it
        // skipWhite crosses the CR LF pair and the following LF, which count as two breaks and
        // bring the line to 3.
        QCOMPARE(t.skipWhite(), u'd');
        QCOMPARE(t.m_line, 3);
        QCOMPARE(t.nextText(), QStringLiteral("d"));
        QCOMPARE(t.m_tokenLine, 3);
        QCOMPARE(t.nextText(), QStringLiteral("e"));
        QCOMPARE(t.skipBlanks(), u'\t'); // the range ended on a blank
        // Past the end of the range, skips and peeks return 0 instead of a character.
        QCOMPARE(t.skipBlanks(), char16_t(0));
        QCOMPARE(t.peekChar(), char16_t(0));
        QCOMPARE(t.peekCharAfter(), char16_t(0));
    }

    // peekChar looks past the end of the range, up to the end of the text.
    void peekPastRange()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("a  xy"));
        // The range holds only "a", yet both peeks reach the x and y that lie beyond it.
        Tokenizer t(&b, 0, 1);
        QCOMPARE(t.peekChar(), u'x');
        QCOMPARE(t.peekCharAfter(), u'y');
    }

    void skipLine()
    {
        Buffer b;
        b.basicInsertText(0, QStringLiteral("a x\r\ny z\rw q"));
        Tokenizer t(&b, 0, b.size());
        t.skipLine();
        QCOMPARE(t.nextText(), QStringLiteral("y"));
        QCOMPARE(t.m_line, 2);
        t.skipLine();
        QCOMPARE(t.nextText(), QStringLiteral("w"));
        QCOMPARE(t.m_tokenLine, 3);
        // The last line has no break, so skipLine stops at the buffer end and the line stays 3.
        t.skipLine();
        QCOMPARE(t.m_position, b.size());
        QCOMPARE(t.m_line, 3);
    }

    void walkers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("brace");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("collected");
        QTest::addColumn<QString>("after");
        // The collected text starts after the opening parenthesis and includes the matching close,
        // nested pairs and all.
        QTest::newRow("nested") << QStringLiteral("(a(b)c)d") << false << true << QStringLiteral("a(b)c)") << "d";
        QTest::newRow("string") << QStringLiteral("(a\")\"b)d") << false << true << QStringLiteral("a\")\"b)") << "d";
        QTest::newRow("block comment counts") << QStringLiteral("(a/*)*/b)d") << false << true << QStringLiteral("a/*)")
                                              << "*/";
        // Without a match the walker takes the rest of the text and returns false, leaving nothing
        // after.
        QTest::newRow("unclosed") << QStringLiteral("(a(b)") << false << false << QStringLiteral("a(b)") << "";
        // Only braces are matched here; the stray parenthesis between them has no effect.
        QTest::newRow("braces") << QStringLiteral("{ { } ( } x") << true << true << QString() << "x";
    }

    void walkers()
    {
        QFETCH(QString, text);
        QFETCH(bool, brace);
        QFETCH(bool, closed);
        QFETCH(QString, collected);
        QFETCH(QString, after);
        Buffer b;
        b.basicInsertText(0, text);
        Tokenizer t(&b, 0, b.size());
        // The walkers are called with the opening bracket as the current token.
        QVERIFY(t.is(brace ? u'{' : u'('));
        if (brace) {
            QCOMPARE(t.skipToCloseBrace(), closed);
        } else {
            QString out;
            QCOMPARE(t.collectToCloseParen(out), closed);
            QCOMPARE(out, collected);
        }
        QCOMPARE(t.nextText(), after);

        // A second tokenizer checks that skipToCloseParen agrees with collectToCloseParen on
        // whether the group closes.
        Tokenizer again(&b, 0, b.size());
        if (!brace)
            QCOMPARE(again.skipToCloseParen(), closed);
    }

    void deepNesting()
    {
        // A million nested levels checks that the walk still finds the matching close and leaves
        // "end" as the next token.
        const int depth = 1000000;
        Buffer b;
        b.basicInsertText(0, QString(depth, u'(') + QString(depth, u')') + QStringLiteral(" end"));
        Tokenizer t(&b, 0, b.size());
        QVERIFY(t.skipToCloseParen());
        QCOMPARE(t.nextText(), QStringLiteral("end"));

        // This range holds only opening parentheses. The first one is the current token, so the
        // rest (depth - 1 characters) are collected and the result is false.
        Tokenizer open(&b, 0, depth);
        QString out;
        QVERIFY(!open.collectToCloseParen(out));
        QCOMPARE(out.size(), depth - 1);
    }

    // The gap may lie anywhere: the tokens are those of the plain text, whatever the range.
    void randomAgainstPlainText()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        const QString alphabet = QString::fromUtf8("ab_9 \t\r\n\"'\\<>=-*/.:&|#+(){}\xE6\x97\xA5");
        for (int round = 0; round < 300; ++round) {
            QString text;
            // Text lengths run from 0 to 59, and the range is drawn as begin up to n and end
            // between begin and n.
            const int n = rng.bounded(60);
            for (int i = 0; i < n; ++i)
                text += alphabet[rng.bounded(int(alphabet.size()))];
            const int begin = rng.bounded(n + 1);
            const int end = begin + rng.bounded(n - begin + 1);
            Buffer gapped;
            fillWithGap(gapped, text, rng.bounded(n + 1));
            Buffer plain;
            plain.basicInsertText(0, text);
            // About half the rounds use CPP settings and the rest none, so both comment handlings
            // are compared.
            TypeSettings *settings = rng.bounded(2) ? type(QStringLiteral("CPP")) : nullptr;
            Tokenizer a(&gapped, begin, end, settings);
            Tokenizer z(&plain, begin, end, settings);
            for (int guard = 0;; ++guard) {
                const QByteArray where = QStringLiteral("seed %1 round %2 text %3 range %4-%5")
                                             .arg(seed)
                                             .arg(round)
                                             .arg(QString(text).replace(u'\n', u'N').replace(u'\r', u'R'))
                                             .arg(begin)
                                             .arg(end)
                                             .toUtf8();
                // Each token uses at least one character, so n + 1 steps, including End, bound a
                // correct run; more steps mean the tokenizer stopped advancing.
                QVERIFY2(guard <= n + 1, where.constData());
                QVERIFY2(a.m_kind == z.m_kind && a.text() == z.text() && a.m_tokenStart == z.m_tokenStart
                             && a.m_tokenLine == z.m_tokenLine,
                         where.constData());
                if (a.m_kind == TokenKind::End)
                    break;
                QVERIFY2(a.m_tokenStart >= begin && a.m_position <= end, where.constData());
                // Each token's text must equal the slice of the plain text between its start and
                // the current position.
                QVERIFY2(a.text() == text.mid(a.m_tokenStart, a.m_position - a.m_tokenStart), where.constData());
                a.nextToken();
                z.nextToken();
            }
        }
    }

    // Over a source handed out in pieces of any size, the tokens, their lines and starts, and what the skips and
    // peeks see are those of the same text in a buffer.
    void streamedLikeTheBuffer()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        const QString alphabet = QString::fromUtf8("ab_9 \t\r\n\"'\\<>=-*/.:&|#+(){}\xE6\x97\xA5");
        for (int round = 0; round < 400; ++round) {
            QString text;
            const int n = rng.bounded(80);
            for (int i = 0; i < n; ++i)
                text += alphabet[rng.bounded(int(alphabet.size()))];
            // Randomly pairs "//" or no comment mark with either flag value, and both tokenizers
            // get the same choice.
            const Tokenizer::Skip skip{rng.bounded(2) ? QStringLiteral("//") : QString(), bool(rng.bounded(2))};
            Buffer plain;
            plain.basicInsertText(0, text);
            // Pieces of 1 to 5 characters make tokens, CR LF pairs and peeks cross piece ends.
            PieceSource source(text, 1 + rng.bounded(5));
            Tokenizer a(source, skip);
            Tokenizer z(&plain, 0, plain.size(), skip);
            const QByteArray where = QStringLiteral("seed %1 round %2 text %3")
                                         .arg(seed)
                                         .arg(round)
                                         .arg(QString(text).replace(u'\n', u'N').replace(u'\r', u'R'))
                                         .toUtf8();
            for (int guard = 0;; ++guard) {
                QVERIFY2(guard <= n + 1, where.constData());
                QVERIFY2(a.m_kind == z.m_kind && a.text() == z.text() && a.m_tokenStart == z.m_tokenStart
                             && a.m_tokenLine == z.m_tokenLine && a.m_position == z.m_position,
                         where.constData());
                QVERIFY2(a.peekChar() == z.peekChar() && a.peekCharAfter() == z.peekCharAfter(), where.constData());
                if (a.m_kind == TokenKind::End)
                    break;
                // Only three of the six draws call a skip; the rest just advance, so skips fall
                // between ordinary tokens.
                switch (rng.bounded(6)) {
                case 0: {
                    const char16_t x = a.skipLineReturningLast();
                    QVERIFY2(x == z.skipLineReturningLast(), where.constData());
                    break;
                }
                case 1:
                    QVERIFY2(a.skipPast(u"*/") == z.skipPast(u"*/"), where.constData());
                    break;
                case 2:
                    QVERIFY2(a.skipWhite() == z.skipWhite(), where.constData());
                    break;
                default:
                    break;
                }
                // After any skip, position and line must still match the buffer's before both
                // advance.
                QVERIFY2(a.m_position == z.m_position && a.m_line == z.m_line, where.constData());
                a.nextToken();
                z.nextToken();
            }
        }
    }

    // The window holds the current token and a piece ahead, not the text: comments and strings of any length are
    // passed without being held, and only a token as long as the text needs a window as long.
    void streamedWindowStaysSmall()
    {
        // Each line yields 13 tokens: int, the name, (, int, a, ), {, return, a, *, 2, ; and }.
        // The trailing line comment is skipped.
        const QString body = QStringLiteral("int f%1(int a) { return a * 2; } // note\n");
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += body.arg(i);
        // The 300000-character block comment yields no tokens under this Skip, so only "after"
        // adds one to the count.
        text += QStringLiteral("/*") + QString(300000, u'c') + QStringLiteral("*/ after\n");
        PieceSource source(text, 4096);
        Tokenizer t(source, Tokenizer::Skip{QStringLiteral("//"), true});
        int tokens = 0;
        QString last;
        while (t.m_kind != TokenKind::End) {
            last = t.text();
            ++tokens;
            t.nextToken();
        }
        QCOMPARE(last, QStringLiteral("after"));
        QCOMPARE(tokens, 20000 * 13 + 1);
        QCOMPARE(t.m_line, 20002);
        // The bound, 131072, is smaller than the block comment alone, so passing the comment must
        // not hold it whole.
        QVERIFY2(t.largestWindow() <= 4 * 32768, QByteArray::number(t.largestWindow()).constData());

        const QString longString = QStringLiteral("x = \"") + QString(200000, u's') + QStringLiteral("\" y");
        PieceSource strings(longString, 1000);
        Tokenizer u(strings, Tokenizer::Skip{});
        QCOMPARE(u.nextText(), QStringLiteral("="));
        // The whole string, 200000 characters plus two quotes, comes back as one token, so here
        // the window must grow to hold it.
        QCOMPARE(u.nextText().size(), 200002);
        QCOMPARE(u.nextText(), QStringLiteral("y"));
    }

    // A source that gives out ends the text where it stopped.
    void streamCutShort()
    {
        const QString text = QStringLiteral("alpha beta gamma delta");
        // The source stops after 13 characters, which end inside gamma, so the last token is "ga".
        PieceSource source(text, 3, 13);
        Tokenizer t(source, Tokenizer::Skip{});
        QStringList seen;
        for (; t.m_kind != TokenKind::End; t.nextToken())
            seen << t.text();
        QCOMPARE(seen, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("ga")}));
        QVERIFY(source.isLost());
        // The range end becomes the point where the source stopped.
        QCOMPARE(t.m_end, int64_t(13));
    }
};

QTEST_GUILESS_MAIN(TestTokenizer)
#include "test_Tokenizer.moc"
