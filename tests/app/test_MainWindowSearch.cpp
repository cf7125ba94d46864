// The find box and the search commands of the window: incremental search while typing, Enter, Esc, the history,
// the guard, F3 and Shift+F3, the word at the cursor, the options and the algorithm, and the searches of a split
// tab's second pane.
#include "AppTestUtil.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "FindLineEdit.h"
#include "GlobalSettings.h"
#include "IncrementalSearch.h"
#include "TextCursor.h"
#include "TextSearch.h"

using AppTest::Fixture;

namespace {
// Looks up one of the window's actions by its object name through the form; every test below
// reaches menu and toolbar commands this way instead of through menus or shortcuts.
QAction *act(MainWindow &w, const char *name)
{
    return w.form().action(QString::fromLatin1(name));
}

// Focus changes arrive as events, so QTRY_VERIFY spins the event loop until the find box really
// holds the focus; the incremental search and the Esc restore depend on the box having taken it.
void focusFindBox(MainWindow &w)
{
    w.findLineEdit()->setFocus();
    QTRY_VERIFY(w.findLineEdit()->hasFocus());
}

// Same wait as focusFindBox for a view; tests focus the view first so that commands such as
// action_Search and F3 act on that pane.
void focusView(QWidget *view)
{
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
}

// Lets a search that runs between events come to its end.
void finishSearch(MainWindow &w)
{
    // Capped at 100000 event-loop turns so a scan that never ends fails the test instead of
    // hanging it; the QVERIFY after the loop reports that case.
    for (int i = 0; i < 100000 && w.incrementalSearch()->isRunning(); ++i)
        QCoreApplication::processEvents();
    QVERIFY(!w.incrementalSearch()->isRunning());
}

// Reads the saved find history straight from the fixture's settings store under "findStringList";
// an empty list means nothing was committed, which tells typing apart from a confirmed search.
QStringList findHistory(Fixture &f)
{
    return f.store().value(QStringLiteral("findStringList")).toStringList();
}

// Start of the current selection in the view's own cursor; with no selection the tests compare
// cursorPosition instead.
int selBegin(EditView *v)
{
    return v->textCursor()->selectionBegin();
}

int selEnd(EditView *v)
{
    return v->textCursor()->selectionEnd();
}
} // namespace

// Each slot builds its own Fixture and window, so no state but the settings directory passes from
// one test to the next; a value written to the store before make() is what the new window loads.
class TestMainWindowSearch : public QObject
{
    Q_OBJECT

private slots:
    // Points the whole process at the temporary directory once, before any test runs, so settings
    // written by one window can be read back by the next make() in the same test.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void commandsAreEnabled();
    void findBoxStandsBeforeFindForward();
    void typingGrowsTheHitInPlace();
    void escRestoresViewAndPosition();
    void enterAfterTypingOnlyFocusesTheView();
    void enterWithUntouchedTextFindsTheNext();
    void historyKeeps64NewestFirst();
    void refillingTheBoxNeverSearches();
    void ctrlFTakesOneLineSelectionOnly();
    void findForwardAndBackwardKeys();
    void emptyMatchesPlaceTheCursor();
    void secondPaneIsSearched();
    void escAfterTheRememberedTabClosed();
    void invalidExpressionShowsCompileError();
    void tooComplexExpressionIsReported();
    void messageDescribesTheBoxAfterTheLastKey_data();
    void messageDescribesTheBoxAfterTheLastKey();
    void missScansOncePerPattern();
    void keyTypedDuringScanIsNotLost();
    void searchCurWordSetsTheOption();
    void clearMatchedBackground();
    void redoReplace();
    void optionsFollowTheActions();
    void algorithmIsOneOfFiveAndKept();

private:
    // Lives as long as the test object, so the settings path handed to setUpProcess stays valid
    // for every slot.
    QTemporaryDir m_settings;
};

// On a fresh window with no file open, each of the 17 search commands must already be enabled;
// QVERIFY2 puts the failing action's name in the message.
void TestMainWindowSearch::commandsAreEnabled()
{
    Fixture f;
    MainWindow &w = f.make();
    for (const char *name :
         {"action_Search", "action_FindForward", "action_FindBackward", "action_SearchCurWord",
          "action_SearchCurWholeWordOnly", "action_ClearMatchedBG", "action_Replace", "action_RedoReplace",
          "action_IgnoreCase", "action_WholeWordOnly", "action_RegExp", "action_LoopSearch", "action_StdSearch",
          "action_QuickSearch", "action_ShiftAnd", "action_Tessolin", "action_BNDM"})
        QVERIFY2(act(w, name)->isEnabled(), name);
}

void TestMainWindowSearch::findBoxStandsBeforeFindForward()
{
    Fixture f;
    MainWindow &w = f.make();
    QToolBar *bar = w.form().toolBar(QStringLiteral("searchToolBar"));
    const QList<QAction *> actions = bar->actions();
    // The index must be above zero before forward - 1 is used: that both proves FindForward is on
    // the search toolbar and keeps the lookup of the slot before it in range.
    const qsizetype forward = actions.indexOf(act(w, "action_FindForward"));
    QVERIFY(forward > 0);
    QCOMPARE(bar->widgetForAction(actions.at(forward - 1)), w.findCombo());
    // Fixed width, no completer and InsertAtTop together mean new entries go to the top of the
    // list and typing is never completed from the history.
    QCOMPARE(w.findCombo()->width(), 160);
    QVERIFY(!w.findCombo()->completer());
    QCOMPARE(w.findCombo()->insertPolicy(), QComboBox::InsertAtTop);
    QCOMPARE(w.findCombo()->lineEdit(), w.findLineEdit());
}

void TestMainWindowSearch::typingGrowsTheHitInPlace()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "xx abc abd ab\n")});
    EditView *view = f.view(0);
    focusFindBox(w);
    // "xx abc abd ab": "a" first matches at 3, "ab" keeps that hit and grows it to 3..5, and only
    // "abd" moves the hit on to 7..10, because the hit at 3 no longer fits.
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("a"));
    QCOMPARE(selBegin(view), 3);
    QCOMPARE(selEnd(view), 4);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("b"));
    QCOMPARE(selBegin(view), 3);
    QCOMPARE(selEnd(view), 5);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("d"));
    QCOMPARE(selBegin(view), 7);
    QCOMPARE(selEnd(view), 10);
    QCOMPARE(w.findString(), QStringLiteral("abd"));
    // Typing changes no history.
    QVERIFY(findHistory(f).isEmpty());
}

void TestMainWindowSearch::escRestoresViewAndPosition()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "one two three two\n")});
    EditView *view = f.view(0);
    // The cursor stands at 1 before the box takes focus; after "three" selects from 8, Esc must
    // put the cursor back at 1 with nothing selected and return the focus to the view.
    view->textCursor()->setPosition(1);
    focusFindBox(w);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("three"));
    QCOMPARE(selBegin(view), 8);
    QTest::keyClick(w.findLineEdit(), Qt::Key_Escape);
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(view->cursorPosition(), 1);
    QVERIFY(!view->hasSelection());
}

void TestMainWindowSearch::enterAfterTypingOnlyFocusesTheView()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "ab ab ab\n")});
    EditView *view = f.view(0);
    focusFindBox(w);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("ab"));
    // Return right after typing only hands the focus back: the selection stays on the 0..2 hit and
    // the history stays empty, since typing alone commits nothing.
    QTest::keyClick(w.findLineEdit(), Qt::Key_Return);
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(selBegin(view), 0);
    QCOMPARE(selEnd(view), 2);
    QVERIFY(findHistory(f).isEmpty());
    // F3 goes on from the hit.
    act(w, "action_FindForward")->trigger();
    QCOMPARE(selBegin(view), 3);
    QCOMPARE(findHistory(f), QStringList{"ab"});
}

void TestMainWindowSearch::enterWithUntouchedTextFindsTheNext()
{
    Fixture f;
    // History preset to "zz", "yy" so the test can show the new entry going in front of the stored
    // ones.
    f.store().setValue(QStringLiteral("findStringList"), QStringList{"zz", "yy"});
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "ab ab ab\n")});
    EditView *view = f.view(0);
    focusView(view);
    view->textCursor()->setPosition(3);
    // Selects "ab" at 3..5 on one line; action_Search copies it into the box, selects all of the
    // box text and lets the incremental search find the selection itself at 3.
    view->textCursor()->setPosition(5, true);
    act(w, "action_Search")->trigger();
    QTRY_VERIFY(w.findLineEdit()->hasFocus());
    QCOMPARE(w.findLineEdit()->text(), QStringLiteral("ab"));
    QCOMPARE(w.findLineEdit()->selectedText(), QStringLiteral("ab"));
    // The incremental search found the selection itself.
    QCOMPARE(selBegin(view), 3);
    // The box text was never edited, so Return acts like F3: it goes on to the match at 6, pushes
    // "ab" to the front of the history and then focuses the view.
    QTest::keyClick(w.findLineEdit(), Qt::Key_Return);
    QCOMPARE(selBegin(view), 6);
    QCOMPARE(findHistory(f), (QStringList{"ab", "zz", "yy"}));
    QTRY_VERIFY(view->hasFocus());
}

void TestMainWindowSearch::historyKeeps64NewestFirst()
{
    Fixture f;
    MainWindow &w = f.make();
    // Sixty-five entries, text0 to text64, exceed the limit of 64; the oldest, text0, falls off,
    // leaving text64 first and text1 last.
    for (int i = 0; i < 65; ++i)
        w.setFindString(QStringLiteral("text%1").arg(i));
    QStringList list = findHistory(f);
    QCOMPARE(list.size(), 64);
    QCOMPARE(list.first(), QStringLiteral("text64"));
    QCOMPARE(list.last(), QStringLiteral("text1"));
    // An entry already in the list moves to the front instead of being added twice, so the size
    // stays 64 and text30 appears once, both in the store and in the combo.
    w.setFindString(QStringLiteral("text30"));
    list = findHistory(f);
    QCOMPARE(list.size(), 64);
    QCOMPARE(list.first(), QStringLiteral("text30"));
    QCOMPARE(list.count(QStringLiteral("text30")), 1);
    QCOMPARE(w.findCombo()->count(), 64);
    QCOMPARE(w.findCombo()->itemText(0), QStringLiteral("text30"));
    QCOMPARE(w.findString(), QStringLiteral("text30"));
}

void TestMainWindowSearch::refillingTheBoxNeverSearches()
{
    Fixture f;
    // Preloads "two" into the stored history so that loadFindStringList has a list to put into the
    // combo.
    f.store().setValue(QStringLiteral("findStringList"), QStringList{"two"});
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "one two one\n")});
    EditView *view = f.view(0);
    view->textCursor()->setPosition(1);
    w.loadFindStringList();
    // setFindString is the committing path; setFindBoxText only fills the box, and without its
    // second argument the cursor must stay at 1 with nothing selected.
    w.setFindString(QStringLiteral("one"));
    w.setFindBoxText(QStringLiteral("two"));
    QCOMPARE(w.findLineEdit()->text(), QStringLiteral("two"));
    QCOMPARE(view->cursorPosition(), 1);
    QVERIFY(!view->hasSelection());
    // Asked to search, it searches as typing would.
    w.setFindBoxText(QStringLiteral("one"), true);
    QCOMPARE(selBegin(view), 8);
}

void TestMainWindowSearch::ctrlFTakesOneLineSelectionOnly()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "one\ntwo\n")});
    EditView *view = f.view(0);
    w.setFindBoxText(QStringLiteral("kept"));
    focusView(view);
    view->textCursor()->setPosition(1);
    // The selection 1..5 runs over the newline at 3, so action_Search leaves the box holding
    // "kept" and keeps the view's selection as it was.
    view->textCursor()->setPosition(5, true);
    act(w, "action_Search")->trigger();
    QTRY_VERIFY(w.findLineEdit()->hasFocus());
    QCOMPARE(w.findLineEdit()->text(), QStringLiteral("kept"));
    QCOMPARE(selBegin(view), 1);
    QCOMPARE(selEnd(view), 5);
}

void TestMainWindowSearch::findForwardAndBackwardKeys()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "ab ab ab\n")});
    EditView *view = f.view(0);
    // LoopSearch is switched off first so the second F3 at the last match can show that the search
    // stops there.
    w.globalSettings()->setFlag(GlobalSettings::Flag::LoopSearch, false);
    w.setFindBoxText(QStringLiteral("ab"));
    focusView(view);
    act(w, "action_FindForward")->trigger();
    // From the cursor at 0 the first F3 lands on 3, then 6; Shift+F3 steps back to 3.
    QCOMPARE(selBegin(view), 3);
    act(w, "action_FindForward")->trigger();
    QCOMPARE(selBegin(view), 6);
    act(w, "action_FindBackward")->trigger();
    QCOMPARE(selBegin(view), 3);
    // Without LoopSearch the end is the end.
    act(w, "action_FindForward")->trigger();
    act(w, "action_FindForward")->trigger();
    QCOMPARE(selBegin(view), 6);
    // Only the start of the message is checked: the text after the opening parenthesis is not
    // fixed here.
    QVERIFY(w.statusBar()->currentMessage().startsWith(QLatin1String("'ab' was not found (")));
    w.globalSettings()->setFlag(GlobalSettings::Flag::LoopSearch, true);
    // With looping back on, the same F3 from the last hit at 6 wraps to the first match at 0.
    act(w, "action_FindForward")->trigger();
    QCOMPARE(selBegin(view), 0);
    // An empty box does nothing.
    w.setFindBoxText(QString());
    // With an empty box F3 leaves the selection at 0, where the wrapped search had put it.
    act(w, "action_FindForward")->trigger();
    QCOMPARE(selBegin(view), 0);
}

// With RegExp on, typing ^$ into the find box puts the cursor on the next empty line with nothing selected; F3
// and Shift+F3 walk the empty lines from there.
void TestMainWindowSearch::emptyMatchesPlaceTheCursor()
{
    Fixture f;
    // Offsets: a0 b1 \n2 \n3 c4 d5 \r6 \n7 \r8 \n9, so the empty lines start at 3 and at 8; the
    // CRLF line counts as empty, with $ matching before its \r.
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "ab\n\ncd\r\n\r\nef\n")});
    EditView *view = f.view(0);
    // The default must have RegExp off so that a single trigger turns it on; the flag check
    // confirms the action and the setting moved together.
    QVERIFY(!act(w, "action_RegExp")->isChecked());
    act(w, "action_RegExp")->trigger();
    QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::RegExp));
    focusView(view);
    view->textCursor()->setPosition(1);
    focusFindBox(w);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("^$"));
    // A regular expression may be scanned across several event-loop turns, so the result is read
    // only after the scan ends.
    finishSearch(w);
    QCOMPARE(view->cursorPosition(), 3);
    QVERIFY(!view->hasSelection());
    QTest::keyClick(w.findLineEdit(), Qt::Key_Return);
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_F3);
    QCOMPARE(view->cursorPosition(), 8);
    QVERIFY(!view->hasSelection());
    // From the empty line at 8 there is no further empty line ahead, so F3 wraps back to 3;
    // Shift+F3 from 3 wraps the other way to 8.
    QTest::keyClick(view, Qt::Key_F3);
    QCOMPARE(view->cursorPosition(), 3);
    QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(view->cursorPosition(), 8);
}

void TestMainWindowSearch::secondPaneIsSearched()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "one two one two\n")});
    // The first tab becomes a QSplitter holding two views over the same text, taken in order as
    // first and second below.
    w.splitWinodw(true);
    auto *page = qobject_cast<QSplitter *>(w.tabWidget()->widget(0));
    auto *first = qobject_cast<EditView *>(page->widget(0));
    auto *second = qobject_cast<EditView *>(page->widget(1));
    focusView(second);
    // Cursor at 5 in "one two one two": the "two" at 4 starts before it, so typing finds 12 in the
    // second pane while the first pane's cursor and selection stay untouched.
    second->textCursor()->setPosition(5);
    focusFindBox(w);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("two"));
    QCOMPARE(selBegin(second), 12);
    QCOMPARE(first->cursorPosition(), 0);
    QVERIFY(!first->hasSelection());
    // F3 from the box goes to the same pane, and Esc back to it.
    act(w, "action_FindBackward")->trigger();
    QCOMPARE(selBegin(second), 4);
    QVERIFY(!first->hasSelection());
    focusFindBox(w);
    QTest::keyClick(w.findLineEdit(), Qt::Key_Escape);
    QTRY_VERIFY(second->hasFocus());
    // The box was focused again after the 4..7 hit, so the position kept for Esc is 7 and Esc
    // returns to the second pane with no selection.
    QCOMPARE(second->cursorPosition(), 7);
    QVERIFY(!second->hasSelection());
}

void TestMainWindowSearch::escAfterTheRememberedTabClosed()
{
    Fixture f;
    MainWindow &w = f.makeShown(
        {f.write(QStringLiteral("a.txt"), "alpha\n"), f.write(QStringLiteral("b.txt"), "beta beta\n")});
    QCOMPARE(w.tabWidget()->count(), 2);
    // A QPointer becomes null when the view is deleted, which proves that closing the current tab
    // destroyed the view the box had been entered from.
    QPointer<EditView> remembered = f.view(1);
    remembered->textCursor()->setPosition(2);
    focusFindBox(w);
    act(w, "action_Close")->trigger();
    QVERIFY(remembered.isNull());
    // Another view may take the closed one's place; Esc must not move its cursor as if it were the old one.
    w.openFile(f.write(QStringLiteral("c.txt"), "gamma gamma\n"));
    EditView *other = w.currentEditView();
    other->textCursor()->setPosition(7);
    focusFindBox(w);
    act(w, "action_Close")->trigger();
    EditView *left = w.currentEditView();
    left->textCursor()->setPosition(3);
    // Esc must only focus the view now current and leave its cursor at 3, not restore a position
    // kept for a view that no longer exists.
    QTest::keyClick(w.findLineEdit(), Qt::Key_Escape);
    QTRY_VERIFY(left->hasFocus());
    QCOMPARE(left->cursorPosition(), 3);
}

void TestMainWindowSearch::invalidExpressionShowsCompileError()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "x (ab) ab\n")});
    EditView *view = f.view(0);
    w.globalSettings()->setFlag(GlobalSettings::Flag::RegExp, true);
    focusFindBox(w);
    // "(ab" does not compile: the status bar shows the error and the view keeps cursor 0 with
    // nothing selected, while the box still accepts keys.
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("(ab"));
    QVERIFY(w.statusBar()->currentMessage().contains(QLatin1String("missing closing parenthesis")));
    QVERIFY(!view->hasSelection());
    QCOMPARE(view->cursorPosition(), 0);
    // Typing goes on, and the complete expression searches.
    QTest::keyClicks(w.findLineEdit(), QStringLiteral(")"));
    QCOMPARE(w.findLineEdit()->text(), QStringLiteral("(ab)"));
    QCOMPARE(selBegin(view), 3);
    QCOMPARE(selEnd(view), 5);
}

void TestMainWindowSearch::tooComplexExpressionIsReported()
{
    Fixture f;
    // Forty 'a' followed by 'b' never matches (a+)+$, and the nested quantifiers make the matcher
    // try a great many ways to split the run before failing; the status bar must report the
    // expression as too complex and the view must stay unselected.
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), QByteArray(40, 'a') + "b\n")});
    w.globalSettings()->setFlag(GlobalSettings::Flag::RegExp, true);
    w.setFindBoxText(QStringLiteral("(a+)+$"), true);
    finishSearch(w);
    QVERIFY(w.statusBar()->currentMessage().contains(QLatin1String("too complex")));
    QVERIFY(!f.view(0)->hasSelection());
}

void TestMainWindowSearch::messageDescribesTheBoxAfterTheLastKey_data()
{
    // Each row gives the RegExp setting, the keys typed one at a time, the Backspaces that follow
    // and the exact status text expected at the end.
    QTest::addColumn<bool>("regExp");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("message");
    // The prefixes "a(", "a(b" and so on are invalid; the whole expression is found.
    QTest::newRow("expression completed") << true << "a(b|c)" << 0 << "";
    QTest::newRow("expression left open")
        << true << "a(b|" << 0 << "Invalid regular expression: missing closing parenthesis at 4.";
    // In "xx ac ab", "ac" is found at 3, and only the last key turns it into a miss, which the
    // message reports.
    QTest::newRow("literal grown into a miss") << false << "acx" << 0 << "'acx' was not found.";
    // One Backspace turns "acx" back into "ac", which is found again, so the earlier miss message
    // must be gone.
    QTest::newRow("miss taken back") << false << "acx" << 1 << "";
    QTest::newRow("box emptied") << false << "zz" << 2 << "";
}

// The status bar says nothing of a text the find box no longer holds, whatever the keys before the last found.
void TestMainWindowSearch::messageDescribesTheBoxAfterTheLastKey()
{
    QFETCH(bool, regExp);
    QFETCH(QString, typed);
    QFETCH(int, backspaces);
    QFETCH(QString, message);
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "xx ac ab\n")});
    w.globalSettings()->setFlag(GlobalSettings::Flag::RegExp, regExp);
    focusFindBox(w);
    for (const QChar c : typed) {
        // Keys go to whatever widget holds the focus, and each one is followed by finishSearch, so
        // every prefix is searched to its end before the next key.
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        finishSearch(w);
    }
    for (int i = 0; i < backspaces; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        finishSearch(w);
    }
    QCOMPARE(w.statusBar()->currentMessage(), message);
    // With an empty expected message and a box that is not empty, the hit must be the "ac" at 3,
    // which both "ac" and a(b|c) reach first.
    if (message.isEmpty() && !w.findLineEdit()->text().isEmpty())
        QCOMPARE(f.view(0)->selectedText(), QStringLiteral("ac"));
}

void TestMainWindowSearch::missScansOncePerPattern()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "alpha beta gamma\n")});
    EditView *view = f.view(0);
    IncrementalSearch *search = w.incrementalSearch();
    focusFindBox(w);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("z"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("'z' was not found."));
    // remembered() counts misses answered without a scan; the first miss on "z" had to scan, so it
    // is still 0.
    QCOMPARE(search->remembered(), 0);
    // A longer literal that starts with a miss is a miss without a scan; so is the same pattern again.
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("q"));
    QCOMPARE(search->remembered(), 1);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("'zq' was not found."));
    // Backspace brings back "z", a pattern already known to miss, so the count rises to 2 without
    // a scan.
    QTest::keyClick(w.findLineEdit(), Qt::Key_Backspace);
    QCOMPARE(search->remembered(), 2);
    // After an edit the text is searched again.
    view->insertTextAt(0, QStringLiteral("zq "));
    view->textCursor()->setPosition(0);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("q"));
    QCOMPARE(search->remembered(), 2);
    QCOMPARE(selBegin(view), 0);
    QCOMPARE(selEnd(view), 2);
    // Whole words are never inferred: "bet" misses as a word, "beta" does not.
    w.globalSettings()->setFlag(GlobalSettings::Flag::MatchWholeWordOnly, true);
    view->textCursor()->setPosition(0);
    w.findLineEdit()->clear();
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("bet"));
    QVERIFY(!view->hasSelection());
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("a"));
    // After the insertion the text is "zq alpha beta gamma", so the whole word "beta" starts at 9.
    QCOMPARE(selBegin(view), 9);
}

void TestMainWindowSearch::keyTypedDuringScanIsNotLost()
{
    Fixture f;
    // 2000 lines of 17 bytes each put "needle" at 34000, far enough in to keep a sliced scan
    // running across many turns.
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += "some filler text\n";
    text += "needle\n";
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), text)});
    EditView *view = f.view(0);
    IncrementalSearch *search = w.incrementalSearch();
    // Slices of one chunk of 64 units: the scan takes hundreds of event-loop turns.
    search->setSlicing(1, 64);
    focusFindBox(w);
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("ne"));
    // After "ne" the scan is still going; one processEvents lets it take a slice before the rest
    // of the word is typed.
    QVERIFY(search->isRunning());
    QCoreApplication::processEvents();
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("edle"));
    QCOMPARE(w.findLineEdit()->text(), QStringLiteral("needle"));
    // The keys typed during the scan all reach the box, and no selection appears until the scan
    // for the full text "needle" ends at 34000..34006 without a miss message.
    QVERIFY(search->isRunning());
    QVERIFY(!view->hasSelection());
    finishSearch(w);
    QCOMPARE(selBegin(view), 2000 * 17);
    QCOMPARE(selEnd(view), 2000 * 17 + 6);
    QVERIFY(!w.statusBar()->currentMessage().contains(QLatin1String("not found")));
    // A scan whose view goes away ends without a report.
    view->textCursor()->setPosition(0);
    w.findLineEdit()->clear();
    QTest::keyClicks(w.findLineEdit(), QStringLiteral("needl"));
    QVERIFY(search->isRunning());
    // Closing the tab mid-scan deletes the view being searched; finishSearch then waits for the
    // scan to stop, and no "not found" may be shown for it.
    act(w, "action_Close")->trigger();
    finishSearch(w);
    QVERIFY(!w.statusBar()->currentMessage().contains(QLatin1String("not found")));
}

void TestMainWindowSearch::searchCurWordSetsTheOption()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "word words word\n")});
    EditView *view = f.view(0);
    focusView(view);
    // action_SearchCurWholeWordOnly takes the word at the cursor into the box and the history,
    // turns the whole-word flag on and checks its action; "words" at 5 is skipped, so the hit is
    // 11.
    act(w, "action_SearchCurWholeWordOnly")->trigger();
    QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::MatchWholeWordOnly));
    QVERIFY(act(w, "action_WholeWordOnly")->isChecked());
    QCOMPARE(selBegin(view), 11);
    QCOMPARE(w.findLineEdit()->text(), QStringLiteral("word"));
    QCOMPARE(findHistory(f), QStringList{"word"});
    view->textCursor()->setPosition(0);
    // action_SearchCurWord clears the flag again, so "words" at 5 now counts as a match.
    act(w, "action_SearchCurWord")->trigger();
    QVERIFY(!w.globalSettings()->flag(GlobalSettings::Flag::MatchWholeWordOnly));
    QVERIFY(!act(w, "action_WholeWordOnly")->isChecked());
    QCOMPARE(selBegin(view), 5);
}

void TestMainWindowSearch::clearMatchedBackground()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "ab ab\n")});
    w.setFindBoxText(QStringLiteral("ab"), true);
    // A search leaves the match background in place; textSearch() reporting valid means that
    // highlight is active until ClearMatchedBG drops it.
    QVERIFY(w.textSearch()->isValid());
    act(w, "action_ClearMatchedBG")->trigger();
    QVERIFY(!w.textSearch()->isValid());
}

void TestMainWindowSearch::redoReplace()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "ab ab\nab\n")});
    EditView *view = f.view(0);
    focusView(view);
    // The history has a find string but no replace list yet, so the first RedoReplace must leave
    // the text unchanged.
    f.store().setValue(QStringLiteral("findStringList"), QStringList{"ab"});
    act(w, "action_RedoReplace")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("ab ab\nab\n"));
    f.store().setValue(QStringLiteral("replaceStringList"), QStringList{"X"});
    // Not while the find box has the focus.
    focusFindBox(w);
    act(w, "action_RedoReplace")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("ab ab\nab\n"));
    focusView(view);
    view->textCursor()->setPosition(0);
    // Selection 0..6 covers "ab ab\n", so only those two hits are replaced and the "ab" on the
    // second line is kept.
    view->textCursor()->setPosition(6, true);
    act(w, "action_RedoReplace")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("X X\nab\n"));
    view->textCursor()->clearSelection();
    // With no selection the replace covers the rest of the text and the last "ab" becomes "X".
    act(w, "action_RedoReplace")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("X X\nX\n"));
}

void TestMainWindowSearch::optionsFollowTheActions()
{
    Fixture f;
    MainWindow &w = f.make();
    GlobalSettings *g = w.globalSettings();
    // Pairs each option action with its setting so one loop can check that the checked state
    // mirrors the flag and that triggering flips it and flips it back.
    const struct
    {
        const char *action;
        int flag;
    } rows[] = {{"action_IgnoreCase", GlobalSettings::Flag::IgnoreCase},
                {"action_WholeWordOnly", GlobalSettings::Flag::MatchWholeWordOnly},
                {"action_RegExp", GlobalSettings::Flag::RegExp},
                {"action_LoopSearch", GlobalSettings::Flag::LoopSearch}};
    for (const auto &row : rows) {
        const bool before = g->flag(row.flag);
        QCOMPARE(act(w, row.action)->isChecked(), before);
        act(w, row.action)->trigger();
        QCOMPARE(g->flag(row.flag), !before);
        act(w, row.action)->trigger();
        QCOMPARE(g->flag(row.flag), before);
    }
    // These slots set the option from outside the actions; the action's check must follow, and
    // with RegExp on the effective algorithm is RegExp whatever algorithm is chosen.
    w.regExpChanged(true);
    QVERIFY(g->flag(GlobalSettings::Flag::RegExp));
    QVERIFY(act(w, "action_RegExp")->isChecked());
    QCOMPARE(w.effectiveSearchAlgorithm(), int(SearchAlgorithm::RegExp));
    w.ignoreCaseChanged(true);
    QVERIFY(act(w, "action_IgnoreCase")->isChecked());
    w.wholeWordOnlyChanged(true);
    QVERIFY(g->flag(GlobalSettings::Flag::MatchWholeWordOnly));
}

void TestMainWindowSearch::algorithmIsOneOfFiveAndKept()
{
    Fixture f;
    MainWindow &w = f.make();
    // The algorithm defaults to Tessolin, and the names below run in the same order as the
    // algorithm numbers 0 to 4.
    QCOMPARE(w.searchAlgorithm(), int(SearchAlgorithm::Tessolin));
    const char *names[] = {"action_StdSearch", "action_QuickSearch", "action_ShiftAnd", "action_Tessolin",
                           "action_BNDM"};
    // The five actions are exclusive: triggering one makes its index both the chosen and the
    // effective algorithm and unchecks the other four.
    for (int a = 0; a < 5; ++a) {
        act(w, names[a])->trigger();
        QCOMPARE(w.searchAlgorithm(), a);
        QCOMPARE(w.effectiveSearchAlgorithm(), a);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(act(w, names[k])->isChecked(), k == a);
    }
    act(w, "action_QuickSearch")->trigger();
    // Closing the window saves the choice, so QuickSearch is stored as 1 and a window made
    // afterwards starts with it checked.
    w.close();
    QCOMPARE(f.store().value(QStringLiteral("searchAlgorithm")).toInt(), 1);
    MainWindow &again = f.make();
    QCOMPARE(again.searchAlgorithm(), 1);
    QVERIFY(act(again, "action_QuickSearch")->isChecked());
    // A stored value out of range falls back to the default.
    f.store().setValue(QStringLiteral("searchAlgorithm"), 9);
    QCOMPARE(f.make().searchAlgorithm(), int(SearchAlgorithm::Tessolin));
}

QTEST_MAIN(TestMainWindowSearch)
#include "test_MainWindowSearch.moc"
