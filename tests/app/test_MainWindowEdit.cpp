// The Edit and Search menus from the window: commands reach the focused (or current) view by action and by key;
// the clipboard history behind the Paste button and its dialog; the replay of typed text; marks across tabs and
// split views.
#include "AppTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "ClipboardHistDlg.h"
#include "Document.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewLineMgr.h"

using AppTest::Fixture;
using AppTest::answerDialog;

namespace {
// Looks up a window action by its object name, converting the Latin-1 literal to a QString; every
// test here reaches menu commands through this helper rather than through the menus themselves.
QAction *act(MainWindow &w, const char *name)
{
    return w.form().action(QString::fromLatin1(name));
}
}

class TestMainWindowEdit : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests and points the process setup at the temporary folder, so settings
    // written by any test land there and not in the user's own store.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }
    // Runs before each test; the history is fed from clipboard changes, so clearing it here stops
    // one test's copies from leaking into the next test's history checks.
    void init() { QApplication::clipboard()->clear(); }

    void commandsOfThesePartsAreEnabled();
    void undoRedoByKeys();
    void undoNeedsTheFocus();
    void joinThenUndoByKeys();
    void copyReportsCount();
    void shortTextByKey();
    void historyKeepsNewestFirst();
    void historyDropsThe101st();
    void historyKeepsATotalCap();
    void historyMenuLabels();
    void historyMenuEmptyAndPicture();
    void historyMenuInsertsIntoFocusedView();
    void historyDialogPastes();
    void historyDialogCutsLongRows();
    void textCopiedShowsMessage();
    void redoInsertText();
    void redoInsertTextAfterBackspace();
    void redoInsertTextAfterLineBreak();
    void nextMarkAcrossTabs();
    void prevMarkWrapsInOneTab();
    void marksAcrossSplitViews();
    void lineBreakWinWidthSetsTheType();

private:
    // Lives as long as the test object, so the path given to the process setup in initTestCase
    // stays valid for every test function.
    QTemporaryDir m_settings;
};

// A fresh window with no text and no selection must still offer every listed command; the name
// passed to QVERIFY2 tells which action failed.
void TestMainWindowEdit::commandsOfThesePartsAreEnabled()
{
    Fixture f;
    MainWindow &w = f.make();
    for (const char *name :
         {"action_Undo", "action_Redo", "action_Cut", "action_Copy", "action_Paste", "action_ClipboardHist",
          "action_AppendCut", "action_AppendCopy", "action_SelectAll", "action_ShortText1", "action_ShortText0",
          "action_Today", "action_Today3", "action_Time", "action_Increment", "action_Decrement", "actionOpenPrevLine",
          "actionOpenNextLine", "action_RedoInsertText", "action_DelCapWord", "action_ToggleUpperLowerCase",
          "action_ToggleTrueFalse", "action_InputPrevLineChar", "action_MoveLineCmntToPrev",
          "action_SharpIfCommentOut", "action_SharpIfElseCommentOut", "action_ReplaceToCurrentNewLine",
          "action_Encomment", "action_Decomment", "action_BlockComment", "action_JoinLines", "action_Renumber",
          "action_NextHeadingLine", "action_PrevHeadingLine", "action_NextBlankLine", "action_PrevBlankLine",
          "action_TopCenterBotomOfScreen", "action_LastModifiedPos", "action_TopOfScreen", "action_MiddleOfScreen",
          "action_BottomOfScreen", "action_NextEditedPos", "action_PrevEditedPos", "action_NextTag",
          "action_PrevTag", "action_NextMark", "action_PrevMark", "action_ScrollDownPage", "action_ScrollUpPage",
          "action_ScrollDownHalfPage", "action_ScrollUpHalfPage", "action_ExposeBottomOfScreen",
          "action_ExposeTopOfScreen", "action_LineBreakWinWidth", "action_AdjustHorzScrollBar", "action_Expand"})
        QVERIFY2(act(w, name)->isEnabled(), name);
    // The Paste button sits on the Edit tool bar.
    QToolButton *paste = w.pasteButton();
    QVERIFY(paste);
    QCOMPARE(paste->parentWidget(), w.form().toolBar(QStringLiteral("editToolBar")));
    QCOMPARE(paste->popupMode(), QToolButton::MenuButtonPopup);
    // The drop-down always holds ClipboardMenuMax actions whatever the history size; unused slots
    // are hidden, not removed, as the history tests below check.
    QCOMPARE(paste->menu()->actions().size(), MainWindow::ClipboardMenuMax);
}

void TestMainWindowEdit::undoRedoByKeys()
{
    Fixture f;
    // A shown window is needed because key clicks and focus only reach a view that is on screen.
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("abc"));
    QCOMPARE(view->allText(), QStringLiteral("abc"));
    // Ctrl+Z undoes and Ctrl+R redoes on the view; the menu action below then undoes the same
    // typing again.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->allText(), QString());
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(view->allText(), QStringLiteral("abc"));
    act(w, "action_Undo")->trigger();
    QCOMPARE(view->allText(), QString());
}

void TestMainWindowEdit::undoNeedsTheFocus()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("abc"));
    view->clearFocus();
    w.setFocus();
    // The focus is on the window and not on the view, so the action has no target and the inserted
    // text stays.
    act(w, "action_Undo")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("abc"));
}

void TestMainWindowEdit::joinThenUndoByKeys()
{
    Fixture f;
    const QString path = f.write(QStringLiteral("j.txt"), "one\n    two\nthree\n");
    f.makeShown({path});
    EditView *view = f.view(0);
    view->setFocus();
    // The two-step key of JoinLines.
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_J, Qt::ControlModifier);
    // The joined line loses its leading blanks and is attached with one space: "one\n    two"
    // becomes "one two".
    QCOMPARE(view->allText(), QStringLiteral("one two\nthree\n"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->allText(), QStringLiteral("one\n    two\nthree\n"));
}

void TestMainWindowEdit::copyReportsCount()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    view->insertTextAt(0, QStringLiteral("hello"));
    // Selects positions 0 to 4, that is "hell", so both the clipboard and the reported count show
    // four characters.
    view->setSelection(0, 4);
    act(w, "action_Copy")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hell"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("4 charactor(s) copyed."));
}

void TestMainWindowEdit::shortTextByKey()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    view->typeSettings()->setText(TypeSettings::Text::ShortText3, QStringLiteral("three"));
    // Alt+3 types the ShortText3 text set just above into an empty view.
    QTest::keyClick(view, Qt::Key_3, Qt::AltModifier);
    QCOMPARE(view->allText(), QStringLiteral("three"));
    // The window is only needed so that the view and its key bindings exist.
    Q_UNUSED(w);
}

void TestMainWindowEdit::historyKeepsNewestFirst()
{
    Fixture f;
    MainWindow &w = f.make();
    QClipboard *cb = QApplication::clipboard();
    cb->setText(QStringLiteral("a"));
    cb->setText(QStringLiteral("b"));
    // Copying "a" again moves it to the front instead of adding a duplicate, so after a, b, a the
    // history is a, b.
    cb->setText(QStringLiteral("a"));
    // A line break alone is an entry of its own.
    cb->setText(QStringLiteral("\n"));
    QCOMPARE(w.clipboardHistory(), QStringList({"\n", "a", "b"}));
    // An empty text is not added: the size stays at 3.
    w.addClipboardHistory(QString());
    QCOMPARE(w.clipboardHistory().size(), 3);
}

void TestMainWindowEdit::historyDropsThe101st()
{
    Fixture f;
    MainWindow &w = f.make();
    // 101 distinct copies; the oldest, "entry 0", is the one dropped, leaving entries 100 down to
    // 1.
    for (int i = 0; i < 101; ++i)
        QApplication::clipboard()->setText(QStringLiteral("entry %1").arg(i));
    QCOMPARE(w.clipboardHistory().size(), MainWindow::ClipboardHistoryMax);
    QCOMPARE(w.clipboardHistory().first(), QStringLiteral("entry 100"));
    QCOMPARE(w.clipboardHistory().last(), QStringLiteral("entry 1"));
    int visible = 0;
    // The history holds more entries than the menu shows; only ClipboardMenuMax slots are visible.
    for (QAction *a : w.clipboardHistoryActions())
        visible += a->isVisible();
    QCOMPARE(visible, MainWindow::ClipboardMenuMax);
}

// Six copies of a large text held six times its size; the history holds at most its cap in all, the oldest go
// first, and a text larger than the cap stays on the clipboard only.
void TestMainWindowEdit::historyKeepsATotalCap()
{
    Fixture f;
    MainWindow &w = f.make();
    QClipboard *cb = QApplication::clipboard();
    const qsizetype cap = MainWindow::ClipboardHistoryMaxUnits;
    // Two such texts fit under the cap but three do not; with a cap of 300, large is 101, two take
    // 202 and three would take 303.
    const qsizetype large = cap / 3 + 1;
    auto total = [&w] {
        qsizetype units = 0;
        for (const QString &entry : w.clipboardHistory())
            units += entry.size();
        return units;
    };
    for (int i = 0; i < 6; ++i)
        cb->setText(QString(large, QLatin1Char(char('a' + i))));
    // Of the six copies, only the two newest, 'f' and 'e', survive the total cap.
    QCOMPARE(w.clipboardHistory().size(), 2);
    QCOMPARE(w.clipboardHistory().at(0).at(0), QLatin1Char('f'));
    QCOMPARE(w.clipboardHistory().at(1).at(0), QLatin1Char('e'));
    QVERIFY(total() <= cap);

    // Small texts still fit beside them; copying one again moves it without counting it twice.
    cb->setText(QStringLiteral("small"));
    // Re-copying the 'e' text moves it to the front: the order becomes e, small, f, and the total
    // counts e once, 2 * large + 5.
    cb->setText(QString(large, QLatin1Char('e')));
    QCOMPARE(w.clipboardHistory().size(), 3);
    QCOMPARE(w.clipboardHistory().at(1), QStringLiteral("small"));
    QCOMPARE(total(), 2 * large + 5);

    // One unit over the cap: the clipboard keeps it, but the history neither adds it nor drops
    // anything to make room.
    const QString tooLarge(cap + 1, QLatin1Char('z'));
    cb->setText(tooLarge);
    QCOMPARE(cb->text().size(), cap + 1);
    QCOMPARE(w.clipboardHistory().size(), 3);
    QCOMPARE(w.clipboardHistory().at(1), QStringLiteral("small"));
    QVERIFY(total() <= cap);
    // The menu offers what the history holds.
    QCOMPARE(w.clipboardHistoryActions().at(1)->data().toString(), QStringLiteral("small"));
}

void TestMainWindowEdit::historyMenuLabels()
{
    Fixture f;
    MainWindow &w = f.make();
    // 13 characters of "Tom & Jerry\r\n" plus 57 x's make 70; the label doubles the ampersand so
    // it is not read as a mnemonic, turns the line break into one space and cuts the x's to 51
    // before "...".
    const QString seventy = QStringLiteral("Tom & Jerry\r\n") + QString(57, QLatin1Char('x'));
    QApplication::clipboard()->setText(QStringLiteral("a\tb"));
    QApplication::clipboard()->setText(seventy);
    const QList<QAction *> &actions = w.clipboardHistoryActions();
    QCOMPARE(actions[0]->text(), QStringLiteral("Tom && Jerry ") + QString(51, QLatin1Char('x')) + "...");
    // The action's data keeps the whole text, and that is what gets inserted, not the shortened
    // label.
    QCOMPARE(actions[0]->data().toString(), seventy);
    // In a menu label a tab becomes a single space.
    QCOMPARE(actions[1]->text(), QStringLiteral("a b"));
    QVERIFY(actions[0]->isEnabled());
    // Only two entries exist, so the third slot is hidden.
    QVERIFY(!actions[2]->isVisible());
}

void TestMainWindowEdit::historyMenuEmptyAndPicture()
{
    Fixture f;
    MainWindow &w = f.make();
    QAction *first = w.clipboardHistoryActions().first();
    // With an empty history the first slot shows a disabled placeholder instead of being hidden.
    QCOMPARE(first->text(), QStringLiteral("No Clipboard Data"));
    QVERIFY(!first->isEnabled());
    QVERIFY(first->isVisible());
    // A picture adds nothing; the menu is refreshed all the same, and an empty history shows nothing.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    QVERIFY(w.clipboardHistory().isEmpty());
    QVERIFY(!first->isVisible());
}

void TestMainWindowEdit::historyMenuInsertsIntoFocusedView()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("old"));
    QApplication::clipboard()->setText(QStringLiteral("new"));
    // Newest first, so index 1 is "old"; the menu inserts it into the focused view.
    w.clipboardHistoryActions()[1]->trigger();
    QCOMPARE(view->allText(), QStringLiteral("old"));
    // The history and the clipboard stay as they were.
    QCOMPARE(w.clipboardHistory(), QStringList({"new", "old"}));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("new"));
    // Without the focus nothing is inserted.
    view->clearFocus();
    w.setFocus();
    // With the focus on the window, even the newest entry is not inserted anywhere.
    w.clipboardHistoryActions()[0]->trigger();
    QCOMPARE(view->allText(), QStringLiteral("old"));
}

void TestMainWindowEdit::historyDialogPastes()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    QApplication::clipboard()->setText(QStringLiteral("first"));
    QApplication::clipboard()->setText(QStringLiteral("second"));
    // The handler is armed before the trigger that opens the dialog; it checks that the newest row
    // is preselected and picks the older one.
    answerDialog<ClipboardHistDlg>([](ClipboardHistDlg &dlg) {
        auto *list = dlg.findChild<QListWidget *>(QStringLiteral("listWidget"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentRow(), 0);
        list->setCurrentRow(1);
        dlg.accept();
    });
    act(w, "action_ClipboardHist")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("first"));
    // Unlike the menu, choosing in the dialog puts the text on the clipboard and so moves it to
    // the front of the history.
    QCOMPARE(w.clipboardHistory(), QStringList({"first", "second"}));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first"));
    // Close changes nothing.
    answerDialog<ClipboardHistDlg>([](ClipboardHistDlg &dlg) { dlg.reject(); });
    act(w, "action_ClipboardHist")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("first"));
}

void TestMainWindowEdit::historyDialogCutsLongRows()
{
    // Ten million extra characters check that a row's shown text is bounded however large the
    // entry is.
    const QString big = QStringLiteral("a\tb\r\nc") + QString(10 * 1000 * 1000, QLatin1Char('z'));
    ClipboardHistDlg dlg({big, QStringLiteral("x\ny")});
    auto *list = dlg.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("x y"));
    const QString shown = list->item(0)->text();
    // In the dialog a tab becomes two spaces and "\r\n" one space, whereas the menu shows a tab as
    // one space.
    QVERIFY(shown.startsWith(QStringLiteral("a  b c")));
    // The three extra characters leave room for the "..." added after DisplayLength characters.
    QVERIFY(shown.size() <= ClipboardHistDlg::DisplayLength + 3);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("ClipboardHistDlg"));
    QCOMPARE(dlg.size(), QSize(400, 300));
    // A double click chooses the row.
    list->setCurrentRow(0);
    // Calling the slot directly stands in for a real double click; it accepts the dialog with the
    // clicked row.
    dlg.itemDoubleClicked(list->item(0));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.chosenRow(), 0);
}

void TestMainWindowEdit::textCopiedShowsMessage()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    // The signal is emitted by hand; the window shows the copied text behind a "Copied: " prefix.
    emit f.view(0)->textCopied(QStringLiteral("abc"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Copied: abc"));
}

void TestMainWindowEdit::redoInsertText()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("abc"));
    // Moving the cursor ends the typed run, so only "de" counts as inserted text, not "abcde".
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClicks(view, QStringLiteral("de"));
    QCOMPARE(w.insertedText(), QStringLiteral("de"));
    // Ctrl+. inserts the run at the cursor, which sits before "c": "abde" + "de" + "c" gives
    // "abdedec".
    QTest::keyClick(view, Qt::Key_Period, Qt::ControlModifier);
    QCOMPARE(view->allText(), QStringLiteral("abdedec"));
    // The run stays: a second press inserts it again.
    act(w, "action_RedoInsertText")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("abdededec"));
    QCOMPARE(w.insertedText(), QStringLiteral("de"));
}

void TestMainWindowEdit::redoInsertTextAfterBackspace()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("abc"));
    // Backspace trims the run as well as the text: "abc" becomes "ab", and the redo appends "ab"
    // again.
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(w.insertedText(), QStringLiteral("ab"));
    act(w, "action_RedoInsertText")->trigger();
    QCOMPARE(view->allText(), QStringLiteral("abab"));
}

void TestMainWindowEdit::redoInsertTextAfterLineBreak()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("ab"));
    // Return starts a new run, so only "cd" is kept.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("cd"));
    QCOMPARE(w.insertedText(), QStringLiteral("cd"));
}

void TestMainWindowEdit::nextMarkAcrossTabs()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "aaaa\n");
    const QString b = f.write(QStringLiteral("b.txt"), "bbbbbbbb\n");
    const QString c = f.write(QStringLiteral("c.txt"), "cccc\n");
    MainWindow &w = f.make({a, b, c});
    // The marks are set out of order, at 5 and then 2; the walk below visits 2 first, so it goes
    // by position and not by the order of setting.
    f.view(1)->setMark(5);
    f.view(1)->setMark(2);
    w.tabWidget()->setCurrentIndex(0);
    act(w, "action_NextMark")->trigger();
    QCOMPARE(w.tabWidget()->currentIndex(), 1);
    QCOMPARE(f.view(1)->cursorPosition(), 2);
    act(w, "action_NextMark")->trigger();
    QCOMPARE(f.view(1)->cursorPosition(), 5);
    // From the last mark on, the walk goes round the other tabs and comes back to the first mark here.
    act(w, "action_NextMark")->trigger();
    QCOMPARE(w.tabWidget()->currentIndex(), 1);
    QCOMPARE(f.view(1)->cursorPosition(), 2);
    // From the first mark, PrevMark wraps back to the last one in the same tab.
    act(w, "action_PrevMark")->trigger();
    QCOMPARE(f.view(1)->cursorPosition(), 5);

    // No marks anywhere: nothing happens.
    Fixture g;
    MainWindow &w2 = g.make({a, c});
    w2.tabWidget()->setCurrentIndex(1);
    act(w2, "action_NextMark")->trigger();
    act(w2, "action_PrevMark")->trigger();
    QCOMPARE(w2.tabWidget()->currentIndex(), 1);
}

void TestMainWindowEdit::prevMarkWrapsInOneTab()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "0123456789\n");
    MainWindow &w = f.make({a});
    EditView *view = f.view(0);
    view->setMark(3);
    // The cursor is past the only mark, so NextMark wraps round to position 3 within the single
    // tab.
    view->textCursor()->setPosition(8);
    act(w, "action_NextMark")->trigger();
    QCOMPARE(view->cursorPosition(), 3);
    // The cursor is before the only mark, so PrevMark wraps forward to position 3.
    view->textCursor()->setPosition(1);
    act(w, "action_PrevMark")->trigger();
    QCOMPARE(view->cursorPosition(), 3);
}

void TestMainWindowEdit::marksAcrossSplitViews()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "line0\nline1\nline2\n");
    MainWindow &w = f.makeShown({a});
    EditView *first = f.view(0);
    // Splits tab 0 into a QSplitter of two views that share one document.
    w.splitWinodw(true);
    auto *splitter = qobject_cast<QSplitter *>(w.tabWidget()->widget(0));
    QVERIFY(splitter && splitter->count() == 2);
    auto *second = qobject_cast<EditView *>(splitter->widget(1));
    QVERIFY(second && second != first);
    QCOMPARE(second->document(), first->document());
    // A mark set in one pane is a mark of the document: the other pane jumps to it.
    first->textCursor()->setPosition(12);
    first->markSetUnset();
    second->setFocus();
    // The window must be active for the focus set on the second pane to make it the action's
    // target.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    second->textCursor()->setPosition(0);
    act(w, "action_NextMark")->trigger();
    QCOMPARE(second->cursorPosition(), 12);
    // The first pane's cursor stays where it set the mark; only the focused pane moved.
    QCOMPARE(first->cursorPosition(), 12);
    // Text typed in front of it moves it for both.
    second->textCursor()->setPosition(0);
    // Two characters inserted before the mark shift it from 12 to 14 in the shared document.
    second->insertText(QStringLiteral("xx"));
    first->textCursor()->setPosition(0);
    QVERIFY(first->jumpToNextMark(false));
    QCOMPARE(first->cursorPosition(), 14);
}

void TestMainWindowEdit::lineBreakWinWidthSetsTheType()
{
    Fixture f;
    // A single 500-character line, so wrapping at the window width actually changes how it is laid
    // out.
    const QString a = f.write(QStringLiteral("w.txt"), QByteArray(500, 'x') + "\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    QAction *wrap = act(w, "action_LineBreakWinWidth");
    const bool was = view->typeSettings()->flag(TypeSettings::Flag::LineBreakWinWidth);
    // The action is checkable, so trigger() flips the state that setChecked has just set.
    wrap->setChecked(!was);
    wrap->trigger();
    // trigger() toggled the check back and forth: the state after it is what counts.
    QCOMPARE(view->typeSettings()->flag(TypeSettings::Flag::LineBreakWinWidth), wrap->isChecked());
    // The view's line manager follows the same flag, so the layout changes along with the setting.
    QCOMPARE(view->viewLineMgr()->lineBreak(), wrap->isChecked());
    // Puts the flag back to its starting value so that later tests see the type's setting as it
    // was.
    view->typeSettings()->setFlag(TypeSettings::Flag::LineBreakWinWidth, was);
}

// QTEST_MAIN builds the application and runs each private slot in turn; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainWindowEdit)
#include "test_MainWindowEdit.moc"
