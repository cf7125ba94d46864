/*
 * Tests the buffer's replace-all. Results are checked against fixed cases, against sed and perl
 * run as child processes on the same lines, against a plain QString model for literal patterns,
 * and against a reference that makes one edit per hit from a copy of the original text. Besides
 * the text and the count, the tests check the range end and last hit the call writes back, line
 * flags, marks, undo and redo as a single step, failures that change nothing, linear time on one
 * long line and the too-complex report. They also cover markMatchedLines and findText.
 */
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include "Buffer.h"
#include "HangWatchdog.h"
#include "NestedLookBehinds.h"
#include "TestSeeds.h"
#include "TextSearch.h"
#include "ToolReplace.h"
#include "UndoMgr.h"

namespace {

// Clears and then loads the text, so the buffer holds exactly that text. The tests rely on this
// leaving no undo step: after one undo of a replace-all, canUndo must be false.
void fill(Buffer &b, const QString &text)
{
    b.clear();
    b.basicInsertText(0, text);
}

QString all(const Buffer &b)
{
    return getText(b, 0, b.size());
}

// Hands the QStrings to Buffer::replaceAll as UTF-16 units and lengths. The range end is in/out:
// it starts at -1 when no pointer is given and is copied back when one is. The last hit starts at
// -2 and is copied out only when lastHit is given.
int replaceAll(Buffer &b, const QString &pattern, const QString &replacement, unsigned flags, int algorithm,
               int from = 0, int *lastInOut = nullptr, bool global = true, int *lastHit = nullptr)
{
    int last = lastInOut ? *lastInOut : -1;
    int hit = -2;
    const int n = b.replaceAll(reinterpret_cast<const char16_t *>(pattern.utf16()), int(pattern.size()),
                               reinterpret_cast<const char16_t *>(replacement.utf16()), int(replacement.size()), flags,
                               algorithm, from, last, hit, global);
    if (lastInOut)
        *lastInOut = last;
    if (lastHit)
        *lastHit = hit;
    return n;
}

// Lowers only ASCII: 'A'..'Z' gain 32, so 'A' (65) becomes 'a' (97). Every other unit, non-ASCII
// letters included, comes back as it is.
char16_t lowerUnit(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// The plain model of replace-all on a QString, for literal patterns: every hit is found and judged in the text as
// it was, then all are replaced.
int modelReplace(QString &t, const QString &pat, const QString &rep, bool ic, bool ww, bool global, int from, int last)
{
    // The model works on literal patterns only: n units compared one for one.
    const int n = int(pat.size());
    // Positions outside the text read as 0, and 0 is ≤ 32, so the word test treats a text edge
    // like a blank.
    auto at = [&](int p) { return p >= 0 && p < t.size() ? t[p].unicode() : char16_t(0); };
    auto matchAt = [&](int s) {
        for (int i = 0; i < n; ++i) {
            const char16_t a = t[s + i].unicode(), c = pat[i].unicode();
            if (ic ? lowerUnit(a) != lowerUnit(c) : a != c)
                return false;
        }
        return true;
    };
    // A hit is a whole word when each side is the text edge, touches a unit ≤ 32, or changes
    // charClass across the boundary.
    auto wordOk = [&](int s) {
        const int e = s + n;
        const bool begin = s <= 0 || at(s - 1) <= 32 || charClass(at(s - 1)) != charClass(at(s));
        const bool end = e >= t.size() || at(e) <= 32 || charClass(at(e - 1)) != charClass(at(e));
        return begin && end;
    };
    QList<int> hits;
    int pos = from;
    for (;;) {
        int h = -1;
        // The first start at or after pos whose whole match ends at or before last is the hit.
        // Hits never overlap, because the next search begins at the hit's end.
        for (int s = pos; s + n <= last; ++s) {
            if (matchAt(s) && (!ww || wordOk(s))) {
                h = s;
                break;
            }
        }
        if (h < 0)
            break;
        hits.append(h);
        int next = h + n;
        // Without g, the search goes on after the break that ends the hit's line, counting CR LF
        // as one break and a lone CR as a break. The skip also stops at last.
        if (!global) {
            while (next < last) {
                const char16_t c = t[next++].unicode();
                if (c == u'\n')
                    break;
                if (c == u'\r') {
                    if (next < t.size() && t[next] == QLatin1Char('\n'))
                        ++next;
                    break;
                }
            }
        }
        pos = next;
    }
    // Replaced from the last hit back, so the positions of earlier hits, found in the unchanged
    // text, stay valid.
    for (qsizetype i = hits.size() - 1; i >= 0; --i)
        t.replace(hits[i], n, rep);
    return int(hits.size());
}

// Counts each LF and each CR not followed by LF, plus one for a last line without a break. For
// example "a\r\nb" gives 2, "ab\n" gives 1 and an empty string gives 0.
int modelLineCount(const QString &t)
{
    int lines = 0;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('\n') || (t[i] == QLatin1Char('\r') && (i + 1 == t.size() || t[i + 1] != QLatin1Char('\n'))))
            ++lines;
    }
    if (!t.isEmpty() && t.back() != QLatin1Char('\n') && t.back() != QLatin1Char('\r'))
        ++lines;
    return lines;
}

QString escaped(const QString &p)
{
    QString r;
    for (QChar ch : p) {
        if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
            r += ch;
        else if (ch.unicode() < 0x80)
            r += QLatin1Char('\\') + ch;
        else
            r += QStringLiteral("\\u%1").arg(unsigned(ch.unicode()), 4, 16, QLatin1Char('0'));
    }
    return r;
}

// Replace-all as one replacement edit per hit, in text order, the hits found and expanded in a copy of the text
// as it was: what the joined edits of dense hits must come to.
int perHitReplace(Buffer &b, const QString &pattern, const QString &rep, unsigned flags, int algorithm, int from,
                  int &last, int &lastHit, bool global)
{
    // The last hit is -1 when nothing is found or setup fails.
    lastHit = -1;
    // A negative or too large range end means the end of the text.
    if (last < 0 || last > b.size())
        last = int(b.size());
    TextSearch s;
    if (!s.setup(pattern, flags, algorithm))
        return 0;
    // Hits are searched in a separate copy, so each one is judged on the text as it was, and each
    // recorded position is a position in the original.
    Buffer original;
    fill(original, all(b));
    struct Hit
    {
        int pos;
        int length;
        QString text;
    };
    QList<Hit> hits;
    for (int hit = s.findForward(original, from, last); hit >= 0;) {
        // For expressions the replacement is expanded against the captures in the copy. Literal
        // replacements are used as they are.
        hits.append({hit, s.m_matchLength, s.isRegExp() ? expandReplacement(rep, s.captures(), original) : rep});
        int next = hit + s.m_matchLength;
        // With g an empty match right where this one ended is no hit; without it the next line is.
        TextSearch::EmptyMatch empty = TextSearch::EmptyMatch::NotAtFrom;
        if (!global) {
            // Without g, the next search starts at the start of the line after the one where this
            // hit ended. The search stops when that start is at or past last. An empty match there
            // is allowed, because it belongs to a new line.
            const int64_t lineEnd = original.lineStartPosition(original.positionToLine(next) + 1);
            if (lineEnd >= last)
                break;
            next = int(lineEnd);
            empty = TextSearch::EmptyMatch::Hit;
        }
        hit = s.findForward(original, next, last, empty);
    }
    // All edits go into one undo block, so a single undo takes back the whole replace-all.
    b.openUndoBlock();
    int shift = 0;
    for (const Hit &h : hits) {
        // Empty matches replaced by nothing count, but make no edit.
        if (h.length > 0 || !h.text.isEmpty())
            b.replaceText(h.pos + shift, h.length, h.text, b.positionToLine(h.pos + shift));
        // The last hit is reported at its position in the new text.
        lastHit = h.pos + shift;
        shift += int(h.text.size()) - h.length;
    }
    // The range end moves by the total shift, so it still points at the same original unit.
    last += shift;
    b.closeUndoBlock();
    return int(hits.size());
}

// What an edit leaves that the user can see besides the text: line states and marks.
QString stateOf(const Buffer &b)
{
    // Text, then one entry per line from 0 through lineCount() of its Modified and Saved bits as a
    // number, then each mark as " letter@position".
    QString s = all(b) + QLatin1Char('|');
    for (int i = 0; i <= b.lineCount(); ++i)
        s += QString::number(b.lineFlags(i) & (Modified | Saved));
    std::vector<Mark> marks;
    b.getMarks(marks);
    for (const Mark &m : marks)
        s += QStringLiteral(" %1@%2").arg(QLatin1Char(m.name)).arg(m.pos);
    return s;
}

} // namespace

class TestReplaceAll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cases_data();
    void cases();
    void sameAsSed_data();
    void sameAsSed();
    void sameAsTools_data();
    void sameAsTools();
    void fuzzAgainstTools();
    void emptyMatchesTheLibraryShouldRefuse_data();
    void emptyMatchesTheLibraryShouldRefuse();
    void nestedLookBehinds_data();
    void nestedLookBehinds();
    void modelAndUndo();
    void denseHitsAsPerHit();
    void oneRecordAtAnyDensity_data();
    void oneRecordAtAnyDensity();
    void largeReplacementInPieces();
    void rangeFollowsReplacements();
    void changeListEmptied();
    void typingAfterAReplaceAllIsAStepOfItsOwn_data();
    void typingAfterAReplaceAllIsAStepOfItsOwn();
    void marksAndFlags();
    void failedSetupChangesNothing();
    void longLineIsLinear();
    void tooComplex();
    void markMatchedLines_data();
    void markMatchedLines();
    void markMatchedLinesFailures();
    void findText();
};

// Each row gives text, pattern, replacement, flags, an algorithm number, g, the expected text and
// the expected count.
void TestReplaceAll::cases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("count");

    const unsigned re = SearchFlag::RegExp;
    // Each search resumes after the inserted text, so the 'a's that "aa" brings in are never
    // matched: 3 hits, 6 units.
    QTest::newRow("resumes after the inserted text") << "aaa" << "a" << "aa" << 0u << 3 << true << "aaaaaa" << 3;
    QTest::newRow("replacement holds the pattern") << "ab ab" << "ab" << "xab\nab" << 0u << 1 << true
                                                   << "xab\nab xab\nab" << 2;
    // Without g only the first hit of each line is replaced.
    QTest::newRow("first of each line") << "xaxa\nxaxa\nxaxa" << "a" << "b" << 0u << 3 << false << "xbxa\nxbxa\nxbxa" << 3;
    QTest::newRow("lone CR ends a line") << "aa\raa\raa" << "a" << "b" << 0u << 0 << false << "ba\rba\rba" << 3;
    QTest::newRow("CR LF ends a line") << "aa\r\naa\r\naa" << "a" << "b" << 0u << 2 << false << "ba\r\nba\r\nba" << 3;
    // The inserted break does not become a new line for the search. Without g, the search still
    // resumes at the second original line, which gives 2 hits.
    QTest::newRow("replacement with a break, non-global") << "aa\naa" << "a" << "b\n" << 0u << 3 << false
                                                           << "b\na\nb\na" << 2;
    QTest::newRow("groups swapped") << "xaby" << "(a)(b)" << "\\2\\1" << re << 6 << true << "xbay" << 1;
    // A group the pattern does not have expands to nothing.
    QTest::newRow("missing group") << "ab" << "(a)(b)" << "[\\3]" << re << 6 << true << "[]" << 1;
    QTest::newRow("tab") << "ab" << "(a)(b)" << "\\1\\t\\2" << re << 6 << true << "a\tb" << 1;
    QTest::newRow("references whatever the algorithm") << "ab ab" << "(a)(b)" << "\\2\\1" << re << 3 << true
                                                        << "ba ba" << 2;
    // With a literal search, backslashes in the replacement are kept as text.
    QTest::newRow("literal keeps backslashes") << "ab" << "a" << "\\t\\1" << 0u << 3 << true << "\\t\\1b" << 1;
    QTest::newRow("^ only at line starts") << "aaa\naaa" << "^a" << "b" << re << 6 << true << "baa\nbaa" << 2;
    // Every hit is judged against the text as it was before the replace-all, whatever the hits before it became.
    QTest::newRow("\\b sees the text as it was") << "aa aa" << "\\ba" << "-" << re << 6 << true << "-a -a" << 2;
    QTest::newRow("look-behind sees the text as it was") << "aaaa" << "(?<=a)a" << "b" << re << 6 << true << "abbb"
                                                          << 3;
    // Only the original line start is a hit, not the start made by the inserted break, so the
    // count is 1.
    QTest::newRow("^ after an inserted break") << "ab\n" << "^." << "\\n" << re << 6 << true << "\nb\n" << 1;
    QTest::newRow("whole word, literal") << "a.a." << "a." << "xx" << unsigned(SearchFlag::WholeWordOnly) << 3
                                         << true << "xxxx" << 2;
    QTest::newRow("literal across lines") << "a\nb a\nb" << "a\nb" << "X" << 0u << 3 << true << "X X" << 2;
    // x* matches empty before a, b and c and at the end, giving 4 hits and 4 inserted 'y's.
    QTest::newRow("empty matches are replaced") << "abc" << "x*" << "y" << re << 6 << true << "yaybycy" << 4;
    QTest::newRow("line-end alternative over empty lines") << "ab\n\ncd\n\nef" << "([^a])|$" << "<\\1>" << re << 6
                                                          << true << "a<b>\n<>\n<c><d>\n<>\n<e><f>" << 7;
    // Empty matches replaced by nothing change nothing, yet they are still counted.
    QTest::newRow("only empty matches, empty replacement") << "ab\n" << "x*" << "" << re << 6 << true << "ab\n" << 3;
    QTest::newRow("whole word expression") << "ab bc bcd" << "b\\w*" << "X" << (re | SearchFlag::WholeWordOnly) << 6
                                            << true << "ab X X" << 2;
    QTest::newRow("ignore case") << "Ab aB" << "ab" << "c" << unsigned(SearchFlag::IgnoreCase) << 5 << true << "c c"
                                 << 2;
    QTest::newRow("non-global expression") << "a1 a2\na3 a4" << "a(\\d)" << "<\\1>" << re << 6 << false
                                            << "<1> a2\n<3> a4" << 2;
}

// The count and text are checked, and the line count is checked against the model. After any hit,
// one undo must bring back the text and leave nothing more to undo.
void TestReplaceAll::cases()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(unsigned, flags);
    QFETCH(int, algorithm);
    QFETCH(bool, global);
    QFETCH(QString, result);
    QFETCH(int, count);
    Buffer b;
    fill(b, text);
    QCOMPARE(replaceAll(b, pattern, replacement, flags, algorithm, 0, nullptr, global), count);
    QCOMPARE(all(b), result);
    QCOMPARE(b.lineCount(), modelLineCount(result));
    if (count > 0) {
        b.undo();
        QCOMPARE(all(b), text);
        QVERIFY(!b.canUndo());
    }
}

// Expressions that mean the same to sed -E and to the engine, replaced with and without g, against what sed
// makes of the same lines; the CR LF and CR forms of a text give sed's result with those line ends.
void TestReplaceAll::sameAsSed_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("global");

    const QStringList patterns = {"$", "^", "^$", "x*", "a*", "\\b", "[0-9]*", "a|$", "(ab)*"};
    const QStringList texts = {"a\nb\nc\n", "baaac\nabc\n", "ab\n\ncd\n\n", "x1 22 x\nabab", "\n\n", "a", ""};
    for (const QString &pattern : patterns) {
        for (int t = 0; t < texts.size(); ++t) {
            for (const bool global : {true, false}) {
                QTest::addRow("%s text %d%s", qPrintable(pattern), t, global ? " g" : "")
                    << pattern << texts[t] << global;
            }
        }
    }
}

// Runs sed -E with s/pattern/[&]/ (and g when wanted) under LC_ALL=C. The buffer then gets the
// same text with \n, \r\n and \r line ends, and the replacement [\0]. The expected result is sed's
// output with its \n turned into each of those line ends.
void TestReplaceAll::sameAsSed()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, global);
    QProcess sed;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sed.setProcessEnvironment(env);
    sed.start(QStringLiteral("sed"), {QStringLiteral("-E"), QStringLiteral("s/%1/[&]/%2").arg(pattern, global ? "g" : "")});
    // Skipped where sed cannot be started.
    if (!sed.waitForStarted())
        QSKIP("sed cannot be run here");
    // The pattern and text lists hold only ASCII, so Latin-1 passes them through unchanged.
    sed.write(text.toLatin1());
    sed.closeWriteChannel();
    QVERIFY(sed.waitForFinished());
    QCOMPARE(sed.exitCode(), 0);
    const QString expected = QString::fromLatin1(sed.readAllStandardOutput());
    for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        Buffer b;
        QString input = text;
        fill(b, input.replace(QLatin1Char('\n'), lineEnd));
        replaceAll(b, pattern, QStringLiteral("[\\0]"), SearchFlag::RegExp, SearchAlgorithm::RegExp, 0, nullptr, global);
        QString want = expected;
        QCOMPARE(all(b), want.replace(QLatin1Char('\n'), lineEnd));
        b.undo();
        QCOMPARE(all(b), input);
    }
}

// Replace-all against what sed -E (or perl, for look-arounds and whole words) makes of the same lines: each match is
// found and judged in the line as it was, not in what the replacements before it made of it.
void TestReplaceAll::sameAsTools_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<bool>("global");
    QTest::addColumn<int>("count"); // -1: not checked

    const unsigned ic = SearchFlag::IgnoreCase;
    const unsigned ww = SearchFlag::WholeWordOnly;
    QTest::newRow("one-space dedent") << "        foo\n" << "^ " << "" << 0u << true << 1;
    QTest::newRow("dedent over lines") << "  x\n   y\nz\n" << "^ " << "" << 0u << true << 2;
    QTest::newRow("^# once") << "##x\n" << "^#" << "" << 0u << true << 1;
    QTest::newRow("^. erases one per line") << "Ab\nxyz\n" << "^." << "" << 0u << true << 2;
    QTest::newRow("^a keeps the rest") << "aab\naab" << "^a" << "" << 0u << true << 2;
    QTest::newRow("\\b\\w") << "aaa" << "\\b\\w" << "<\\0>" << 0u << true << 1;
    QTest::newRow("\\b. by a break") << "ax " << "\\b." << "\\n" << 0u << true << 2;
    QTest::newRow("^. by a break") << "ab\ncd\n" << "^." << "\\n" << 0u << true << 2;
    // Two edits wait for the searches to pass them; the first one made must not make the second look unseen.
    QTest::newRow("^ behind two waiting edits") << "a\nab\nabab\n" << "^\\w{1,2}" << "\\n" << 0u << true << 3;
    QTest::newRow("\\ba by punctuation") << "aa aa\n" << "\\ba" << "-" << 0u << true << 2;
    QTest::newRow("\\B. by spaces") << "abcd\n" << "\\B." << " " << 0u << true << 3;
    QTest::newRow("\\B hidden by context") << "abXa" << "A*b*\\B[^ ]" << "<\\0>" << ic << true << 2;
    QTest::newRow("\\b between words") << "ab cd\n" << "\\b" << "|" << 0u << true << 4;
    QTest::newRow("look-behind") << "aaaa" << "(?<=a)a" << "b" << 0u << true << 3;
    QTest::newRow("negative look-behind") << "bbb\n" << "(?<!a)b" << "a" << 0u << true << 3;
    QTest::newRow("look-behind over two") << "aaaaa\n" << "(?<=aa)a" << "" << 0u << true << 3;
    QTest::newRow("look-ahead") << "aab ab\n" << "a(?!b)" << "x" << 0u << true << 1;
    QTest::newRow("whole word, any unit") << "a.x.a \n" << "." << "-" << ww << true << 6;
    QTest::newRow("whole word, letters") << "ab ab-ab\n" << "ab" << "-" << ww << true << 3;
    QTest::newRow("whole word, ignore case") << "Ab.aB\n" << "ab" << "." << (ww | ic) << true << 2;
    QTest::newRow("groups") << "a1b2\n" << "([a-z])([0-9])" << "\\2\\1" << 0u << true << 2;
    QTest::newRow("without g, the first of each line") << "  x\n  y\n" << "^ " << "" << 0u << false << 2;
    QTest::newRow("without g, \\b") << "aaa aaa\n" << "\\ba" << "-" << 0u << false << 1;
}

void TestReplaceAll::sameAsTools()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(unsigned, flags);
    QFETCH(bool, global);
    QFETCH(int, count);
    // needsPerl picks perl instead of sed for this pattern and these flags. A null result means
    // the tool could not be run, and the row is skipped.
    const bool perl = ToolReplace::needsPerl(pattern, flags);
    const QString expected = ToolReplace::run(pattern, replacement, flags, global, text, perl);
    if (expected.isNull())
        QSKIP(perl ? "perl cannot be run here" : "sed cannot be run here");
    // The same with CR LF and with CR line ends, where the replacement brings no break of its own.
    QStringList lineEnds{QStringLiteral("\n")};
    if (!replacement.contains(QStringLiteral("\\n")))
        lineEnds << QStringLiteral("\r\n") << QStringLiteral("\r");
    for (const QString &lineEnd : lineEnds) {
        Buffer b;
        QString input = text;
        fill(b, input.replace(QLatin1Char('\n'), lineEnd));
        // The RegExp flag is always added, so every row runs as an expression.
        const int n = replaceAll(b, pattern, replacement, flags | SearchFlag::RegExp, SearchAlgorithm::RegExp, 0,
                                 nullptr, global);
        QString want = expected;
        if (lineEnd != QLatin1String("\n"))
            want.replace(QLatin1Char('\n'), lineEnd);
        QCOMPARE(all(b), want);
        if (count >= 0)
            QCOMPARE(n, count);
        // Undo is checked only when the text changed: it must restore the input and leave nothing
        // more to undo.
        if (n > 0 && all(b) != input) {
            b.undo();
            QCOMPARE(all(b), input);
            QVERIFY(!b.canUndo());
        }
    }
}

namespace {
// A small expression of the syntax that sed -E and PCRE share, or with look-arounds for perl alone. Fixed length
// for the whole-word filter, which judges only the first match at each start.
QString randomPattern(QRandomGenerator &rng, bool lookArounds, bool fixedLength)
{
    // The pieces come from fixed lists. Fixed length rules out quantifiers and alternations;
    // look-arounds come only when asked for.
    static const QStringList atoms = {"a", "b", "x", ".", "[ab]", "[^a ]", "\\w", "\\W", " ", "-", "\\.", "A"};
    static const QStringList quantifiers = {"*", "+", "?", "{1,2}"};
    static const QStringList behind = {"(?<=a)", "(?<!a)", "(?<=\\w)", "(?<=[ab])", "(?<! )", "(?<=a.)"};
    static const QStringList ahead = {"(?=a)", "(?!b)", "(?=\\W)", "(?! )"};
    // Unless the length must be fixed, one atom in three gets a random quantifier.
    auto atom = [&] {
        QString a = atoms[rng.bounded(int(atoms.size()))];
        if (!fixedLength && rng.bounded(3) == 0)
            a += quantifiers[rng.bounded(int(quantifiers.size()))];
        return a;
    };
    QString p;
    if (rng.bounded(4) == 0)
        p += QStringLiteral("^");
    if (rng.bounded(4) == 0)
        p += rng.bounded(2) ? QStringLiteral("\\b") : QStringLiteral("\\B");
    if (lookArounds && rng.bounded(2))
        p += behind[rng.bounded(int(behind.size()))];
    const int n = 1 + rng.bounded(3);
    for (int i = 0; i < n; ++i) {
        // One time in eight, an alternation of two of the first three atoms instead of a single
        // atom.
        if (!fixedLength && rng.bounded(8) == 0)
            p += QStringLiteral("(%1|%2)").arg(atoms[rng.bounded(3)], atoms[rng.bounded(3)]);
        else
            p += atom();
    }
    // Something that takes a unit, so that perl's rule for empty matches never comes in.
    if (lookArounds)
        p += atoms[rng.bounded(int(atoms.size()))];
    if (lookArounds && rng.bounded(3) == 0)
        p += ahead[rng.bounded(int(ahead.size()))];
    if (rng.bounded(4) == 0)
        p += rng.bounded(2) ? QStringLiteral("\\b") : QStringLiteral("\\B");
    if (rng.bounded(5) == 0)
        p += QStringLiteral("$");
    return p;
}
} // namespace

// Seeded random texts, expressions and replacements, with and without g, against sed -E and perl: where the two
// tools agree, so must replace-all (where they differ, in the longest match of an alternation or in perl's rule for
// empty matches, nothing is asserted); look-arounds and whole words against perl alone. TLN_FUZZ_CASES sets the
// number of cases, TLN_SEED the seed.
void TestReplaceAll::fuzzAgainstTools()
{
    // Both executables must be found; otherwise the whole test is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("sed")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty())
        QSKIP("sed or perl cannot be run here");
    // TLN_FUZZ_CASES overrides the default of 1,000 cases.
    const int cases = qEnvironmentVariableIsSet("TLN_FUZZ_CASES") ? qEnvironmentVariableIntValue("TLN_FUZZ_CASES")
                                                                    : 1000;
    const QStringList reps = {"", "-", "<\\0>", "\\n", "x", "ab", " ", "[\\1]"};
    const QString units = QStringLiteral("aab x-.A_");
    // Runs the whole comparison once for each seed that testSeeds gives.
    for (const quint32 seed : testSeeds({20241})) {
        QRandomGenerator rng(seed);
        QList<ToolReplace::Case> all;
        QList<int> bothTools; // indexes into all of the cases that sed takes too
        // Each case is 1 to 3 lines of up to 8 units from the set, each ending in \n.
        while (all.size() < cases) {
            ToolReplace::Case c;
            const int lines = 1 + rng.bounded(3);
            for (int l = 0; l < lines; ++l) {
                const int len = rng.bounded(9);
                for (int i = 0; i < len; ++i)
                    c.text += units[rng.bounded(int(units.size()))];
                c.text += QLatin1Char('\n');
            }
            // kind 0 adds look-arounds and kind 1 adds whole words, and both go to perl alone.
            // Kinds 2 to 5 go to both tools.
            const int kind = rng.bounded(6); // 0: look-arounds, 1: whole word, else both tools
            c.flags = rng.bounded(4) == 0 ? unsigned(SearchFlag::IgnoreCase) : 0u;
            if (kind == 1)
                c.flags |= SearchFlag::WholeWordOnly;
            c.pattern = randomPattern(rng, kind == 0, kind == 1);
            c.rep = reps[rng.bounded(int(reps.size()))];
            c.global = rng.bounded(4) != 0;
            // \1 needs a group.
            if (c.rep.contains(QStringLiteral("\\1")) && !c.pattern.contains(QLatin1Char('(')))
                c.pattern = QStringLiteral("(%1)").arg(c.pattern);
            TextSearch probe;
            // Patterns the engine will not set up are dropped and a new one is drawn, so exactly
            // cases accepted cases are built.
            if (!probe.setup(c.pattern, c.flags | SearchFlag::RegExp, SearchAlgorithm::RegExp))
                continue;
            if (kind > 1)
                bothTools.append(int(all.size()));
            all.append(c);
        }
        // Every case goes through perl, which is the reference that the buffer is compared
        // against.
        const QStringList viaPerl = ToolReplace::runMany(all, true);
        // The cases for both tools, also with every match marked: two tools that differ in where they match can
        // still agree on a text (an empty match on either side of a space that is replaced by a space).
        QList<ToolReplace::Case> sedCases;
        QList<ToolReplace::Case> marked;
        for (const int i : bothTools) {
            sedCases.append(all[i]);
            marked.append(all[i]);
            marked.back().rep = QStringLiteral("[\\0]");
        }
        const QStringList viaSed = ToolReplace::runMany(sedCases, false);
        const QStringList markedSed = ToolReplace::runMany(marked, false);
        const QStringList markedPerl = ToolReplace::runMany(marked, true);
        QVERIFY2(viaPerl.size() == all.size() && markedPerl.size() == marked.size(), "perl took not every case");
        QVERIFY2(viaSed.size() == sedCases.size() && markedSed.size() == marked.size(), "sed took not every case");
        // Perl-only cases are always compared. A case for both tools is compared only when sed and
        // perl agree on both the real and the marked replacement.
        QList<bool> compare(all.size(), true);
        for (int k = 0; k < bothTools.size(); ++k)
            compare[bothTools[k]] = viaSed[k] == viaPerl[bothTools[k]] && markedSed[k] == markedPerl[k];
        int compared = 0;
        for (int i = 0; i < all.size(); ++i) {
            if (!compare[i])
                continue;
            const ToolReplace::Case &c = all[i];
            Buffer b;
            fill(b, c.text);
            replaceAll(b, c.pattern, c.rep, c.flags | SearchFlag::RegExp, SearchAlgorithm::RegExp, 0, nullptr,
                       c.global);
            // Before the failing comparison, the case is logged with its text percent-encoded, so
            // that breaks and other units can be read.
            if (::all(b) != viaPerl[i])
                qWarning("seed %u case %d: pattern %s replacement %s flags %u global %d text %s", seed, i,
                         qPrintable(c.pattern), qPrintable(c.rep), c.flags, c.global,
                         qPrintable(c.text.toUtf8().toPercentEncoding(" ")));
            QCOMPARE(::all(b), viaPerl[i]);
            ++compared;
        }
        qDebug("seed %u: %d of %d cases compared", seed, compared, int(all.size()));
    }
}

// Behind a look-ahead, (*ACCEPT) makes the library's JIT give an empty match right where the match before ended,
// which the search forbade: replace-all must still end, and with what perl gives.
void TestReplaceAll::emptyMatchesTheLibraryShouldRefuse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("global");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("count");

    // The expected results are those of the perl run; each pattern can give an empty match where
    // the previous match ended.
    const QString accept = QStringLiteral("(?=a)(?:x|(*ACCEPT))y");
    const QString blank = QStringLiteral("(?=\\W)(?:x|(*ACCEPT))\\*");
    QTest::newRow("a") << "a\n" << accept << true << "Xa\n" << 1;
    QTest::newRow("a, without g") << "a\n" << accept << false << "Xa\n" << 1;
    QTest::newRow("lines") << "aa\nba\n" << accept << true << "XaXa\nbXa\n" << 3;
    QTest::newRow("lines, without g") << "aa\nba\n" << accept << false << "Xaa\nbXa\n" << 2;
    QTest::newRow("a blank") << " " << blank << true << "X " << 1;
    QTest::newRow("blanks and *") << " x *\n" << blank << true << "X xX X*\n" << 3;
    QTest::newRow("(*ACCEPT) first") << "ab ba\n" << "(?=a)(?:(*ACCEPT)|x)b" << true << "Xab bXa\n" << 2;
    QTest::newRow("an empty one unit later") << "ab ba\n" << "(?=[ab])(?:(*ACCEPT))y" << true << "XaXb XbXa\n" << 4;
    QTest::newRow("a longer one later") << "ab ab\n" << accept + "|b" << true << "XaX XaX\n" << 4;
}

void TestReplaceAll::emptyMatchesTheLibraryShouldRefuse()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, global);
    QFETCH(QString, result);
    QFETCH(int, count);
    HangWatchdog watchdog("a replace-all of empty matches the library should refuse");
    const QString perl = ToolReplace::run(pattern, QStringLiteral("X"), 0, global, text, true);
    // When perl runs, its output must equal the expected column. The buffer is then checked with
    // both LF and CR LF line ends.
    if (!perl.isNull())
        QCOMPARE(perl, result);
    for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        QString input = text;
        input.replace(QLatin1Char('\n'), lineEnd);
        QString want = result;
        want.replace(QLatin1Char('\n'), lineEnd);
        Buffer b;
        fill(b, input);
        QCOMPARE(replaceAll(b, pattern, QStringLiteral("X"), SearchFlag::RegExp, SearchAlgorithm::RegExp, 0, nullptr,
                            global),
                 count);
        QCOMPARE(all(b), want);
        b.undo();
        QCOMPARE(all(b), input);
        QVERIFY(!b.canUndo());
    }
}

// Each case is run twice: at the start of the line, and with NestedLookBehinds::FarInto blanks in
// front of it.
void TestReplaceAll::nestedLookBehinds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("blanks");
    for (int i = 0; i < NestedLookBehinds::cases().size(); ++i) {
        QTest::addRow("%s", NestedLookBehinds::cases()[i].name) << i << 0;
        QTest::addRow("%s, far into the line", NestedLookBehinds::cases()[i].name) << i << NestedLookBehinds::FarInto;
    }
}

// Replace-all from every position of the text to its end, against perl's hits: each hit is judged on the text as it
// was, as far back as its look-behinds reach, also where a hit before it has been replaced.
void TestReplaceAll::nestedLookBehinds()
{
    QFETCH(int, index);
    QFETCH(int, blanks);
    const NestedLookBehinds::Case &c = NestedLookBehinds::cases()[index];
    const QString text = QString::fromLatin1(c.text);
    const QString before(blanks, QLatin1Char(' '));
    // One entry for each start position from 0 to text.size(): a hit's start and length, with a
    // negative start meaning no hit from there on.
    const auto forward = NestedLookBehinds::hits(c.forward);
    QCOMPARE(forward.size(), text.size() + 1);
    for (int from = 0; from <= text.size(); ++from) {
        // Perl's hits from there on, each search going on where the hit before it ended.
        QString want = text.left(from);
        int count = 0;
        int done = from;
        // Perl's result is built by bracketing each hit and continuing from that hit's end, the
        // same way replace-all continues.
        for (int pos = from; forward[pos].first >= 0;) {
            const auto [hit, length] = forward[pos];
            want += text.mid(done, hit - done) + QLatin1Char('[') + text.mid(hit, length) + QLatin1Char(']');
            done = pos = hit + length;
            ++count;
        }
        want += text.mid(done);
        // From position 0, the result must also match the case's own bracketed text and count.
        if (from == 0) {
            QCOMPARE(want, QString::fromLatin1(c.bracketed));
            QCOMPARE(count, c.count);
        }
        Buffer b;
        // The blanks come before the text, and the search starts at blanks + from, so look-behinds
        // reach back over text that lies before the range.
        fill(b, before + text);
        const int n = replaceAll(b, QString::fromLatin1(c.pattern), QStringLiteral("[\\0]"),
                                 c.flags | SearchFlag::RegExp, SearchAlgorithm::RegExp, blanks + from);
        QVERIFY2(all(b) == before + want, qPrintable(QStringLiteral("from %1: %2").arg(from).arg(all(b).mid(blanks))));
        QVERIFY2(n == count, qPrintable(QStringLiteral("from %1: %2 replaced").arg(from).arg(n)));
    }
}

// Random texts and literal patterns (and the same as escaped expressions) against the model;
// one undo brings back the original byte for byte, redo the result.
void TestReplaceAll::modelAndUndo()
{
    // TLN_SEED, when set, replaces the default seed, so a logged failure can be replayed.
    quint32 seed = 7771;
    if (qEnvironmentVariableIsSet("TLN_SEED"))
        seed = qEnvironmentVariableIntValue("TLN_SEED");
    QRandomGenerator rng(seed);
    // 'a' appears twice, which doubles how often it is drawn. CR and LF make breaks, and two units
    // above ASCII test non-ASCII text.
    const char16_t alphabet[] = {u'a', u'a', u'b', u'A', u' ', u'\r', u'\n', 0x3042, 0x0161, u'x'};
    const int alphabetSize = int(sizeof(alphabet) / sizeof(alphabet[0]));
    for (int round = 0; round < 400; ++round) {
        QString text;
        const int len = rng.bounded(400);
        for (int i = 0; i < len; ++i)
            text += QChar(alphabet[rng.bounded(alphabetSize)]);
        QString pattern;
        const int n = 1 + rng.bounded(3);
        for (int i = 0; i < n; ++i)
            pattern += QChar(alphabet[rng.bounded(alphabetSize)]);
        QString rep;
        const int m = rng.bounded(5);
        for (int i = 0; i < m; ++i)
            rep += QChar(alphabet[rng.bounded(alphabetSize)]);
        const unsigned flags = rng.bounded(4u);
        const bool global = rng.bounded(3) != 0;
        int algorithm = rng.bounded(7);
        // The algorithm numbered 6 is given the escaped pattern with the RegExp flag. A pattern
        // containing a break falls back to the algorithm numbered 0.
        const bool breaks = pattern.contains(QLatin1Char('\r')) || pattern.contains(QLatin1Char('\n'));
        if (algorithm == 6 && breaks)
            algorithm = 0;
        const int from = len ? rng.bounded(len) : 0;
        // The range end is either -1, meaning to the end, or a position from from through len.
        const int last = rng.bounded(2) ? -1 : from + rng.bounded(len - from + 1);

        QString expected = text;
        const int expectedCount = modelReplace(expected, pattern, rep, flags & SearchFlag::IgnoreCase,
                                               flags & SearchFlag::WholeWordOnly, global, from, last < 0 ? len : last);
        Buffer b;
        fill(b, text);
        // A mark in the middle puts the mark code on the path of the edits; its position is not
        // checked here.
        b.setMark(len / 2, 'a');
        int lastIo = last;
        const int got = algorithm == 6 ? replaceAll(b, escaped(pattern), rep, flags | SearchFlag::RegExp, 6, from,
                                                    &lastIo, global)
                                       : replaceAll(b, pattern, rep, flags, algorithm, from, &lastIo, global);
        if (got != expectedCount || all(b) != expected)
            qWarning("seed %u round %d algorithm %d flags %u global %d from %d last %d", seed, round, algorithm, flags,
                     global, from, last);
        QCOMPARE(got, expectedCount);
        QCOMPARE(all(b), expected);
        QCOMPARE(b.lineCount(), modelLineCount(expected));
        // The range end moves by count × (replacement length − pattern length). For example, 3
        // hits of a 2-unit pattern replaced by 1 unit move it back by 3.
        if (last >= 0)
            QCOMPARE(lastIo, last + expectedCount * (int(rep.size()) - n));
        // With no hit there is no edit, and so nothing to undo.
        if (got == 0)
            continue;
        QVERIFY(b.isModified());
        b.undo();
        QCOMPARE(all(b), text);
        QCOMPARE(b.lineCount(), modelLineCount(text));
        QVERIFY(!b.canUndo());
        // Undo restores both the text and the unmodified state; redo must then give the replaced
        // text again.
        QVERIFY(!b.isModified());
        b.redo();
        QCOMPARE(all(b), expected);
    }
}

// Dense hits are replaced in joined edits; text, count, range, last hit, line states, marks,
// undo and redo come out as with one edit per hit. Seeded random texts full of hits.
void TestReplaceAll::denseHitsAsPerHit()
{
    quint32 seed = 4242;
    if (qEnvironmentVariableIsSet("TLN_SEED"))
        seed = qEnvironmentVariableIntValue("TLN_SEED");
    QRandomGenerator rng(seed);
    // Hits next to each other, a few units apart and, across the long filler, far apart.
    const QStringList pieces = {"a", "a", "b", "ab", " ", "x", "\n", "\n", "\r\n", "\r", "\n\n", "\u3042", "_",
                                "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"};
    struct Pattern { const char *pattern; unsigned flags; };
    const unsigned re = SearchFlag::RegExp;
    const unsigned ww = SearchFlag::WholeWordOnly;
    // Literal and expression patterns, some with whole words, look-behinds, anchors, empty matches
    // or groups. The group references in the replacements stay as text for literal patterns.
    const Pattern patterns[] = {{".", re}, {"a", 0}, {"a", ww}, {"[ab]", re}, {"\\w", re}, {"(?<=a)b", re}, {"\\bb", re},
                          {"a|$", re}, {"b*", re}, {"x?a", re}, {"(a)(b)?", re}, {"^.", re}, {".$", re},
                          {"a\\s", re}, {"ab", ww}, {"\\w+", re | ww}, {"[^a]", re}, {"a", SearchFlag::IgnoreCase},
                          {"^\\w{1,2}", re}, {"\\b\\w\\w?", re}, {"(?<=\\w)\\W?\\w", re}, {"(?<![ab]).", re}};
    const QStringList replacements = {"", "x", "xy", "A", "\n", "\\2\\1", "<\\0>", "a", "b", "\r\n"};
    for (int round = 0; round < 600; ++round) {
        QString text;
        const int pieceCount = rng.bounded(120);
        for (int i = 0; i < pieceCount; ++i)
            text += pieces[rng.bounded(int(pieces.size()))];
        const Pattern &p = patterns[rng.bounded(int(std::size(patterns)))];
        const QString pattern = QString::fromLatin1(p.pattern);
        const QString rep = replacements[rng.bounded(int(replacements.size()))];
        const bool global = rng.bounded(4) != 0;
        const int len = int(text.size());
        // from is nonzero in about one round in three, and the range is cut short in about one in
        // three.
        const int from = len && rng.bounded(3) == 0 ? rng.bounded(len) : 0;
        const int last = rng.bounded(3) == 0 ? from + rng.bounded(len - from + 1) : -1;

        Buffer ours;
        Buffer ref;
        // Mark positions are drawn up to len + 1 and clamped to each buffer's size, so a mark may
        // sit at the very end.
        int markAt[3];
        for (int &m : markAt)
            m = rng.bounded(len + 2);
        // Both buffers are built in exactly the same way. Their states are compared before the
        // replace-all, so any difference afterwards comes from the two replace-alls.
        for (Buffer *b : {&ours, &ref}) {
            fill(*b, text);
            // Some lines modified and saved, some only modified, marks here and there.
            if (len > 4) {
                // Typing, saving and typing again leaves some lines saved and some only modified.
                b->insertText(len / 4, QStringLiteral("q"));
                b->onSaved();
                b->insertText(len / 2, QStringLiteral("\n"));
            }
            for (int k = 0; k < 3; ++k)
                b->setMark(std::min<int>(markAt[k], int(b->size())), char('a' + k));
        }
        const QString before = stateOf(ours);
        QCOMPARE(stateOf(ref), before);
        // The undo position is noted, to tell afterwards whether the replace-all added a step.
        const int step = ours.undoMgr()->current();

        int lastOurs = last;
        int lastRef = last;
        int hitOurs = -2;
        int hitRef = -2;
        // The buffer's own replace-all, which may join dense hits into larger edits, runs against
        // perHitReplace, which makes one edit per hit.
        const int got = ours.replaceAll(reinterpret_cast<const char16_t *>(pattern.utf16()), int(pattern.size()),
                                        reinterpret_cast<const char16_t *>(rep.utf16()), int(rep.size()), p.flags,
                                        SearchAlgorithm::Tessolin, from, lastOurs, hitOurs, global);
        const int expected = perHitReplace(ref, pattern, rep, p.flags, SearchAlgorithm::Tessolin, from, lastRef,
                                           hitRef, global);
        const QString after = stateOf(ref);
        if (got != expected || stateOf(ours) != after || lastOurs != lastRef || hitOurs != hitRef)
            qWarning("seed %u round %d pattern %s replacement %s global %d from %d last %d before %s", seed, round,
                     p.pattern, qPrintable(rep.toUtf8().toPercentEncoding()), global, from, last,
                     qPrintable(before.toUtf8().toPercentEncoding(" |@")));
        QCOMPARE(got, expected);
        QCOMPARE(stateOf(ours), after);
        QCOMPARE(lastOurs, lastRef);
        QCOMPARE(hitOurs, hitRef);
        QCOMPARE(ours.isModified(), ref.isModified());
        // Empty matches replaced by nothing count, but make no step to undo.
        QCOMPARE(ours.undoMgr()->current() == step, ref.undoMgr()->current() == step);
        if (ours.undoMgr()->current() == step)
            continue;
        ours.undo();
        ref.undo();
        QCOMPARE(stateOf(ours), stateOf(ref));
        QCOMPARE(all(ours), all(ref));
        ours.redo();
        ref.redo();
        QCOMPARE(stateOf(ours), after);
    }
}

// Every character of a text of many lines: one edit, so one undo record pair, whatever the count.
// Whatever the distance between the hits, replace-all makes one undo record: lines without a hit stay as they
// were, and one undo takes back everything.
void TestReplaceAll::oneRecordAtAnyDensity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("regExp");
    QTest::addColumn<QString>("expected");

    // lines: 2,000 lines, with an empty line after every seventh. spaced: "o" then 40 to 48
    // dashes, then CR LF. csv: five fields per CR LF line.
    QString lines;
    QString spaced;
    QString csv;
    for (int i = 0; i < 2000; ++i) {
        lines += QStringLiteral("line %1 of the text\n").arg(i) + (i % 7 == 0 ? QStringLiteral("\n") : QString());
        spaced += QStringLiteral("o%1\r\n").arg(QString(40 + i % 9, QLatin1Char('-')));
        csv += QStringLiteral("%1,ab,,3.5,x\r\n").arg(i);
    }
    // Every unit except LF turned into 'x', which is what "." replaced by "x" must give.
    QString dotted = lines;
    for (QChar &c : dotted) {
        if (c != QLatin1Char('\n'))
            c = QLatin1Char('x');
    }
    const QString words = QStringLiteral("The good book of the old town\nis not on the floor\n\nfor you or me\n").repeated(300);
    const QString o = QStringLiteral("o");
    const QString z = QStringLiteral("Z");
    const QString comma = QStringLiteral(",");
    QTest::newRow("every unit") << lines << QStringLiteral(".") << QStringLiteral("x") << true << dotted;
    QTest::newRow("far apart") << spaced << o << z << false << QString(spaced).replace(o, z);
    QTest::newRow("words") << words << o << z << false << QString(words).replace(o, z);
    QTest::newRow("comma-separated") << csv << comma << QStringLiteral(";") << false
                                     << QString(csv).replace(comma, QStringLiteral(";"));
    QTest::newRow("removed") << csv << comma << QString() << false << QString(csv).remove(comma);
    QTest::newRow("longer") << words << QStringLiteral("(o+)") << QStringLiteral("<\\1>") << true
                            << QString(words).replace(QRegularExpression(QStringLiteral("(o+)")), QStringLiteral("<\\1>"));
}

void TestReplaceAll::oneRecordAtAnyDensity()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(bool, regExp);
    QFETCH(QString, expected);
    Buffer b;
    fill(b, text);
    // Records are counted before the call, so exactly one new record can be checked.
    const int records = b.undoMgr()->recordCount();
    QVERIFY(replaceAll(b, pattern, replacement, regExp ? SearchFlag::RegExp : 0u,
                       regExp ? SearchAlgorithm::RegExp : SearchAlgorithm::Tessolin) > 0);
    QCOMPARE(all(b), expected);
    QCOMPARE(b.undoMgr()->recordCount() - records, 1);
    QCOMPARE(b.lineCount(), modelLineCount(text));
    // Only the lines with a hit are marked.
    const QRegularExpression hit(regExp ? pattern : QRegularExpression::escape(pattern));
    const QStringList before = text.split(QLatin1Char('\n'));
    for (int line = 0; line < b.lineCount(); ++line)
        QCOMPARE(bool(b.lineFlags(line) & Modified), hit.match(before[line]).hasMatch());
    b.undo();
    QCOMPARE(all(b), text);
    QVERIFY(!b.canUndo());
    for (int line = 0; line < b.lineCount(); ++line)
        QCOMPARE(b.lineFlags(line) & Modified, 0u);
    b.redo();
    QCOMPARE(all(b), expected);
}

// A replacement whose new text is too large to be held at once is made in pieces (a run of hits as large as a
// piece among them), and still comes out, with its range, marks and last hit, as one, undone and redone in one step.
void TestReplaceAll::largeReplacementInPieces()
{
    // 200,000 "ab\n" lines, a run of 1,100,000 'b's, the lines again, then "tail b". With the
    // range ending at "tail", the 'b' in the tail is never replaced.
    const int lines = 200000;
    const int run = 1100000;
    const QString many = QStringLiteral("ab\n").repeated(lines);
    const QString text = many + QString(run, QLatin1Char('b')) + QStringLiteral("\n") + many + QStringLiteral("tail b");
    const QString newMany = QStringLiteral("axyz\n").repeated(lines);
    const QString expected =
        newMany + QStringLiteral("xyz").repeated(run) + QStringLiteral("\n") + newMany + QStringLiteral("tail b");
    Buffer b;
    fill(b, text);
    const int tail = int(text.indexOf(QLatin1String("tail")));
    // 'a' sits on the 'a' just before the range end and 'b' on a hit. 'c' sits at the range end,
    // and 'd' on the break of the last "ab\n" of the first block.
    QVERIFY(b.setMark(tail - 3, 'a'));
    QVERIFY(b.setMark(tail - 2, 'b'));
    QVERIFY(b.setMark(tail, 'c'));
    QVERIFY(b.setMark(many.size() - 1, 'd'));
    int last = tail;
    int lastHit = -2;
    QCOMPARE(replaceAll(b, QStringLiteral("b"), QStringLiteral("xyz"), 0, SearchAlgorithm::Tessolin, 0, &last, true,
                        &lastHit),
             2 * lines + run);
    QCOMPARE(all(b), expected);
    const int newTail = int(expected.indexOf(QLatin1String("tail")));
    QCOMPARE(last, newTail);
    // The last hit is the "xyz" just before the final break, 4 units before the new tail.
    QCOMPARE(lastHit, newTail - 4);
    QCOMPARE(b.markPosition('a'), newTail - 5);
    // The mark inside a hit is dropped; the others move by the growth in front of them.
    QCOMPARE(b.markPosition('b'), -1);
    QCOMPARE(b.markPosition('c'), newTail);
    QCOMPARE(b.markPosition('d'), newMany.size() - 1);
    // Line lines is the long run of 'b's, which changed. The last line, "tail b", lay past the
    // range and stays unmodified.
    QVERIFY(b.lineFlags(lines) & Modified);
    QCOMPARE(b.lineFlags(b.lineCount() - 1) & Modified, 0u);
    b.undo();
    QCOMPARE(all(b), text);
    QVERIFY(!b.canUndo());
    QVERIFY(!b.isModified());
    QCOMPARE(b.lineFlags(lines) & Modified, 0u);
    b.redo();
    QCOMPARE(all(b), expected);
    QVERIFY(!b.canRedo());
}

void TestReplaceAll::rangeFollowsReplacements()
{
    Buffer b;
    const QString text = QStringLiteral("a a a|a a");
    fill(b, text);
    // The range end starts on '|' (5). Each of the three hits before it grows by one unit, so it
    // becomes 8, still on '|'. The third "bb" starts at 6.
    int last = int(text.indexOf(QLatin1Char('|')));
    int lastHit = -2;
    QCOMPARE(replaceAll(b, QStringLiteral("a"), QStringLiteral("bb"), 0, 3, 0, &last, true, &lastHit), 3);
    QCOMPARE(all(b), QStringLiteral("bb bb bb|a a"));
    QCOMPARE(b.charAt(last), u'|');
    QCOMPARE(lastHit, 6);
    // An expression hit that runs past the range is left alone.
    fill(b, QStringLiteral("abc abcdef"));
    last = 6;
    // "abcdef" would run past 6, so only one hit is replaced, and the range end moves back by 3 −
    // 1 = 2, to 4.
    QCOMPARE(replaceAll(b, QStringLiteral("abc\\w*"), QStringLiteral("X"), SearchFlag::RegExp, 6, 0, &last), 1);
    QCOMPARE(all(b), QStringLiteral("X abcdef"));
    QCOMPARE(last, 4);
}

void TestReplaceAll::changeListEmptied()
{
    Buffer b;
    fill(b, QStringLiteral("one two"));
    // Two typed edits leave entries in the change list. After the replace-all the list is empty
    // and prevEditedPos reports -1.
    b.insertText(3, QStringLiteral("!"));
    b.insertText(0, QStringLiteral("?"));
    QVERIFY(!b.changeList().empty());
    QCOMPARE(replaceAll(b, QStringLiteral("o"), QStringLiteral("0"), 0, 3), 2);
    QVERIFY(b.changeList().empty());
    QCOMPARE(b.prevEditedPos(), -1);
}

// Marks outside the hits move with the text, marks inside them go; lines with a replacement
// become Modified, others stay clean; undo takes text and states back.
void TestReplaceAll::marksAndFlags()
{
    Buffer b;
    const QString text = QStringLiteral("one two\nthree two\nfour\nfive two\n");
    fill(b, text);
    b.setLineFlag(2, InBlockComment);
    // 'a' is at 0, before a hit. 'b' is at the start of "four". 'c' is inside the second "two", so
    // it is dropped. 'd' is at the blank after "five", just before a hit.
    QVERIFY(b.setMark(0, 'a'));
    QVERIFY(b.setMark(text.indexOf(QStringLiteral("four")), 'b'));
    QVERIFY(b.setMark(text.indexOf(QStringLiteral("two\nfour")) + 1, 'c'));
    QVERIFY(b.setMark(text.indexOf(QStringLiteral("five")) + 4, 'd'));
    QCOMPARE(replaceAll(b, QStringLiteral("two"), QStringLiteral("2"), 0, 3), 3);
    const QString result = all(b);
    QCOMPARE(result, QStringLiteral("one 2\nthree 2\nfour\nfive 2\n"));
    QCOMPARE(b.markPosition('a'), 0);
    QCOMPARE(b.markPosition('b'), result.indexOf(QStringLiteral("four")));
    QCOMPARE(b.markPosition('c'), -1);
    QCOMPARE(b.markPosition('d'), result.indexOf(QStringLiteral("five")) + 4);
    for (int line : {0, 1, 3})
        QVERIFY(b.lineFlags(line) & Modified);
    QCOMPARE(b.lineFlags(2), uint32_t(InBlockComment));
    QVERIFY(b.isModified());
    b.undo();
    QCOMPARE(all(b), text);
    QVERIFY(!b.isModified());
    QCOMPARE(b.lineFlags(2), uint32_t(InBlockComment));
    for (int line : {0, 1, 3})
        QCOMPARE(b.lineFlags(line) & (Modified | Saved), 0u);
}

void TestReplaceAll::failedSetupChangesNothing()
{
    Buffer b;
    fill(b, QStringLiteral("a(b"));
    int lastHit = 0;
    // "a(" is not a valid expression. The call returns 0, sets the last hit to -1, and leaves
    // neither an edit nor an undo step.
    QCOMPARE(replaceAll(b, QStringLiteral("a("), QStringLiteral("x"), SearchFlag::RegExp, 6, 0, nullptr, true, &lastHit),
             0);
    QCOMPARE(lastHit, -1);
    QCOMPARE(all(b), QStringLiteral("a(b"));
    QVERIFY(!b.canUndo());
    QVERIFY(!b.isModified());
    // An empty pattern also replaces nothing.
    QCOMPARE(replaceAll(b, QString(), QStringLiteral("x"), 0, 3), 0);
}

// Many hits on one long line: each search goes on from the last replacement, so this stays
// linear (a rescan from the line start each time would not finish).
void TestReplaceAll::longLineIsLinear()
{
    Buffer b;
    QString text;
    // A single line of 100,000 "ab cd " groups, so that every hit falls on the same line.
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("ab cd ");
    fill(b, text);
    QCOMPARE(replaceAll(b, QStringLiteral("\\bab\\b"), QStringLiteral("xyz"), SearchFlag::RegExp, 6), 100000);
    QString expected = text;
    expected.replace(QStringLiteral("ab"), QStringLiteral("xyz"));
    QCOMPARE(all(b), expected);
    // A second replace-all on the same line. Two undos, one per replace-all, bring back the
    // original text.
    QCOMPARE(replaceAll(b, QStringLiteral("cd"), QStringLiteral("c"), 0, 3), 100000);
    b.undo();
    b.undo();
    QCOMPARE(all(b), text);
}

void TestReplaceAll::tooComplex()
{
    Buffer b;
    // 100,000 'a's followed by "!". The pattern (a+)+$ cannot match there, and the engine gives up
    // on it.
    fill(b, QString(100000, QLatin1Char('a')) + QStringLiteral("!"));
    const QString pattern = QStringLiteral("(a+)+$");
    int last = -1;
    int lastHit = 0;
    bool complex = false;
    const QString rep = QStringLiteral("x");
    // The call returns 0, sets the too-complex flag through the last argument, and leaves the
    // buffer at its full 100,001 units.
    QCOMPARE(b.replaceAll(reinterpret_cast<const char16_t *>(pattern.utf16()), int(pattern.size()),
                          reinterpret_cast<const char16_t *>(rep.utf16()), 1, SearchFlag::RegExp, 6, 0, last, lastHit,
                          true, &complex),
             0);
    QVERIFY(complex);
    QCOMPARE(b.size(), int64_t(100001));
}

// The replace-all is one step and the text typed where its last replacement ended another, whether the hits were
// joined into one edit or made one by one.
void TestReplaceAll::typingAfterAReplaceAllIsAStepOfItsOwn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("replaced");
    QTest::newRow("joined hits, removed") << "xAyA" << "A" << "" << "xy";
    QTest::newRow("joined hits, replaced") << "xAyA" << "A" << "B" << "xByB";
    QTest::newRow("hits far apart") << "xA" + QString(40, QLatin1Char('-')) + "A" << "A" << "BC"
                                    << "xBC" + QString(40, QLatin1Char('-')) + "BC";
    QTest::newRow("empty matches") << "ab\ncd" << "$" << ";" << "ab;\ncd;";
}

void TestReplaceAll::typingAfterAReplaceAllIsAStepOfItsOwn()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, replaced);
    Buffer b;
    fill(b, text);
    int lastHit = -1;
    QVERIFY(replaceAll(b, pattern, replacement, SearchFlag::RegExp, SearchAlgorithm::RegExp, 0, nullptr, true,
                       &lastHit) > 0);
    QCOMPARE(all(b), replaced);
    // Where the view puts the cursor: at the last replacement, after its text.
    const int at = lastHit + int(replacement.size());
    // The first undo takes back only the typed 'z'; the second takes back the whole replace-all.
    QVERIFY(b.insertText(at, QStringLiteral("z")));
    b.undo();
    QCOMPARE(all(b), replaced);
    b.undo();
    QCOMPARE(all(b), text);
    QVERIFY(!b.canUndo());
}

void TestReplaceAll::markMatchedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("marked"); // one digit per line

    // One digit per line. Only the lines that the pattern matches end up marked.
    QTest::newRow("empty lines") << "a\n\nb\n\n" << "^$" << "0101";
    QTest::newRow("empty lines CR LF") << "a\r\n\r\nb" << "^$" << "010";
    // A lone CR ends a line: in "a", "b" and "ab" only the last two end in 'b'.
    QTest::newRow("lone CR") << "a\rb\rab" << "b$" << "011";
    QTest::newRow("empty match anywhere") << "a\nb" << "x*" << "11";
    QTest::newRow("some lines") << "foo\nbar\nfoobar" << "foo" << "101";
    QTest::newRow("no break at the end") << "x\ny" << "y" << "01";
}

void TestReplaceAll::markMatchedLines()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, marked);
    Buffer b;
    fill(b, text);
    b.setLineFlag(0, Marked);
    QVERIFY(b.markMatchedLines(reinterpret_cast<const char16_t *>(pattern.utf16()), int(pattern.size())));
    QCOMPARE(b.lineCount(), int(marked.size()));
    QString got;
    for (int i = 0; i < b.lineCount(); ++i)
        got += (b.lineFlags(i) & Marked) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, marked);
    // The entry past the last line is never marked.
    QCOMPARE(b.lineFlags(b.lineCount()) & Marked, 0u);
}

void TestReplaceAll::markMatchedLinesFailures()
{
    Buffer b;
    fill(b, QStringLiteral("a\nb\n"));
    QVERIFY(b.markMatchedLines(u"a", 1));
    QVERIFY(b.lineFlags(0) & Marked);
    // Setting up an invalid expression fails, and the marks set by the earlier call are cleared.
    QVERIFY(!b.markMatchedLines(u"a(", 2));
    QCOMPARE(b.lineFlags(0) & Marked, 0u);
    QCOMPARE(b.lineFlags(1) & Marked, 0u);
}

void TestReplaceAll::findText()
{
    Buffer b;
    fill(b, QStringLiteral("alpha beta alpha"));
    TextSearch s;
    // With a start of 1, the first "alpha" is passed over and the second is found at 11. The
    // TextSearch set up by that call then finds the first one at 0 searching backward from 11.
    QCOMPARE(b.findText(s, u"alpha", 5, 1, 0, -1, 3), 11);
    QCOMPARE(s.findBackward(b, 11, 0), 0);
    QCOMPARE(b.findText(s, u"al(", 3, 0, SearchFlag::RegExp, -1, 6), -1);
    // The first word starting with 'b' is "beta" at 6, and its match length of 4 is left in the
    // TextSearch.
    QCOMPARE(b.findText(s, u"b\\w+", 4, 0, SearchFlag::RegExp, -1, 3), 6);
    QCOMPARE(s.m_matchLength, 4);
}

QTEST_GUILESS_MAIN(TestReplaceAll)
#include "test_ReplaceAll.moc"
