/*
 * Runs TextSearch in regular-expression mode over a Buffer and checks the position that
 * findForward or findBackward returns and the m_matchLength it leaves behind. Each data-driven
 * slot pairs a _data method that builds rows with a test method that fills a fresh Buffer through
 * fill, calls setup (which must succeed before any find call), and then searches. Other slots
 * check how far look-behinds make the search read before its start, walks from hit to hit as the
 * find commands do, and how empty matches are treated at the start position. The rest cover
 * captures with replacement expansion, searches across the buffer's gap, and the too-complex state
 * that stops runaway backtracking, both for one search and for one replace-all.
 */
#include <QtTest>

#include "Buffer.h"
#include "HangWatchdog.h"
#include "NestedLookBehinds.h"
#include "SearchScan.h"
#include "TextSearch.h"

namespace {
// Clearing first makes the inserted text the whole content, so a row sees exactly its own text.
void fill(Buffer &b, const QString &text)
{
    b.clear();
    b.basicInsertText(0, text);
}

// Builds a one-unit string from a raw UTF-16 code unit, so rows can use units such as lone
// surrogates directly.
QString u(char16_t c)
{
    return QString(QChar(c));
}
}

// Each private slot is one Qt Test function, and a slot with a _data twin runs once for each row
// that twin adds.
class TestTextSearchRegex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forward_data();
    void forward();
    void backward_data();
    void backward();
    void nestedLookBehinds_data();
    void nestedLookBehinds();
    void lookBehindReach_data();
    void lookBehindReach();
    void emptyMatchesWalk_data();
    void emptyMatchesWalk();
    void emptyMatchesPassedOverOrNotAtFrom();
    void emptyMatchesTheLibraryShouldRefuse_data();
    void emptyMatchesTheLibraryShouldRefuse();
    void captures();
    void gapInsideLine();
    void catastrophicPattern();
    void budgetPerSearch();
    void deepButSane();
};

// from is where the search starts, last bounds the hit (-1 leaves it open), hit is the expected
// position or -1, and length is checked only when there is a hit. A hit must end by last, and a
// non-empty one must start below it: in "abcdef", "cd" with last 4 is found at 2, while "d" with
// last 3 is not found.
void TestTextSearchRegex::forward_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("hit");
    QTest::addColumn<int>("length");

    // These add to the RegExp flag that forward() always sets.
    const unsigned ic = SearchFlag::IgnoreCase;
    const unsigned ww = SearchFlag::WholeWordOnly;
    QTest::newRow("^ at the start") << "abc abc" << "^abc" << 0u << 0 << -1 << 0 << 3;
    QTest::newRow("^ not inside a line") << "abc abc" << "^abc" << 0u << 4 << -1 << -1 << 0;
    QTest::newRow("^ on the next line") << "xabc\nabc" << "^abc" << 0u << 1 << -1 << 5 << 3;
    QTest::newRow("^ after lone CR") << "xabc\rabc" << "^abc" << 0u << 1 << -1 << 5 << 3;
    // The x at 0, just before from, is a word unit, so position 1 is no boundary and the first hit
    // is the ab at 4.
    QTest::newRow("\\b sees the unit before from") << "xab ab" << "\\bab" << 0u << 1 << -1 << 4 << 2;
    QTest::newRow("\\b at from after a blank") << "x ab" << "\\bab" << 0u << 2 << -1 << 2 << 2;
    QTest::newRow("look-behind before from") << "xab yab" << "(?<=x)ab" << 0u << 1 << -1 << 1 << 2;
    QTest::newRow("look-behind skips") << "xab yab" << "(?<=y)ab" << 0u << 1 << -1 << 5 << 2;
    QTest::newRow("long look-behind") << "0123456789ab" << "(?<=0123456789)ab" << 0u << 10 << -1 << 10 << 2;
    QTest::newRow("empty match is a hit") << "abc" << "x*" << 0u << 0 << -1 << 0 << 0;
    QTest::newRow("empty first match on a later line") << "q\nabc" << "^x*" << 0u << 1 << -1 << 2 << 0;
    QTest::newRow("\\uXXXX") << "ab" + u(0x3042) + "c" << "\\u3042c" << 0u << 0 << -1 << 2 << 2;
    QTest::newRow("\\xXX") << "abAc" << "\\x41" << 0u << 0 << -1 << 2 << 1;
    QTest::newRow("\\u without digits is u") << "xuy" << "\\u" << 0u << 0 << -1 << 1 << 1;
    QTest::newRow("lone surrogate is one unit") << "a" + u(0xD800) + "b" << "a.b" << 0u << 0 << -1 << 0 << 3;
    QTest::newRow("lone surrogate by code") << "a" + u(0xDC00) + "b" << "\\uDC00" << 0u << 0 << -1 << 1 << 1;
    QTest::newRow("back reference") << "xabab" << "(ab)\\1" << 0u << 0 << -1 << 1 << 4;
    QTest::newRow("unset back reference matches empty") << "ab" << "(x)?\\1b" << 0u << 0 << -1 << 1 << 1;
    QTest::newRow("empty class") << "ab" << "[]|b" << 0u << 0 << -1 << 1 << 1;
    QTest::newRow("$ before CR LF") << "ab\r\ncd" << "b$" << 0u << 0 << -1 << 1 << 1;
    QTest::newRow("$ only at the line end") << "ab\nab" << "b$" << 0u << 2 << -1 << 4 << 1;
    QTest::newRow("no match across lines") << "ab\ncd" << "b\\s*c" << 0u << 0 << -1 << -1 << 0;
    QTest::newRow("hit must end by last") << "abcdef" << "c\\w+" << 0u << 0 << 4 << -1 << 0;
    QTest::newRow("hit ending at last") << "abcdef" << "cd" << 0u << 0 << 4 << 2 << 2;
    QTest::newRow("start must be below last") << "abcdef" << "d" << 0u << 0 << 3 << -1 << 0;
    // The b at 1 matches but is not a whole word because a precedes it, so the search resumes at 2
    // and accepts bc at 3.
    QTest::newRow("whole word resumes one unit on") << "ab bc" << "b\\w*" << ww << 0 << -1 << 3 << 2;
    QTest::newRow("whole word fails") << "abc" << "b" << ww << 0 << -1 << -1 << 0;
    QTest::newRow("ignore case ascii") << "xABC" << "abc" << ic << 0 << -1 << 1 << 3;
    QTest::newRow("ignore case not full-width") << u(0xFF21) << u(0xFF41) << ic << 0 << -1 << -1 << 0;
    QTest::newRow("ignore case not latin-1") << u(0xC0) << u(0xE0) << ic << 0 << -1 << -1 << 0;
    QTest::newRow("from at a line break") << "ab\ncd" << "c" << 0u << 2 << -1 << 3 << 1;
    QTest::newRow("empty lines skipped") << "a\n\n\nb" << "b" << 0u << 1 << -1 << 4 << 1;
    // The empty match at 0 wins over the longer aaa at 4 because it starts first.
    QTest::newRow("empty match before a longer one") << "bbb\naaa" << "a*" << 0u << 0 << -1 << 0 << 0;
    QTest::newRow("empty match on an empty CR LF line") << "b\r\n\r\nxaa" << "^a*" << 0u << 1 << -1 << 3 << 0;
    QTest::newRow("line-end alternative at the line end") << "ab\ncd" << "(c)|$" << 0u << 0 << -1 << 2 << 0;
    // At 1, x* matches empty before the b alternative is tried, so the hit is empty rather than b.
    QTest::newRow("empty alternative first") << "xb" << "x*|b" << 0u << 1 << -1 << 1 << 0;
    QTest::newRow("only empty matches") << "ab\n\ncd" << "^|$" << 0u << 0 << -1 << 0 << 0;
    // An empty match exactly at last counts when it ends the line the range covers, as $ does at 2
    // here.
    QTest::newRow("$ at a range's end where its line ends") << "ab\ncd" << "$" << 0u << 0 << 2 << 2 << 0;
    // Here ^ would match at 3, which equals last, but it opens the next line, so there is no hit.
    QTest::newRow("^ at a range's end where a line begins") << "ab\ncd" << "^" << 0u << 1 << 3 << -1 << 0;
    QTest::newRow("empty range at the text's end") << "ab\ncd" << "$" << 0u << 5 << 5 << 5 << 0;
    QTest::newRow("empty range inside a line") << "ab\ncd" << "x*" << 0u << 1 << 1 << -1 << 0;
    // Text ending in a break has no further line, so ^ finds nothing at 3.
    QTest::newRow("no line after the last break") << "ab\n" << "^" << 0u << 1 << -1 << -1 << 0;
    QTest::newRow("empty text has no line") << "" << "^" << 0u << 0 << -1 << -1 << 0;
}

// Every row uses the Tessolin algorithm, and no row may leave the search flagged as too complex.
void TestTextSearchRegex::forward()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(unsigned, flags);
    QFETCH(int, from);
    QFETCH(int, last);
    QFETCH(int, hit);
    QFETCH(int, length);
    Buffer b;
    fill(b, text);
    TextSearch s;
    QVERIFY(s.setup(pattern, flags | SearchFlag::RegExp, SearchAlgorithm::Tessolin));
    QCOMPARE(s.findForward(b, from, last), hit);
    if (hit >= 0)
        QCOMPARE(s.m_matchLength, length);
    QVERIFY(!s.tooComplex());
}

// from is where the backward search starts. A hit must start before from, as the rows "not at
// from" and "from 0" show, but it may run past it.
void TestTextSearchRegex::backward_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("hit");
    QTest::addColumn<int>("length");

    QTest::newRow("last before from") << "aXbXc" << "X" << 0u << 5 << 3 << 1;
    QTest::newRow("not at from") << "aXbXc" << "X" << 0u << 3 << 1 << 1;
    // With from 4, the latest start in "aaaa" is 3, and from there a+ takes one unit.
    QTest::newRow("overlapping starts") << "aaaa" << "a+" << 0u << 4 << 3 << 1;
    // The match that starts at 1 runs on past from 2 to the end of the text, so its length is 3.
    QTest::newRow("a hit may reach past from") << "aaaa" << "a+" << 0u << 2 << 1 << 3;
    QTest::newRow("inside a long match") << "xaaaab" << "a+b" << 0u << 6 << 4 << 2;
    QTest::newRow("starts of a long match") << "xaaaab" << "a+b" << 0u << 3 << 2 << 4;
    QTest::newRow("previous lines") << "ab\ncd\nef" << "c" << 0u << 8 << 3 << 1;
    QTest::newRow("lone CR lines") << "ab\rcd\ref" << "^c" << 0u << 8 << 3 << 1;
    QTest::newRow("empty match counts") << "abc" << "x*" << 0u << 3 << 2 << 0;
    QTest::newRow("empty line") << "a\n\nb" << "^$" << 0u << 4 << 2 << 0;
    QTest::newRow("look-behind") << "xab yab" << "(?<=x)ab" << 0u << 7 << 1 << 2;
    // The ab at 3 is followed by c, so it is no whole word, and the backward search repeats until
    // it reaches the ab at 0.
    QTest::newRow("whole word repeats") << "ab abc" << "ab" << unsigned(SearchFlag::WholeWordOnly) << 6 << 0 << 2;
    QTest::newRow("from 0") << "abc" << "a" << 0u << 0 << -1 << 0;
    QTest::newRow("none") << "abc\ndef" << "z" << 0u << 7 << -1 << 0;
}

void TestTextSearchRegex::backward()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(unsigned, flags);
    QFETCH(int, from);
    QFETCH(int, hit);
    QFETCH(int, length);
    Buffer b;
    fill(b, text);
    TextSearch s;
    QVERIFY(s.setup(pattern, flags | SearchFlag::RegExp, 0));
    QCOMPARE(s.findBackward(b, from, 0), hit);
    if (hit >= 0)
        QCOMPARE(s.m_matchLength, length);
}

// Each case runs twice: once as given and once with NestedLookBehinds::FarInto blanks in front of
// it.
void TestTextSearchRegex::nestedLookBehinds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("blanks");
    for (int i = 0; i < NestedLookBehinds::cases().size(); ++i) {
        QTest::addRow("%s", NestedLookBehinds::cases()[i].name) << i << 0;
        QTest::addRow("%s, far into the line", NestedLookBehinds::cases()[i].name) << i << NestedLookBehinds::FarInto;
    }
}

// Forward, backward and through the chunked scan of the find commands, from every position of the text: the
// expression sees all of the line before the start that its look-behinds reach, however deep they nest.
void TestTextSearchRegex::nestedLookBehinds()
{
    QFETCH(int, index);
    QFETCH(int, blanks);
    const NestedLookBehinds::Case &c = NestedLookBehinds::cases()[index];
    // The blanks go in front of the case text, so every expected position moves right by blanks.
    const QString text = QString(blanks, QLatin1Char(' ')) + QString::fromLatin1(c.text);
    const auto forward = NestedLookBehinds::hits(c.forward);
    const auto backward = NestedLookBehinds::hits(c.backward);
    // The expected lists hold one entry for each start position, from the start of the case text
    // through its end, which gives size + 1 entries.
    QCOMPARE(forward.size(), text.size() - blanks + 1);
    QCOMPARE(backward.size(), text.size() - blanks + 1);
    // -1 means no hit and stays as it is, while real positions are moved past the blanks.
    auto shifted = [&](int hit) { return hit < 0 ? hit : hit + blanks; };
    Buffer b;
    fill(b, text);
    TextSearch s;
    QVERIFY(s.setup(QString::fromLatin1(c.pattern), c.flags | SearchFlag::RegExp, SearchAlgorithm::RegExp));
    for (int i = 0; i < forward.size(); ++i) {
        const int from = blanks + i;
        const QString where = QStringLiteral("from %1").arg(from);
        const int hit = s.findForward(b, from);
        QVERIFY2(hit == shifted(forward[i].first), qPrintable(where + QStringLiteral(" forward: %1").arg(hit)));
        if (hit >= 0)
            QVERIFY2(s.m_matchLength == forward[i].second, qPrintable(where));
        // The backward search runs from the same start as the forward one and is checked against
        // its own list.
        const int back = s.findBackward(b, from, 0);
        QVERIFY2(back == shifted(backward[i].first), qPrintable(where + QStringLiteral(" backward: %1").arg(back)));
        if (back >= 0)
            QVERIFY2(s.m_matchLength == backward[i].second, qPrintable(where));
        // The scan of the find commands, in chunks as small as they go.
        SearchScan scan(b, s, from, -1);
        // One unit per chunk makes every look-behind reach across chunk borders.
        scan.setChunkUnits(1, 1);
        scan.run();
        QVERIFY2(scan.hit() == shifted(forward[i].first),
                 qPrintable(where + QStringLiteral(" scan: %1").arg(scan.hit())));
    }
}

// atLeast is the least that lookBehind() must report for the pattern. atMost, when it is not -1,
// is the exact value expected.
void TestTextSearchRegex::lookBehindReach_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("atLeast");
    QTest::addColumn<int>("atMost"); // -1: any

    // With one look-behind at most, the context stays what it always was.
    QTest::newRow("none") << "abc" << 0 << 0;
    QTest::newRow("\\b") << "\\bab" << 1 << 1;
    QTest::newRow("one") << "(?<=ab)c" << 2 << 2;
    // The two alternatives are one and three units long, so the reach is that of the longer one.
    QTest::newRow("one of two lengths") << "(?<!a|bcd)e" << 3 << 3;
    // Inside a class, (?<= is plain characters, so there is no look-behind and the reach stays at
    // 0.
    QTest::newRow("opener in a class") << "[(?<=]x" << 0 << 0;
    // Nested, in each of the engine's forms.
    QTest::newRow("nested") << "(?<=(?<=abc)def)g" << 6 << -1;
    QTest::newRow("nested negative") << "(?<!x(?<!abc)de)g" << 6 << -1;
    QTest::newRow("behind a look-ahead") << "(?<=(?=(?<=abc))def)g" << 6 << -1;
    QTest::newRow("alphabetic names") << "(*plb:(*negative_lookbehind:abc)def)g" << 6 << -1;
    QTest::newRow("non-atomic") << "(?<*(*naplb:abc)def)g" << 6 << -1;
    QTest::newRow("in a called group") << "(?(DEFINE)(?<B>b(?<=aaab)))(?<=(?&B)cd)e" << 6 << -1;
    QTest::newRow("depth 3 with \\b") << "(?<=(?<=(?<=\\bab)cd)ef)g" << 6 << -1;
}

// The context a search reads before its start covers every chain of look-behinds, and no more than before where
// there is nothing to chain.
void TestTextSearchRegex::lookBehindReach()
{
    QFETCH(QString, pattern);
    QFETCH(int, atLeast);
    QFETCH(int, atMost);
    TextSearch s;
    // If setup fails, the error text becomes the failure message.
    QVERIFY2(s.setup(pattern, SearchFlag::RegExp, SearchAlgorithm::RegExp), qPrintable(s.errorText()));
    QVERIFY2(s.lookBehind() >= atLeast, qPrintable(QString::number(s.lookBehind())));
    if (atMost >= 0)
        QCOMPARE(s.lookBehind(), atMost);
}

// Searches that go on from each hit, as the find commands do: forward from the unit after the hit (from inside
// a CR LF pair the next line is the next place), backward from the hit itself, starting past the text's end.
void TestTextSearchRegex::emptyMatchesWalk_data()
{
    // hits lists each hit as position:length, separated by blanks, and is empty when nothing is
    // found.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("hits"); // position:length of each hit, in the order found

    struct Row
    {
        const char *name;
        const char *pattern;
        const char *forward;
        const char *backward;
    };
    struct Text
    {
        const char *name;
        QString text;
        std::vector<Row> rows;
    };
    // With CR LF breaks, x* has no hits at 3 or 5 because those positions lie inside a CR LF pair,
    // so the walk over "ab\r\n\r\ncd" gives 0 1 2 4 6 7 8.
    const std::vector<Text> texts = {
        {"LF", QStringLiteral("ab\n\ncd"),
         {{"^", "^", "0:0 3:0 4:0", "4:0 3:0 0:0"},
          {"$", "$", "2:0 3:0 6:0", "6:0 3:0 2:0"},
          {"^$", "^$", "3:0", "3:0"},
          {"x*", "x*", "0:0 1:0 2:0 3:0 4:0 5:0 6:0", "6:0 5:0 4:0 3:0 2:0 1:0 0:0"},
          {"\\b", "\\b", "0:0 2:0 4:0 6:0", "6:0 4:0 2:0 0:0"}}},
        {"CR LF", QStringLiteral("ab\r\n\r\ncd"),
         {{"^", "^", "0:0 4:0 6:0", "6:0 4:0 0:0"},
          {"$", "$", "2:0 4:0 8:0", "8:0 4:0 2:0"},
          {"^$", "^$", "4:0", "4:0"},
          {"x*", "x*", "0:0 1:0 2:0 4:0 6:0 7:0 8:0", "8:0 7:0 6:0 4:0 2:0 1:0 0:0"},
          {"\\b", "\\b", "0:0 2:0 6:0 8:0", "8:0 6:0 2:0 0:0"}}},
        {"CR", QStringLiteral("ab\r\rcd"),
         {{"^", "^", "0:0 3:0 4:0", "4:0 3:0 0:0"},
          {"$", "$", "2:0 3:0 6:0", "6:0 3:0 2:0"},
          {"^$", "^$", "3:0", "3:0"},
          {"x*", "x*", "0:0 1:0 2:0 3:0 4:0 5:0 6:0", "6:0 5:0 4:0 3:0 2:0 1:0 0:0"}}},
        // A final break ends the last line: no line follows it.
        {"final break", QStringLiteral("ab\n"),
         {{"^", "^", "0:0", "0:0"}, {"$", "$", "2:0", "2:0"}, {"^$", "^$", "", ""}}},
        {"empty lines at both ends", QStringLiteral("\nab\n\n"),
         {{"^$", "^$", "0:0 4:0", "4:0 0:0"}, {"^", "^", "0:0 1:0 4:0", "4:0 1:0 0:0"}}},
        {"look-ahead", QStringLiteral("ba\nab"), {{"(?=a)", "(?=a)", "1:0 3:0", "3:0 1:0"}}},
        {"longer and empty", QStringLiteral("baa\n"), {{"a*", "a*", "0:0 1:2 2:1 3:0", "3:0 2:1 1:2 0:0"}}},
        {"one unit", QStringLiteral("a"), {{"^", "^", "0:0", "0:0"}, {"$", "$", "1:0", "1:0"}}},
        {"empty text", QString(), {{"^", "^", "", ""}, {"x*", "x*", "", ""}}},
    };
    // Every text and pattern pair becomes two rows, one walking forward and one walking backward.
    for (const Text &t : texts) {
        for (const Row &r : t.rows) {
            QTest::addRow("%s %s forward", t.name, r.name)
                << t.text << QString::fromUtf8(r.pattern) << true << QString::fromUtf8(r.forward);
            QTest::addRow("%s %s backward", t.name, r.name)
                << t.text << QString::fromUtf8(r.pattern) << false << QString::fromUtf8(r.backward);
        }
    }
}

void TestTextSearchRegex::emptyMatchesWalk()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, forward);
    QFETCH(QString, hits);
    Buffer b;
    fill(b, text);
    TextSearch s;
    QVERIFY(s.setup(pattern, SearchFlag::RegExp, SearchAlgorithm::RegExp));
    QStringList found;
    int from = forward ? 0 : -1;
    // The limit of 64 steps, well above the seven hits of the longest list, turns a walk that
    // stops advancing into a failure instead of a hang.
    for (int guard = 0; guard < 64; ++guard) {
        const int h = forward ? s.findForward(b, from, -1) : s.findBackward(b, from, 0);
        if (h < 0)
            break;
        found << QStringLiteral("%1:%2").arg(h).arg(s.m_matchLength);
        // Forward moves one past the hit so that an empty hit is not found again. Backward reuses
        // the hit because a backward hit must start before from.
        from = forward ? h + 1 : h;
    }
    QCOMPARE(found.join(QLatin1Char(' ')), hits);
}

// The painter draws nothing for an empty match and asks for longer ones only; replace-all skips an empty match
// right where the match before it ended.
void TestTextSearchRegex::emptyMatchesPassedOverOrNotAtFrom()
{
    // In "baaac\nx", a* matches empty at every position outside the run of a's and matches aaa at
    // 1.
    Buffer b;
    fill(b, QStringLiteral("baaac\nx"));
    TextSearch s;
    QVERIFY(s.setup(QStringLiteral("a*"), SearchFlag::RegExp, SearchAlgorithm::RegExp));
    // PassOver skips the empty match at 0 and returns aaa at 1.
    QCOMPARE(s.findForward(b, 0, -1, TextSearch::EmptyMatch::PassOver), 1);
    QCOMPARE(s.m_matchLength, 3);
    // From 4, only empty matches remain: at 4, 5, 6 and 7. PassOver refuses all of them.
    QCOMPARE(s.findForward(b, 4, -1, TextSearch::EmptyMatch::PassOver), -1);
    // NotAtFrom refuses only the empty match at 4 itself and accepts the one at the end of the
    // line, at 5.
    QCOMPARE(s.findForward(b, 4, -1, TextSearch::EmptyMatch::NotAtFrom), 5);
    QCOMPARE(s.m_matchLength, 0);
    // A non-empty match at from is still allowed under NotAtFrom.
    QCOMPARE(s.findForward(b, 1, -1, TextSearch::EmptyMatch::NotAtFrom), 1);
    QCOMPARE(s.m_matchLength, 3);
    QCOMPARE(s.findForward(b, 4, -1, TextSearch::EmptyMatch::Hit), 4);
    QCOMPARE(s.m_matchLength, 0);
    // Only at from itself: the next line's empty match is a hit.
    QVERIFY(s.setup(QStringLiteral("^"), SearchFlag::RegExp, SearchAlgorithm::RegExp));
    QCOMPARE(s.findForward(b, 0, -1, TextSearch::EmptyMatch::NotAtFrom), 6);
}

// Behind a look-ahead, (*ACCEPT) makes the library's JIT give an empty match where the search forbade one; such a
// match is no hit there, and the search goes on as the interpreter does.
void TestTextSearchRegex::emptyMatchesTheLibraryShouldRefuse_data()
{
    // The empty column holds a TextSearch::EmptyMatch value as an int and is converted back in the
    // test.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("empty"); // TextSearch::EmptyMatch
    QTest::addColumn<int>("hit");
    QTest::addColumn<int>("length");

    const int hit = int(TextSearch::EmptyMatch::Hit);
    const int notAtFrom = int(TextSearch::EmptyMatch::NotAtFrom);
    const int passOver = int(TextSearch::EmptyMatch::PassOver);
    const QString accept = QStringLiteral("(?=a)(?:x|(*ACCEPT))y");
    QTest::newRow("allowed, at from") << "a" << accept << 0 << hit << 0 << 0;
    QTest::newRow("not at from") << "a" << accept << 0 << notAtFrom << -1 << 0;
    QTest::newRow("passed over") << "a" << accept << 0 << passOver << -1 << 0;
    // The refused empty match at 0 does not end the search; the one at the start of the next line,
    // at 2, is accepted.
    QTest::newRow("not at from, the next line's") << "a\na" << accept << 0 << notAtFrom << 2 << 0;
    QTest::newRow("a blank, not at from") << " " << "(?=\\W)(?:x|(*ACCEPT))\\*" << 0 << notAtFrom << -1 << 0;
    QTest::newRow("(*ACCEPT) first") << "ab" << "(?=a)(?:(*ACCEPT)|x)b" << 0 << notAtFrom << -1 << 0;
    QTest::newRow("inside the line") << "ab" << "(?=b)(a|(*ACCEPT))a." << 1 << notAtFrom << -1 << 0;
    // Refused at 0, the pattern matches empty again at 1 because the look-ahead also accepts b,
    // and NotAtFrom takes that match.
    QTest::newRow("empty one unit later") << "ab" << "(?=[ab])(?:(*ACCEPT))y" << 0 << notAtFrom << 1 << 0;
    QTest::newRow("no empty one later") << "ab" << "(?=[ab])(?:(*ACCEPT))y" << 0 << passOver << -1 << 0;
    // The empty matches are passed over, so the b alternative at 1 is the first hit, one unit
    // long.
    QTest::newRow("a longer one later") << "ab" << accept + "|b" << 0 << passOver << 1 << 1;
}

void TestTextSearchRegex::emptyMatchesTheLibraryShouldRefuse()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, from);
    QFETCH(int, empty);
    QFETCH(int, hit);
    QFETCH(int, length);
    HangWatchdog watchdog("a search for an empty match the library should refuse");
    Buffer b;
    fill(b, text);
    TextSearch s;
    QVERIFY(s.setup(pattern, SearchFlag::RegExp, SearchAlgorithm::RegExp));
    QCOMPARE(s.findForward(b, from, -1, TextSearch::EmptyMatch(empty)), hit);
    if (hit >= 0)
        QCOMPARE(s.m_matchLength, length);
}

// The pattern has three groups, so captures() holds four pairs: the whole match first, then each
// group.
void TestTextSearchRegex::captures()
{
    Buffer b;
    fill(b, QStringLiteral("xx key=value yy"));
    TextSearch s;
    QVERIFY(s.setup(QStringLiteral("(\\w+)=(\\w+)|(z)"), SearchFlag::RegExp, 0));
    QCOMPARE(s.findForward(b, 0, -1), 3);
    const TextSearch::Captures &c = s.captures();
    QCOMPARE(int(c.size()), 4);
    // Each pair gives a start and an end position: key=value runs from 3 to 12.
    QCOMPARE(c[0], std::make_pair(int64_t(3), int64_t(12)));
    QCOMPARE(c[1], std::make_pair(int64_t(3), int64_t(6)));
    QCOMPARE(c[2], std::make_pair(int64_t(7), int64_t(12)));
    // The third group took no part in the match, so its pair is -1, -1.
    QCOMPARE(c[3], std::make_pair(int64_t(-1), int64_t(-1)));
    QCOMPARE(expandReplacement(QStringLiteral("\\2:\\1\\3\\9\\t\\n\\r\\\\\\q\\"), c, b),
             QStringLiteral("value:key\t\n\r\\q\\"));
    // Positions survive a move of the gap.
    b.moveGap(5);
    QCOMPARE(expandReplacement(QStringLiteral("\\0"), c, b), QStringLiteral("key=value"));
}

// The gap splits the line that is searched; the search moves it and finds hits on both sides.
void TestTextSearchRegex::gapInsideLine()
{
    // The text is a single line of 2000 "wordN " items, with no break in it.
    Buffer b;
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    // Inserting the tail first and then the head at 0 leaves a gap inside the store, which the
    // next check confirms.
    b.basicInsertText(0, text.mid(5000));
    b.basicInsertText(0, text.left(5000));
    QVERIFY(b.store().gapLen() > 0);
    TextSearch s;
    QVERIFY(s.setup(QStringLiteral("\\bword(\\d+)"), SearchFlag::RegExp, 0));
    int count = 0;
    int last = -1;
    // Each hit must lie past the one before it. Moving the gap two units into the found word means
    // the next search starts on a line that the gap splits.
    for (int p = s.findForward(b, 0, -1); p >= 0; p = s.findForward(b, p + 1, -1)) {
        QVERIFY(p > last);
        last = p;
        ++count;
        b.moveGap(p + 2); // every next search starts inside a split line
    }
    QCOMPARE(count, 2000);
    // Moving the gap must never change the text.
    QCOMPARE(getText(b, 0, b.size()), text);
    count = 0;
    // Backward walking restarts from the hit itself and moves the gap just before it, clamped at
    // 0.
    for (int p = s.findBackward(b, -1, 0); p >= 0; p = s.findBackward(b, p, 0)) {
        ++count;
        b.moveGap(std::max(p - 3, 0));
    }
    QCOMPARE(count, 2000);
}

// Catastrophic backtracking on a 1 MB line ends as "too complex": no hit, no crash, no hang.
void TestTextSearchRegex::catastrophicPattern()
{
    Buffer b;
    // The ! after the run of a's keeps $ from matching there, so (a+)+ backtracks over the whole
    // 2^20-unit line.
    fill(b, QString(1 << 20, QLatin1Char('a')) + QStringLiteral("!\nsecond line"));
    TextSearch s;
    QVERIFY(s.setup(QStringLiteral("(a+)+$"), SearchFlag::RegExp, 0));
    QCOMPARE(s.findForward(b, 0, -1), -1);
    QVERIFY(s.tooComplex());
    QCOMPARE(s.findBackward(b, -1, 0), -1);
    QVERIFY(s.tooComplex());
    bool tooComplex = false;
    // The count passed after the pattern equals its length in units. markMatchedLines fails and
    // reports too complex through the out flag.
    QVERIFY(!b.markMatchedLines(u"(a+)+$", 6, &tooComplex));
    QVERIFY(tooComplex);
    QCOMPARE(b.lineFlags(0) & Marked, 0u);
    // A sane pattern afterwards clears the state.
    QVERIFY(s.setup(QStringLiteral("second"), SearchFlag::RegExp, 0));
    // The second line starts after 2^20 a's, the !, and the line break.
    QCOMPARE(s.findForward(b, 0, -1), (1 << 20) + 2);
    QVERIFY(!s.tooComplex());
}

// Many short lines, each within the limit of one match, add up to one search that gives up.
void TestTextSearchRegex::budgetPerSearch()
{
    Buffer b;
    // The text is 4350 lines of 21 x's, which never match, followed by "xxy\n", which does. No
    // single line exceeds the per-match limit, but together they exhaust one search's budget.
    fill(b, (QString(21, QLatin1Char('x')) + QLatin1Char('\n')).repeated(4350) + QStringLiteral("xxy\n"));
    TextSearch s;
    QVERIFY(s.setup(QStringLiteral("(x+x+)+[yz]"), SearchFlag::RegExp, 0));
    QCOMPARE(s.findForward(b, 0, -1), -1);
    QVERIFY(s.tooComplex());
    // The last line, "xxy\n", is 4 units long, so this search starts at it and walks back over the
    // x lines.
    QCOMPARE(s.findBackward(b, int(b.size()) - 4, 0), -1);
    QVERIFY(s.tooComplex());
    // The next search has a budget of its own.
    const int lastLine = int(b.size()) - 4;
    // A search that starts on the matching line gets a fresh budget and finds the hit at once.
    QCOMPARE(s.findForward(b, lastLine, -1), lastLine);
    QVERIFY(!s.tooComplex());

    // A replace-all spends one budget over all its searches.
    int last = -1;
    int lastHit = -1;
    bool tooComplex = false;
    // The replace-all makes no replacement and reports too complex, because one budget covers all
    // the searches it makes.
    QCOMPARE(b.replaceAll(u"(x+x+)+[yz]", 11, u"", 0, SearchFlag::RegExp, SearchAlgorithm::RegExp, 0, last, lastHit,
                          true, &tooComplex),
             0);
    QVERIFY(tooComplex);
    bool marked = true;
    // As with replaceAll, the pattern's length follows it, and the out flag reports too complex.
    QVERIFY(!b.markMatchedLines(u"(x+x+)+[yz]", 11, &marked));
    QVERIFY(marked);

    // The same lines with a sane expression: every search well within its budget.
    QVERIFY(s.setup(QStringLiteral("(x+)+y"), SearchFlag::RegExp, 0));
    QCOMPARE(s.findForward(b, 0, -1), lastLine);
    QVERIFY(!s.tooComplex());
}

// Deep but linear expressions on long lines still match.
void TestTextSearchRegex::deepButSane()
{
    Buffer b;
    QString line;
    for (int i = 0; i < 50000; ++i)
        line += QStringLiteral("ab");
    // The text is x, then 100000 units alternating a and b, then c.
    fill(b, QStringLiteral("x") + line + QStringLiteral("c"));
    TextSearch s;
    QVERIFY(s.setup(QStringLiteral("(a|b)*c"), SearchFlag::RegExp, 0));
    QCOMPARE(s.findForward(b, 0, -1), 1);
    // The match runs from 1 over the 100000 a and b units plus the c.
    QCOMPARE(s.m_matchLength, 100001);
    QVERIFY(!s.tooComplex());
}

QTEST_GUILESS_MAIN(TestTextSearchRegex)
#include "test_TextSearchRegex.moc"
