/*
 * Checks GrepPrefilter against a table of expected results and against a brute-force scan.
 * requiredLiteral is compared row by row with the literal a regular expression must contain, with
 * empty where the table expects none. isUsable, isLiteral and wholeWord are checked for patterns
 * that are refused or narrowed. find is compared with a byte-by-byte search over random text, and
 * matchesWordAt is checked for word ends and for the unsure flag it reports.
 */
#include <QRandomGenerator>
#include <QtTest>

#include "GrepPrefilter.h"
#include "SearchFlag.h"

class TestGrepPrefilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requiredLiteral_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("literal");
        // Uses the expression itself as the row's name, so a failing row is reported by its
        // pattern.
        auto row = [](const char *e, const char *l) {
            QTest::newRow(e) << QString::fromUtf8(e) << QString::fromUtf8(l);
        };
        row("foo", "foo");
        // Alternation at the top level leaves no required literal, while a group of alternatives
        // still leaves the literal after it, as the next row expects baz.
        row("foo|bar", "");
        row("(foo|bar)baz", "baz");
        // A character under ? or * may be absent, so the expected literal stops before it: ab?c
        // gives a, and foo* gives fo.
        row("ab?c", "a");
        row("a+bcd", "bcd");
        row("fo{2}x", "fo");
        row("foo{0,2}", "fo");
        row("foo{,2}", "fo");
        row("foo*", "fo");
        row("\\bword\\b", "word");
        row("x\\.y\\(z", "x.y(z");
        row("[abc]def", "def");
        row("[]]x", "]x");
        row("[^]]yz", "]yz");
        row("[[:alpha:]]+ing", "ing");
        row("\\d+foo", "foo");
        row("\\x41bc", "");
        row("\\x{41}bc", "bc");
        row("\\p{L}abc", "abc");
        row("\\k<n>abc", "abc");
        row("\\1abc", "");
        row("(?i)foo", "");
        row("\\Qa.b\\E", "");
        row("日本foo", "foo");
        row("foo\\", "");
        row("a)b", "");
        row(".*", "");
        row("^the end$", "the end");
        row("a{x}bc", "bc");
    }

    void requiredLiteral()
    {
        QFETCH(QString, expression);
        QFETCH(QString, literal);
        QCOMPARE(GrepPrefilter::requiredLiteral(expression), literal);
    }

    void patternsThatCannotBeLookedFor()
    {
        // A newline, U+FFFD or a lone 0xD800 surrogate makes the pattern unusable, while a
        // character outside the Basic Multilingual Plane stays usable.
        QVERIFY(!GrepPrefilter(QStringLiteral("a\nb"), 0).isUsable());
        QVERIFY(!GrepPrefilter(QString(QChar(0xFFFD)) + QStringLiteral("x"), 0).isUsable());
        QVERIFY(!GrepPrefilter(QString(QChar(0xD800)), 0).isUsable());
        QVERIFY(GrepPrefilter(QStringLiteral("\U0001F600"), 0).isUsable());
        QVERIFY(!GrepPrefilter(QStringLiteral("a|b"), SearchFlag::RegExp).isUsable());
        // The expected false from wholeWord shows that WholeWordOnly is not kept for a regular
        // expression, even a usable one.
        const GrepPrefilter re(QStringLiteral("fo+bar"), SearchFlag::RegExp | SearchFlag::WholeWordOnly);
        QVERIFY(re.isUsable());
        QVERIFY(!re.isLiteral());
        QVERIFY(!re.wholeWord());
    }

    // find against a plain scan, on text built from few letters so that near misses are everywhere.
    void findAgainstPlainScan()
    {
        // A fixed seed makes every run test the same texts, needles and starts.
        QRandomGenerator rng(7);
        const char alphabet[] = "abAB_ \n\xC3\xA9x";
        for (int round = 0; round < 3000; ++round) {
            QByteArray hay(rng.bounded(0, 300), '\0');
            for (char &c : hay)
                c = alphabet[rng.bounded(int(sizeof(alphabet) - 1))];
            QByteArray needle(rng.bounded(1, 5), '\0');
            for (char &c : needle)
                c = alphabet[rng.bounded(6)];
            const bool fold = rng.bounded(2);
            const GrepPrefilter f(QString::fromLatin1(needle), fold ? SearchFlag::IgnoreCase : 0u);
            auto plain = [&](qsizetype from) -> qsizetype {
                // Tries each start from from onward at which the needle still fits, so an empty
                // haystack or a start past its end gives -1.
                for (qsizetype i = from; i + needle.size() <= hay.size(); ++i) {
                    bool eq = true;
                    for (qsizetype k = 0; eq && k < needle.size(); ++k) {
                        char a = hay[i + k];
                        char b = needle[k];
                        if (fold) {
                            // Only ASCII A to Z are folded, by adding 32, so any other bytes match
                            // only when they are identical.
                            a = (a >= 'A' && a <= 'Z') ? char(a + 32) : a;
                            b = (b >= 'A' && b <= 'Z') ? char(b + 32) : b;
                        }
                        eq = a == b;
                    }
                    if (eq)
                        return i;
                }
                return -1;
            };
            // from is 0 to 4, so starts beyond a very short haystack are tested too.
            const qsizetype from = rng.bounded(0, 5);
            QCOMPARE(f.find(hay.constData(), hay.size(), from), plain(from));
        }
    }

    void wordEndsFromBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("unsure");
        QTest::newRow("alone") << QByteArray("a foo b") << QStringLiteral("foo") << true << false;
        QTest::newRow("inside a word") << QByteArray("afoo") << QStringLiteral("foo") << false << false;
        QTest::newRow("before underscore") << QByteArray("foo_") << QStringLiteral("foo") << false << false;
        QTest::newRow("punctuation around") << QByteArray("(foo)") << QStringLiteral("foo") << true << false;
        QTest::newRow("punctuation pattern beside punctuation") << QByteArray("a==(") << QStringLiteral("==") << false
                                                                << false;
        QTest::newRow("beside Japanese") << QByteArray("日foo本") << QStringLiteral("foo") << true << false;
        // Only this row expects matchesWordAt to report unsure, with CJK characters on both sides
        // of the match.
        QTest::newRow("Japanese beside Japanese") << QByteArray("日本語") << QStringLiteral("本") << true << true;
    }

    void wordEndsFromBytes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, pattern);
        QFETCH(bool, word);
        QFETCH(bool, unsure);
        const GrepPrefilter f(pattern, SearchFlag::WholeWordOnly);
        const qsizetype at = f.find(text.constData(), text.size(), 0);
        QVERIFY(at >= 0);
        // Starts false, so the comparison below shows whether matchesWordAt set it.
        bool gotUnsure = false;
        QCOMPARE(f.matchesWordAt(text.constData(), text.size(), at, gotUnsure), word);
        QCOMPARE(gotUnsure, unsure);
    }
};

QTEST_APPLESS_MAIN(TestGrepPrefilter)
#include "test_GrepPrefilter.moc"
