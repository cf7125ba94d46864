// Search and replace on a real view: forward and backward with and without wrap-around, the word at the cursor,
// replace-all in the document and in a selection, the selected hit, the expression substitute, and the errors of
// expressions.
#include <QSignalSpy>
#include <QtTest>

#include "SearchFlag.h"
#include "UndoMgr.h"
#include "ViewTestUtil.h"

using namespace viewtest;

namespace {
struct SearchFixture : Fixture
{
    explicit SearchFixture(const QString &text, int at = 0)
        : Fixture(text)
    {
        // Positions in these tests count a lone "\n" as one unit, which is the text the fixtures
        // are built from.
        doc->setNewLineCode(LF);
        view->textCursor()->setPosition(at);
    }
    // The anchor stays at from and the cursor ends at to, so the cursor position after this call
    // is always to.
    void select(int from, int to)
    {
        view->textCursor()->setPosition(from);
        view->textCursor()->setPosition(to, true);
    }
    int selBegin() const { return view->textCursor()->selectionBegin(); }
    int selEnd() const { return view->textCursor()->selectionEnd(); }
    // Settings go through the host's global settings, so a flag set here holds for every later
    // search on the view until it is set again.
    void setFlag(int flag, bool on) { host.globalSettings()->setFlag(flag, on); }
};
} // namespace

class TestEditViewSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forwardFromNextSkipsTheHitAtTheCursor();
    void forwardWrapsOnlyWhenAsked();
    void forwardWrapStopsAtTheStart();
    void backwardFindsThePreviousHit();
    void backwardWrapsFromTheEnd();
    void algorithmComesFromTheWindowUnlessRegExp();
    void noSelectOnlyMovesTheCursor();
    void emptyHitsPlaceTheCursorAndGoOn_data();
    void emptyHitsPlaceTheCursorAndGoOn();
    void emptyHitAtTheTextsEnd();
    void curWordOccurringOnceStillReportsIt();
    void curWordEscapedForExpressions();
    void curWordDropsMultiLineSelection();
    void replaceAllIsOneUndoStep();
    void replaceAllInSelectionKeepsTheSelection();
    void replaceAllWithWrappingComesBackWrapped();
    void replaceAllExpressionWithBackReferences();
    void replaceMatchedOnlyOnTheHit();
    void replaceMatchedExpandsGroups();
    void replaceMatchedAtAnEmptyHit();
    void substituteFirstHitPerLine();
    void nestedLookBehindFromInsideTheLine();
    void substituteGlobalAndReported();
    void invalidExpressionIsReported();
    void tooComplexExpressionIsReported();
    void forwardCmdReports();
};

// Cursor at 3 sits on the second "ab". With the fourth argument false the hit at the cursor counts
// (3..5); with it true that hit is skipped and 6..8 is found, leaving the cursor at the
// selection's end, 8.
void TestEditViewSearch::forwardFromNextSkipsTheHitAtTheCursor()
{
    SearchFixture f(QStringLiteral("ab ab ab"), 3);
    QVERIFY(f.view->findForward(QStringLiteral("ab"), 0, false, false, false));
    QCOMPARE(f.selBegin(), 3);
    QCOMPARE(f.selEnd(), 5);
    QVERIFY(f.view->findForward(QStringLiteral("ab"), 0, false, true, false));
    QCOMPARE(f.selBegin(), 6);
    QCOMPARE(f.view->cursorPosition(), 8);
}

// The only "key" is at 0, behind the cursor at 5. Without wrap-around the search fails and leaves
// the cursor and the empty selection as they were; with it the search comes round to 0..3.
void TestEditViewSearch::forwardWrapsOnlyWhenAsked()
{
    SearchFixture f(QStringLiteral("key one two"), 5);
    QVERIFY(!f.view->findForward(QStringLiteral("key"), 0, false, false, false));
    QCOMPARE(f.view->cursorPosition(), 5);
    QVERIFY(!f.view->hasSelection());
    QVERIFY(f.view->findForward(QStringLiteral("key"), 0, true, false, false));
    QCOMPARE(f.selBegin(), 0);
    QCOMPARE(f.selEnd(), 3);
}

void TestEditViewSearch::forwardWrapStopsAtTheStart()
{
    // The wrap-around takes hits that end at most one unit after the start: "abc" ends at 3.
    SearchFixture f(QStringLiteral("abcd"), 1);
    // Cursor at 1: the hit 0..3 ends two units after it, so the wrap-around passes it over and the
    // search fails.
    QVERIFY(!f.view->findForward(QStringLiteral("abc"), 0, true, false, false));
    f.view->textCursor()->setPosition(2);
    // Cursor at 2: the same hit now ends exactly one unit after the start (3), so it is taken.
    QVERIFY(f.view->findForward(QStringLiteral("abc"), 0, true, false, false));
    QCOMPARE(f.selBegin(), 0);
}

void TestEditViewSearch::backwardFindsThePreviousHit()
{
    // Backward from the selection 6..8 the previous hit is 3..5; from 0..2 there is none before
    // it, and without wrap-around the selection stays where it was.
    SearchFixture f(QStringLiteral("ab ab ab"));
    f.select(6, 8);
    QVERIFY(f.view->findBackward(QStringLiteral("ab"), 0, false, false));
    QCOMPARE(f.selBegin(), 3);
    QCOMPARE(f.selEnd(), 5);
    f.select(0, 2);
    QVERIFY(!f.view->findBackward(QStringLiteral("ab"), 0, false, false));
    QCOMPARE(f.selBegin(), 0);
}

void TestEditViewSearch::backwardWrapsFromTheEnd()
{
    // Cursor at 1, inside the first "ab": the hit 0..2 starts before the cursor, so a backward
    // search takes it without wrapping.
    SearchFixture f(QStringLiteral("ab ab ab"), 1);
    QVERIFY(f.view->findBackward(QStringLiteral("ab"), 0, true, false));
    QCOMPARE(f.selBegin(), 0);
    f.select(0, 2);
    // From the first hit a backward wrap-around comes round to the last one, at 6.
    QVERIFY(f.view->findBackward(QStringLiteral("ab"), 0, true, false));
    QCOMPARE(f.selBegin(), 6);
}

void TestEditViewSearch::algorithmComesFromTheWindowUnlessRegExp()
{
    // "aa" backward from 17 over a at 15, 16, 17: Shift-And takes the last hit that ends before 17.
    const QString text = QString(15, QLatin1Char('x')) + QStringLiteral("aaa");
    SearchFixture f(text, 17);
    f.host.algorithm = SearchAlgorithm::ShiftAnd;
    // The hits "aa" at 15..17 and 16..18 overlap, so the two algorithms disagree here: Shift-And
    // lands on 15 and Tessolin on 16.
    QVERIFY(f.view->findBackward(QStringLiteral("aa"), 0, false, true));
    QCOMPARE(f.view->cursorPosition(), 15);
    f.view->textCursor()->setPosition(17);
    f.host.algorithm = SearchAlgorithm::Tessolin;
    QVERIFY(f.view->findBackward(QStringLiteral("aa"), 0, false, true));
    QCOMPARE(f.view->cursorPosition(), 16);
    // With RegExp on the text is an expression whatever the flags say.
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    // Once RegExp is set, the view reports the expression algorithm whatever algorithm the host
    // holds.
    QCOMPARE(f.view->searchAlgorithm(), int(SearchAlgorithm::RegExp));
    f.view->textCursor()->setPosition(0);
    // "x+a" is greedy over the fifteen x's and takes one a, so the hit is 0..16.
    QVERIFY(f.view->findForward(QStringLiteral("x+a"), 0, false, false, false));
    QCOMPARE(f.selBegin(), 0);
    QCOMPARE(f.selEnd(), 16);
}

void TestEditViewSearch::noSelectOnlyMovesTheCursor()
{
    SearchFixture f(QStringLiteral("one two"), 0);
    // With the last argument true, the cursor goes to the start of "two" (4) and nothing is
    // selected.
    QVERIFY(f.view->findForward(QStringLiteral("two"), 0, false, false, true));
    QCOMPARE(f.view->cursorPosition(), 4);
    QVERIFY(!f.view->hasSelection());
}

// F3 and n with an expression that matches empty text: each hit puts the cursor on it with nothing selected, and
// the next search in the same direction goes on from the unit after it (over a CR LF pair as one).
void TestEditViewSearch::emptyHitsPlaceTheCursorAndGoOn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("forward");
    QTest::addColumn<QList<int>>("backward");
    // Positions: a0 \n1 \n2 b3 \n4 \n5 c6, so the empty lines are at 2 and 5. Forward from 0 gives
    // 2, 5 and then wraps to 2; backward from 0 wraps to 5, then goes to 2 and wraps to 5 again.
    QTest::newRow("empty lines, LF") << "a\n\nb\n\nc" << "^$" << QList<int>{2, 5, 2} << QList<int>{5, 2, 5};
    // With CR LF the empty lines start at 3 and 8 (a0 \r1 \n2 \r3 \n4 b5 \r6 \n7 \r8 \n9 c10); the
    // search steps over each pair as one unit.
    QTest::newRow("empty lines, CR LF") << "a\r\n\r\nb\r\n\r\nc" << "^$" << QList<int>{3, 8, 3} << QList<int>{8, 3, 8};
    QTest::newRow("empty lines, CR") << "a\r\rb\r\rc" << "^$" << QList<int>{2, 5, 2} << QList<int>{5, 2, 5};
    // "$" matches before the CR LF at 2 and at the text's end, 6.
    QTest::newRow("line ends, CR LF") << "ab\r\ncd" << "$" << QList<int>{2, 6, 2} << QList<int>{6, 2, 6};
    // Forward skips the "^" at the starting cursor 0, so 3 comes first, then the wrap-around gives
    // 0, then 3 again.
    QTest::newRow("line starts") << "ab\ncd" << "^" << QList<int>{3, 0, 3} << QList<int>{3, 0, 3};
}

void TestEditViewSearch::emptyHitsPlaceTheCursorAndGoOn()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, forward);
    QFETCH(QList<int>, backward);
    SearchFixture f(text, 0);
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    for (int at : forward) {
        // Both wrap-around and skipping the hit at the cursor are on, so each call moves past the
        // empty hit the last call left the cursor on.
        QVERIFY(f.view->findForward(pattern, 0, true, true, false));
        QCOMPARE(f.view->cursorPosition(), at);
        QVERIFY(!f.view->hasSelection());
    }
    // Backward rows start from position 0 as well, so their first hit always comes from wrapping
    // round.
    f.view->textCursor()->setPosition(0);
    for (int at : backward) {
        QVERIFY(f.view->findBackward(pattern, 0, true, false));
        QCOMPARE(f.view->cursorPosition(), at);
        QVERIFY(!f.view->hasSelection());
    }
}

// At the very end: the find box's search from there finds the end of the line, and a backward search wrapping
// round from the end finds it too.
void TestEditViewSearch::emptyHitAtTheTextsEnd()
{
    SearchFixture f(QStringLiteral("ab\ncd"), 5);
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    // The cursor at 5 is already on the end of "cd"; without skipping, that empty hit at the
    // cursor is found.
    QVERIFY(f.view->findForward(QStringLiteral("$"), 0, false, false, false));
    QCOMPARE(f.view->cursorPosition(), 5);
    // Skipping the hit at 5 leaves nothing further, and without wrap-around the search fails.
    QVERIFY(!f.view->findForward(QStringLiteral("$"), 0, false, true, false));
    f.view->textCursor()->setPosition(1);
    // From 1 there is no "$" before the cursor; the first one is at 2.
    QVERIFY(!f.view->findBackward(QStringLiteral("$"), 0, false, false));
    QVERIFY(f.view->findBackward(QStringLiteral("$"), 0, true, false));
    QCOMPARE(f.view->cursorPosition(), 5);
}

void TestEditViewSearch::curWordOccurringOnceStillReportsIt()
{
    // Cursor at 7 is inside "beta", which occurs once: the search fails yet textSearched still
    // carries the word.
    SearchFixture f(QStringLiteral("alpha beta alpha gamma"), 7);
    QSignalSpy spy(f.view, &EditView::textSearched);
    QVERIFY(!f.view->searchCurWord());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("beta"));
    // A word that occurs again is found after the cursor, without wrapping.
    f.view->textCursor()->setPosition(2);
    // From 2 the word is "alpha", and its next occurrence starts at 11.
    QVERIFY(f.view->searchCurWord());
    QCOMPARE(f.selBegin(), 11);
    QCOMPARE(spy.size(), 2);
}

void TestEditViewSearch::curWordEscapedForExpressions()
{
    SearchFixture f(QStringLiteral("a.b axb a.b"));
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    QSignalSpy spy(f.view, &EditView::textSearched);
    // A one-line selection is taken as the word; with RegExp on, its period is escaped before the
    // search.
    f.select(0, 3);
    QVERIFY(f.view->searchCurWord());
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a\\.b"));
    // The literal period: "axb" is passed over.
    QCOMPARE(f.selBegin(), 8);
}

void TestEditViewSearch::curWordDropsMultiLineSelection()
{
    SearchFixture f(QStringLiteral("one\ntwo one\n"));
    // The selection 1..6 crosses the line break at 3, and the cursor ends at 6, inside "two" (t4
    // w5 o6). "two" occurs once, so the search returns false.
    f.select(1, 6);
    // The selection goes, and the word at the cursor (in "two") is taken.
    QSignalSpy spy(f.view, &EditView::textSearched);
    QVERIFY(!f.view->searchCurWord());
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("two"));
}

void TestEditViewSearch::replaceAllIsOneUndoStep()
{
    const QString text = QStringLiteral("a-a-a\nb a\n");
    SearchFixture f(text, 2);
    QSignalSpy modified(f.view, &EditView::modifiedChanged);
    // The text holds four "a"s and the return value is their count. modifiedChanged fires once for
    // the whole run.
    QCOMPARE(f.view->replaceAll(QStringLiteral("a"), QStringLiteral("aa"), 0, false), 4);
    QCOMPARE(f.view->allText(), QStringLiteral("aa-aa-aa\nb aa\n"));
    QCOMPARE(modified.size(), 1);
    // The cursor goes to the last replacement.
    QCOMPARE(f.view->cursorPosition(), 11);
    f.doc->undo();
    QCOMPARE(f.view->allText(), text);
    // A single undo restores the text and leaves nothing more to undo, so all four replacements
    // are one step.
    QVERIFY(!f.doc->canUndo());
}

void TestEditViewSearch::replaceAllInSelectionKeepsTheSelection()
{
    QString text;
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("x%1 x\n").arg(i);
    SearchFixture f(text);
    const int from = f.view->lineStartPosition(3);
    const int to = f.view->lineStartPosition(5);
    f.select(from, to);
    QCOMPARE(f.view->replaceAll(QStringLiteral("x"), QStringLiteral("yyy"), 0, true), 4);
    for (int line = 0; line < 10; ++line) {
        const bool inside = line == 3 || line == 4;
        QCOMPARE(f.view->lineText(line).startsWith(QLatin1String("yyy")), inside);
    }
    // The selection covers the two longer lines.
    QCOMPARE(f.selBegin(), from);
    QCOMPARE(f.selEnd(), f.view->lineStartPosition(5));
    QCOMPARE(f.view->selectedText(), QStringLiteral("yyy3 yyy\nyyy4 yyy\n"));
}

void TestEditViewSearch::replaceAllWithWrappingComesBackWrapped()
{
    SearchFixture f(QString(300, QLatin1Char('w')) + QStringLiteral("\nend\n"));
    f.view->viewLineMgr()->setLineBreak(true);
    f.view->viewLineMgr()->ensureLaidOut(0);
    const int wrapped = f.view->viewLineCount();
    QVERIFY(wrapped > 3);
    QCOMPARE(f.view->replaceAll(QStringLiteral("end"), QStringLiteral("END"), 0, false), 1);
    QVERIFY(f.view->viewLineMgr()->lineBreak());
    f.view->viewLineMgr()->ensureLaidOut(0);
    // The same count after the replacement shows the wrapped layout came back.
    QCOMPARE(f.view->viewLineCount(), wrapped);
}

void TestEditViewSearch::replaceAllExpressionWithBackReferences()
{
    SearchFixture f(QStringLiteral("ab ab\n"));
    // The flags argument alone makes this an expression; the global RegExp flag is never set. \2\1
    // swaps the groups, \3 names no group and gives nothing, \t gives a tab.
    QCOMPARE(f.view->replaceAll(QStringLiteral("(a)(b)"), QStringLiteral("\\2\\1\\3\\t"), SearchFlag::RegExp, false),
             2);
    QCOMPARE(f.view->allText(), QStringLiteral("ba\t ba\t\n"));
}

void TestEditViewSearch::replaceMatchedOnlyOnTheHit()
{
    SearchFixture f(QStringLiteral("cat cat"));
    QVERIFY(f.view->findForward(QStringLiteral("cat"), 0, false, false, false));
    // The user moved the selection off the hit.
    f.select(1, 4);
    f.view->replaceMatched(QStringLiteral("dog"));
    QCOMPARE(f.view->allText(), QStringLiteral("cat cat"));
    // "cat" at 4..7 is a hit of the last pattern, though not the one found, and it is replaced.
    f.select(4, 7);
    f.view->replaceMatched(QStringLiteral("dog"));
    QCOMPARE(f.view->allText(), QStringLiteral("cat dog"));
}

void TestEditViewSearch::replaceMatchedExpandsGroups()
{
    SearchFixture f(QStringLiteral("key=value\n"));
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    QVERIFY(f.view->findForward(QStringLiteral("(\\w+)=(\\w+)"), 0, false, false, false));
    f.view->replaceMatched(QStringLiteral("\\2:\\1"));
    QCOMPARE(f.view->allText(), QStringLiteral("value:key\n"));
}

// Replace-and-find on an empty hit: the hit leaves nothing selected, and the text goes in at the cursor.
void TestEditViewSearch::replaceMatchedAtAnEmptyHit()
{
    SearchFixture f(QStringLiteral("ab\ncd\n"));
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    QVERIFY(f.view->findForward(QStringLiteral("^"), 0, false, true, false));
    QCOMPARE(f.view->cursorPosition(), 3);
    f.view->replaceMatched(QStringLiteral("> "));
    QCOMPARE(f.view->allText(), QStringLiteral("ab\n> cd\n"));
    // Not on a hit, or on one that is longer than nothing: no change.
    f.view->textCursor()->setPosition(1);
    f.view->replaceMatched(QStringLiteral("> "));
    // "b" at 1 matches before the empty alternative, so the hit is one unit long and the cursor
    // stays at 1.
    QVERIFY(f.view->findForward(QStringLiteral("b|^"), 0, false, false, true));
    QCOMPARE(f.view->cursorPosition(), 1);
    f.view->replaceMatched(QStringLiteral("> "));
    QCOMPARE(f.view->allText(), QStringLiteral("ab\n> cd\n"));
}

// Every search and replacement that starts inside the line sees as much of it as nested look-behinds reach: find
// from the e, find backward, replace-all in a selection, the selected hit replaced, :s over the line.
void TestEditViewSearch::nestedLookBehindFromInsideTheLine()
{
    // "g" matches only when "def" stands before it and "abc" before that, so a search that starts
    // at 4 must still see back to 0; "e" is the plain alternative.
    const QString pattern = QStringLiteral("(?<=(?<=abc)def)g|e");
    SearchFixture f(QStringLiteral("abcdefg\n"), 4);
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    // Starting on "e" at 4 with skipping on, the e is passed over and "g" at 6..7 is found.
    QVERIFY(f.view->findForward(pattern, SearchFlag::RegExp, false, true, false));
    QCOMPARE(f.selBegin(), 6);
    QCOMPARE(f.selEnd(), 7);
    f.view->replaceMatched(QStringLiteral("X"));
    QCOMPARE(f.view->allText(), QStringLiteral("abcdefX\n"));
    f.doc->undo();
    f.select(7, 7);
    // Backward from 7 the nearest hit is the g at 6, not the e at 4.
    QVERIFY(f.view->findBackward(pattern, SearchFlag::RegExp, false, false));
    QCOMPARE(f.selBegin(), 6);
    f.select(4, 7);
    // Both the e and the g are replaced, even though replacing the e breaks the "def" the g's
    // look-behind needs. The g's hit therefore rests on the text as it was before the run.
    QCOMPARE(f.view->replaceAll(pattern, QStringLiteral("X"), SearchFlag::RegExp, true), 2);
    QCOMPARE(f.view->allText(), QStringLiteral("abcdXfX\n"));
    f.doc->undo();
    f.view->substitute(0, 0, pattern, QStringLiteral("X"), QStringLiteral("g"));
    QCOMPARE(f.view->allText(), QStringLiteral("abcdXfX\n"));
}

void TestEditViewSearch::substituteFirstHitPerLine()
{
    SearchFixture f(QStringLiteral("aa\naa\naa\naa\naa\n"));
    f.view->substitute(1, 3, QStringLiteral("a"), QStringLiteral("b"), QString());
    QCOMPARE(f.view->allText(), QStringLiteral("aa\nba\nba\nba\naa\n"));
    QCOMPARE(f.view->cursorPosition(), 9);
}

void TestEditViewSearch::substituteGlobalAndReported()
{
    SearchFixture f(QStringLiteral("aa\naa\n"));
    QSignalSpy messages(f.view, &EditView::showMessage);
    // Case-sensitive whatever the settings say.
    f.setFlag(GlobalSettings::Flag::IgnoreCase, true);
    f.view->substitute(0, 1, QStringLiteral("A|a"), QStringLiteral("c"), QStringLiteral("g"));
    QCOMPARE(f.view->allText(), QStringLiteral("cc\ncc\n"));
    // Two lines with two hits each give 4.
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("4 replaced."));
    // "(c" lacks its closing parenthesis; the error goes out through showMessage, not as a
    // replacement count.
    f.view->substitute(0, 1, QStringLiteral("(c"), QStringLiteral("d"), QStringLiteral("g"));
    QVERIFY(messages.last().at(0).toString().startsWith(QLatin1String("Invalid regular expression")));
}

void TestEditViewSearch::invalidExpressionIsReported()
{
    SearchFixture f(QStringLiteral("(ab ab"), 2);
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    // The failed expression leaves its message in searchError, and notFoundMessage hands back that
    // message instead of the usual not-found text.
    QVERIFY(!f.view->findForward(QStringLiteral("(ab"), 0, true, false, false));
    QVERIFY(f.view->searchError().contains(QLatin1String("missing closing parenthesis")));
    QCOMPARE(f.view->notFoundMessage(QStringLiteral("(ab")), f.view->searchError());
    QCOMPARE(f.view->cursorPosition(), 2);
    // Replace-all with the same bad expression changes nothing, returns 0 and keeps the error.
    QCOMPARE(f.view->replaceAll(QStringLiteral("(ab"), QStringLiteral("x"), 0, false), 0);
    QVERIFY(!f.view->searchError().isEmpty());
    // A search that simply finds nothing has no error.
    QVERIFY(!f.view->findForward(QStringLiteral("zz"), 0, true, false, false));
    // Each search resets searchError, so a plain miss leaves it empty.
    QVERIFY(f.view->searchError().isEmpty());
    QCOMPARE(f.view->notFoundMessage(QStringLiteral("zz")), QStringLiteral("'zz' was not found."));
}

void TestEditViewSearch::tooComplexExpressionIsReported()
{
    SearchFixture f(QString(40, QLatin1Char('a')) + QStringLiteral("b\n"));
    f.setFlag(GlobalSettings::Flag::RegExp, true);
    // Nested "+" over forty a's followed by "b" makes the match backtrack without bound; the
    // search fails with a "too complex" error instead.
    QVERIFY(!f.view->findForward(QStringLiteral("(a+)+$"), 0, true, false, false));
    QVERIFY(f.view->searchError().contains(QLatin1String("too complex")));
    // Replace-all reports the same error and returns 0.
    QCOMPARE(f.view->replaceAll(QStringLiteral("(a+)+$"), QStringLiteral("x"), 0, false), 0);
    QVERIFY(f.view->searchError().contains(QLatin1String("too complex")));
}

void TestEditViewSearch::forwardCmdReports()
{
    SearchFixture f(QStringLiteral("one two one"));
    QSignalSpy messages(f.view, &EditView::showMessage);
    QSignalSpy searched(f.view, &EditView::textSearched);
    // From the cursor at 0 the hit at the cursor is skipped and "one" at 8 is found.
    QVERIFY(f.view->findForwardCmd(QStringLiteral("one"), false));
    QCOMPARE(f.selBegin(), 8);
    const QRegularExpression timing(QStringLiteral("^\\(\\d+ msec\\)\\.$"));
    // A successful command search reports only its time, as "(N msec).".
    QVERIFY(timing.match(messages.last().at(0).toString()).hasMatch());
    QCOMPARE(searched.last().at(0).toString(), QStringLiteral("one"));
    QVERIFY(!f.view->findForwardCmd(QStringLiteral("three"), false));
    // A forward miss gives the not-found text followed by the time in parentheses.
    QVERIFY(messages.last().at(0).toString().startsWith(QLatin1String("'three' was not found (")));
    QVERIFY(f.view->findBackwardCmd(QStringLiteral("two"), false));
    QCOMPARE(f.selBegin(), 4);
    QVERIFY(!f.view->findBackwardCmd(QStringLiteral("three"), false));
    // A backward miss gives the not-found text without any time.
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("'three' was not found."));
}

QTEST_MAIN(TestEditViewSearch)
#include "test_EditViewSearch.moc"
