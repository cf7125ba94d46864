/*
 * Checks TextSearch on a Buffer whose store has a gap by comparing its results with a brute-force
 * search over a plain QString. The random differential test builds texts, splits them around a gap
 * with fill, sets up each algorithm index 0 to 5 and an escaped expression, and checks findForward
 * and findBackward against Reference. Separate tests cover data-driven edge cases, the backward
 * rules, long-pattern fallback, setup failures and clear. Each search needs a setup call first,
 * and after a failed setup or a clear the finds return -1.
 */
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "TextSearch.h"

namespace {

// Folds only ASCII A to Z, by adding 32, so 'H' (72) becomes 'h' (104); every other unit,
// full-width letters included, passes unchanged.
char16_t lowerUnit(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// A buffer whose store has a real gap, so that scans see two halves.
void fill(Buffer &b, const QString &text)
{
    b.clear();
    const qsizetype half = text.size() / 2;
    // An insertion before existing text opens a gap in the store.
    b.basicInsertText(0, text.mid(half));
    // Inserting the left half in front of the right half restores the text order; for "abcde" half
    // is 2, so "cde" goes in first and then "ab".
    b.basicInsertText(0, text.left(half));
    // A deletion leaves its units to the gap, whatever the insertions left.
    b.basicInsertText(0, QString(64, QLatin1Char('x')));
    // The filler is removed again, so the buffer holds exactly text afterwards.
    b.basicDeleteText(0, 64);
}

// The literal pattern as an expression that matches exactly it.
QString escaped(const QString &p)
{
    QString r;
    for (QChar ch : p) {
        const char16_t c = ch.unicode();
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            r += ch;
        else if (c < 0x80)
            r += QLatin1Char('\\') + ch;
        else
            r += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
    }
    return r;
}

// Plain reference searches on a QString.
struct Reference
{
    // Held by reference, so a Reference must not outlive the string it was built on.
    const QString &text;
    QString pattern;
    bool ignoreCase;
    bool wholeWord;

    int n() const { return static_cast<int>(pattern.size()); }
    int len() const { return static_cast<int>(text.size()); }
    // Positions outside the text read as 0, which is at most 32, so the word tests treat both ends
    // of the text like whitespace.
    char16_t at(int p) const { return p >= 0 && p < len() ? text[p].unicode() : char16_t(0); }

    bool matchAt(int s) const
    {
        // Rejects starts where the pattern would run past the end of the text.
        if (s < 0 || s + n() > len())
            return false;
        for (int i = 0; i < n(); ++i) {
            char16_t a = text[s + i].unicode();
            char16_t b = pattern[i].unicode();
            if (ignoreCase ? lowerUnit(a) != lowerUnit(b) : a != b)
                return false;
        }
        return true;
    }
    // A position begins a word at the text start, after a unit of 32 or below, or where charClass
    // differs between the unit before it and the unit at it; wordEnd applies the same test at the
    // end position.
    bool wordBegin(int p) const { return p <= 0 || at(p - 1) <= 32 || charClass(at(p - 1)) != charClass(at(p)); }
    bool wordEnd(int p) const { return p >= len() || at(p) <= 32 || charClass(at(p - 1)) != charClass(at(p)); }
    bool accept(int s) const { return !wholeWord || (wordBegin(s) && wordEnd(s + n())); }

    // last is an exclusive bound on the end of a hit: start s counts only if s + n <= last. A
    // negative from is clamped to 0.
    int forward(int from, int last) const
    {
        for (int s = std::max(from, 0); s + n() <= last; ++s) {
            if (matchAt(s) && accept(s))
                return s;
        }
        return -1;
    }
    // Backward steps: the last start in [lowest, from - 1] (endsBefore: whose end is at most
    // from), repeated from each hit until one passes the whole-word test.
    int backward(int from, int lowest, bool endsBefore) const
    {
        // Trace from the backward test, with a at 15, 16 and 17, pattern "aa" and from 17: the
        // plain scan starts at 16, which matches; with endsBefore it starts at 17 - 2 = 15.
        int f = from;
        while (f > 0) {
            int h = -1;
            for (int s = endsBefore ? f - n() : f - 1; s >= std::max(lowest, 0); --s) {
                if (matchAt(s)) {
                    h = s;
                    break;
                }
            }
            // A hit that fails the whole-word test becomes the new from, so the next scan starts
            // below it; the loop gives up once f reaches 0.
            if (h < 0 || accept(h))
                return h;
            f = h;
        }
        return -1;
    }
};

} // namespace

// Qt Test runs each private slot as a test function, and edgeCases_data supplies the rows for
// edgeCases.
class TestTextSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void differential();
    void edgeCases_data();
    void edgeCases();
    void backwardRules();
    void fallbackForLongPatterns();
    void setupFailures();
    void clearForgetsEverything();
};

// Every literal algorithm and an escaped literal expression against the plain reference, on
// texts full of near-misses: line breaks, kana, and units whose low byte equals a pattern
// unit's (U+0161 and a, U+0141 and A), with the gap inside the searched range.
void TestTextSearch::differential()
{
    // A fixed default seed makes runs repeat; the environment variable overrides it, and failures
    // print the seed so a run can be reproduced.
    quint32 seed = 20240611;
    if (qEnvironmentVariableIsSet("TLN_SEED"))
        seed = qEnvironmentVariableIntValue("TLN_SEED");
    QRandomGenerator rng(seed);
    // a and b appear several times so they are drawn more often, which raises the number of hits
    // and near-misses.
    const char16_t alphabet[] = {u'a', u'a', u'a', u'b', u'b', u'A', u'B', u'_', u' ', u'\r', u'\n',
                                 0x3042, 0x30A2, 0x4E00, 0x0161, 0x0141, 0x0162, u'a', u'b', u'.'};
    const int alphabetSize = sizeof(alphabet) / sizeof(alphabet[0]);
    // 31, 32 and 33 straddle a length of 32, and 40 and 70 are longer than the bit tables allow,
    // as the fallback test shows.
    const int lengths[] = {1, 2, 3, 5, 31, 32, 33, 40, 70};

    Buffer buffer;
    TextSearch search;
    int queries = 0;
    for (int round = 0; round < 160; ++round) {
        const int len = 200 + rng.bounded(1800);
        QString text;
        text.reserve(len);
        // Runs of one unit make the long patterns hit too.
        while (text.size() < len) {
            const char16_t c = alphabet[rng.bounded(alphabetSize)];
            // One draw in eight repeats the unit 1 to 40 times.
            const int run = rng.bounded(8) == 0 ? 1 + rng.bounded(40) : 1;
            text += QString(run, QChar(c));
        }
        // The last run can overshoot len.
        text.truncate(len);
        fill(buffer, text);
        QVERIFY(buffer.store().gapLen() > 0);

        for (int pi = 0; pi < 6; ++pi) {
            const int n = lengths[rng.bounded(int(sizeof(lengths) / sizeof(int)))];
            QString pattern;
            // Three patterns in four are copied from the text, so there is at least one raw hit;
            // the rest are random.
            if (rng.bounded(4) != 0 && n < len) {
                pattern = text.mid(rng.bounded(len - n), n);
            } else {
                for (int i = 0; i < n; ++i)
                    pattern += QChar(alphabet[rng.bounded(alphabetSize)]);
            }
            // In one pattern in three, each unit has its case flipped with even odds, so only the
            // ignore-case searches still find the copied text.
            if (rng.bounded(3) == 0) {
                for (QChar &c : pattern) {
                    if (rng.bounded(2))
                        c = c.isLower() ? c.toUpper() : c.toLower();
                }
            }
            const bool hasBreak = pattern.contains(QLatin1Char('\r')) || pattern.contains(QLatin1Char('\n'));

            // flags runs from 0 to 3 and the two options are read from it with masks.
            for (unsigned flags = 0; flags < 4; ++flags) {
                const bool ic = flags & SearchFlag::IgnoreCase;
                const bool ww = flags & SearchFlag::WholeWordOnly;
                Reference ref{text, pattern, ic, ww};
                // Indices 0 to 5 are the literal algorithms, and 6 stands for the escaped
                // expression.
                for (int alg = 0; alg <= 6; ++alg) {
                    if (alg == 6 && hasBreak)
                        continue; // expressions never match across lines
                    const bool regex = alg == 6;
                    QVERIFY(regex ? search.setup(escaped(pattern), flags | SearchFlag::RegExp, 0)
                                  : search.setup(pattern, flags, alg));
                    for (int q = 0; q < 4; ++q) {
                        ++queries;
                        int from = rng.bounded(len);
                        // The first query uses -1 for last, meaning the end of the text, which the
                        // reference receives as len; the others pick last in [from, len].
                        int last = q == 0 ? -1 : from + rng.bounded(len - from + 1);
                        int gapAt = from + rng.bounded((last < 0 ? len : last) - from + 1);
                        // The gap goes inside the searched range, clamped to len - 1 so it lies in
                        // the text.
                        buffer.moveGap(std::min<int64_t>(gapAt, len - 1));
                        const int want = ref.forward(from, last < 0 ? len : last);
                        const int got = search.findForward(buffer, from, last);
                        if (got != want) {
                            qWarning("seed %u round %d alg %d flags %u n %d from %d last %d gap %d", seed, round, alg,
                                     flags, n, from, last, gapAt);
                            QCOMPARE(got, want);
                        }
                        // Literal and escaped hits must report the pattern length.
                        if (got >= 0)
                            QCOMPARE(search.m_matchLength, n);

                        int bfrom = rng.bounded(len + 1);
                        int lowest = rng.bounded(3) == 0 ? rng.bounded(bfrom + 1) : 0;
                        buffer.moveGap(std::min<int64_t>(rng.bounded(bfrom + 1), len - 1));
                        // Mirrors which backward steps honour lowest: expressions, algorithm 1
                        // with n > 1 and algorithm 2 with n from 2 to 32 scan down to 0 regardless
                        // of lowest.
                        const bool usesLowest = !regex && !(alg == 1 && n > 1) && !(alg == 2 && n > 1 && n <= 32);
                        // Algorithm 2 in that range only reports hits that end by bfrom.
                        const bool endsBefore = alg == 2 && n > 1 && n <= 32;
                        const int bwant = ref.backward(bfrom, usesLowest ? lowest : 0, endsBefore);
                        const int bgot = search.findBackward(buffer, bfrom, lowest);
                        if (bgot != bwant) {
                            qWarning("seed %u round %d alg %d flags %u n %d backward from %d lowest %d", seed, round,
                                     alg, flags, n, bfrom, lowest);
                            QCOMPARE(bgot, bwant);
                        }
                    }
                }
            }
        }
    }
    // Each run does at least 160 × 6 × 4 × 6 × 4 = 92160 queries, because only the expression
    // index can be skipped, so this checks that the loops ran at all.
    QVERIFY(queries > 10000);
}

void TestTextSearch::edgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("forward");

    const QString kana = QString(QChar(0x3042)) + QChar(0x4E00); // hiragana then kanji
    // Each row is repeated for algorithms 0 to 5, and edgeCases reads the index back from the last
    // word of the row tag.
    for (int alg = 0; alg <= 5; ++alg) {
        const QByteArray a = QByteArray::number(alg);
        QTest::newRow("one unit " + a) << QStringLiteral("xyzzy") << QStringLiteral("z") << 0u << 0 << 2;
        QTest::newRow("whole word resumes " + a)
            << QStringLiteral("xab ab") << QStringLiteral("ab") << unsigned(SearchFlag::WholeWordOnly) << 0 << 4;
        QTest::newRow("class change ends a word " + a)
            << (QStringLiteral("x ") + kana) << QString(QChar(0x3042)) << unsigned(SearchFlag::WholeWordOnly) << 0 << 2;
        QTest::newRow("full-width not folded " + a)
            << QString(QChar(0xFF21)) + QChar(0xFF41) << QString(QChar(0xFF41)) + QChar(0xFF41)
            << unsigned(SearchFlag::IgnoreCase) << 0 << -1;
        QTest::newRow("ascii folded " + a)
            << QStringLiteral("xxHeLLo") << QStringLiteral("hello") << unsigned(SearchFlag::IgnoreCase) << 0 << 2;
        // U+0161 shares its low byte with 'a', so a step that compared low bytes only would
        // wrongly report 0 instead of 2.
        QTest::newRow("low byte twins " + a)
            << QString(QChar(0x0161)) + QChar(0x0161) + QStringLiteral("aa") << QStringLiteral("aa") << 0u << 0 << 2;
    }
}

void TestTextSearch::edgeCases()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(unsigned, flags);
    QFETCH(int, from);
    QFETCH(int, forward);
    // Reads the algorithm index from the last word of the data tag.
    const int alg = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), -1).toInt();
    Buffer b;
    fill(b, text);
    TextSearch s;
    QVERIFY(s.setup(pattern, flags, alg));
    QCOMPARE(s.findForward(b, from, -1), forward);
}

// Backward, a run of a at 15, 16 and 17 searched from 17 for "aa": the Shift-And step only
// finds hits that end by from, every other step the last start before from.
void TestTextSearch::backwardRules()
{
    QString text(30, QLatin1Char('x'));
    text[15] = text[16] = text[17] = QLatin1Char('a');
    Buffer b;
    fill(b, text);
    TextSearch s;
    for (int alg = 0; alg <= 5; ++alg) {
        QVERIFY(s.setup(QStringLiteral("aa"), 0, alg));
        QCOMPARE(s.findBackward(b, 17, 0), alg == 2 ? 15 : 16);
    }
    QVERIFY(s.setup(QStringLiteral("aa"), SearchFlag::RegExp, 0));
    QCOMPARE(s.findBackward(b, 17, 0), 16);
    // Nothing lies before position 0.
    QCOMPARE(s.findBackward(b, 0, 0), -1);
    // from beyond the text means the text length
    QVERIFY(s.setup(QStringLiteral("aa"), 0, 0));
    QCOMPARE(s.findBackward(b, 1000, 0), 16);
    // A negative from also acts as the text length.
    QCOMPARE(s.findBackward(b, -1, 0), 16);
}

// A 40-unit pattern is too long for the bit tables: forward it is found by QuickSearch; backward
// ShiftAnd and Tessolin fall to brute force (which honours lowest) and QuickSearch ignores lowest.
void TestTextSearch::fallbackForLongPatterns()
{
    // All 40 units differ, so the only hits are the two copies.
    const QString pattern = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
    QCOMPARE(pattern.size(), 40);
    const QString text = QStringLiteral("--") + pattern + QStringLiteral("--") + pattern;
    Buffer b;
    fill(b, text);
    TextSearch s;
    for (int alg : {1, 2, 3, 4, 5}) {
        QVERIFY(s.setup(pattern, 0, alg));
        QCOMPARE(s.findForward(b, 0, -1), 2);
        QCOMPARE(s.findForward(b, 3, -1), 44);
        // last is 83 here, while the second copy ends at 84, and from 3 skips the first copy, so
        // nothing qualifies.
        QCOMPARE(s.findForward(b, 3, int(text.size()) - 1), -1);
        QCOMPARE(s.findBackward(b, -1, 0), 44);
        // lowest 10 excludes the hit at 2 for every step that honours it.
        QCOMPARE(s.findBackward(b, 44, 10), alg == 1 ? 2 : -1);
    }
}

void TestTextSearch::setupFailures()
{
    TextSearch s;
    Buffer b;
    fill(b, QStringLiteral("abc"));
    // An empty pattern is rejected.
    QVERIFY(!s.setup(QString(), 0, 3));
    QCOMPARE(s.findForward(b, 0, -1), -1);
    // A 70000-unit pattern is rejected for algorithm 1.
    QVERIFY(!s.setup(QString(70000, QLatin1Char('a')), 0, 1));
    // An unbalanced parenthesis makes the expression fail to set up.
    QVERIFY(!s.setup(QStringLiteral("a(b"), SearchFlag::RegExp, 0));
    // After a failed setup, both directions find nothing.
    QCOMPARE(s.findForward(b, 0, -1), -1);
    QCOMPARE(s.findBackward(b, 3, 0), -1);
    // algorithm 6 asked for means an expression even without the flag
    QVERIFY(s.setup(QStringLiteral("b|c"), 0, 6));
    QVERIFY(s.isRegExp());
    QCOMPARE(s.findForward(b, 0, -1), 1);
}

void TestTextSearch::clearForgetsEverything()
{
    TextSearch s;
    Buffer b;
    fill(b, QStringLiteral("abcabc"));
    // An ignore-case literal setup with algorithm 3 finds "bc" at 1 before the reset.
    QVERIFY(s.setup(QStringLiteral("bc"), SearchFlag::IgnoreCase, 3));
    QCOMPARE(s.findForward(b, 0, -1), 1);
    s.clear();
    // clear resets the flags to 0 and drops the pattern, so later finds return -1.
    QCOMPARE(s.flags(), 0u);
    QCOMPARE(s.findForward(b, 0, -1), -1);
    QCOMPARE(s.findBackward(b, 6, 0), -1);
}

// Generates a main function that runs the tests without a GUI application; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestTextSearch)
#include "test_TextSearch.moc"
