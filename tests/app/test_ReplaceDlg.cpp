// The replace dialog driven offscreen on a real window: replace-all with its report, undo and redo from the
// dialog, the selection range, escapes, expressions with back references, the histories, and the F4 command.
#include "AppTestUtil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "Document.h"
#include "GlobalSettings.h"
#include "HangWatchdog.h"
#include "MakerSite.h"
#include "ReplaceDlg.h"
#include "TextCursor.h"

using AppTest::Fixture;

namespace {
// findChild looks the widget up by its object name and gives null when there is none, which
// formHasItsWidgets checks for each button.
template <typename T>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Builds a window on one file, a.txt, holding the given text, and takes its first view.
struct DlgFixture
{
    explicit DlgFixture(const QByteArray &text)
    {
        window = &f.make({f.write(QStringLiteral("a.txt"), text)});
        view = f.view(0);
    }
    std::unique_ptr<ReplaceDlg> open()
    {
        // Each call makes a new dialog on the view, the window's settings and the fixture's store.
        // The unique_ptr deletes it when the test's scope ends.
        return std::make_unique<ReplaceDlg>(view, window->globalSettings(), window, &f.store());
    }
    // Reads a history list, for example findStringList, from the fixture's store.
    QStringList list(const char *key) { return f.store().value(QString::fromLatin1(key)).toStringList(); }
    QString status() const { return window->statusBar()->currentMessage(); }

    Fixture f;
    // window and view point at objects made through f, which is declared first and so is built
    // before the constructor body uses it.
    MainWindow *window = nullptr;
    EditView *view = nullptr;
};
} // namespace

class TestReplaceDlg : public QObject
{
    Q_OBJECT

private slots:
    // Sets the process up on a temporary settings directory that lives as long as the test object.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void formHasItsWidgets();
    void expandEscapes_data();
    void expandEscapes();
    void replaceTextFollowsTheOptions();
    void replaceAllReportsAndUndoesInOneStep();
    void replaceAllNothingStillRecordsHistories();
    void replaceAllWithoutFindTextRecordsNothing();
    void replaceAllInSelectionThenUndoRestoresIt();
    void expressionWithBackReferences();
    void nestedLookBehindsInASelection();
    void invalidExpressionIsReported();
    void findAndReplaceFind();
    void emptyMatchesInASelection();
    void emptyMatchesTheLibraryShouldRefuse_data();
    void emptyMatchesTheLibraryShouldRefuse();
    void typingAfterReplaceAllIsUndoneAlone();
    void reportGoesWithTheTextItDescribes_data();
    void reportGoesWithTheTextItDescribes();
    void historiesKeep16();
    void replaceCommandOpensOverTheView();
    void optionsReachTheWindowAtOnce();
    void helpOnlyWithAMakerSite();

private:
    QTemporaryDir m_settings;
};

void TestReplaceDlg::formHasItsWidgets()
{
    DlgFixture d("text\n");
    auto dlg = d.open();
    QCOMPARE(dlg->windowTitle(), QStringLiteral("ReplaceDlg"));
    QCOMPARE(child<QCheckBox>(dlg.get(), "escapeSeq")->text(), QStringLiteral("Esc seq (e.g. &\\n \\t) in Replace"));
    QVERIFY(child<QCheckBox>(dlg.get(), "escapeSeq")->isChecked());
    QVERIFY(child<QRadioButton>(dlg.get(), "wholeDoc")->isChecked());
    // Neither combo box has a completer.
    QVERIFY(!child<QComboBox>(dlg.get(), "findString")->completer());
    QVERIFY(!child<QComboBox>(dlg.get(), "replaceString")->completer());
    QVERIFY(!child<QPushButton>(dlg.get(), "close")->icon().isNull());
    QVERIFY(!child<QPushButton>(dlg.get(), "undo")->icon().isNull());
    for (const char *name : {"findForward", "findBackward", "replaceFind", "replaceAll", "undo", "redo", "close",
                             "regexpHelp"})
        QVERIFY2(child<QPushButton>(dlg.get(), name), name);
    // Close rejects.
    QSignalSpy rejected(dlg.get(), &QDialog::rejected);
    child<QPushButton>(dlg.get(), "close")->click();
    QCOMPARE(rejected.size(), 1);
}

void TestReplaceDlg::expandEscapes_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("tab") << "a\\tb" << "a\tb";
    QTest::newRow("lf cr") << "\\n\\r" << "\n\r";
    QTest::newRow("backslash") << "a\\\\b" << "a\\b";
    // Any other escaped character stands for itself, so \q gives q and \& gives &.
    QTest::newRow("other") << "\\q\\&" << "q&";
    QTest::newRow("lone backslash at the end") << "ab\\" << "ab\\";
    QTest::newRow("only a backslash") << "\\" << "\\";
    QTest::newRow("escaped backslash at the end") << "ab\\\\" << "ab\\";
    // Without the expression option there are no back references, so \1 is only an escaped 1.
    QTest::newRow("digits stay digits") << "\\1" << "1";
    QTest::newRow("plain") << "plain" << "plain";
}

void TestReplaceDlg::expandEscapes()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ReplaceDlg::expandEscapes(in), out);
}

void TestReplaceDlg::replaceTextFollowsTheOptions()
{
    DlgFixture d("text\n");
    auto dlg = d.open();
    dlg->setReplaceString(QStringLiteral("a\\tb"));
    QCOMPARE(dlg->replaceText(), QStringLiteral("a\tb"));
    // With the option off, the text is taken as typed.
    dlg->setEscapeSeq(false);
    QCOMPARE(dlg->replaceText(), QStringLiteral("a\\tb"));
    dlg->setEscapeSeq(true);
    // The dialog follows the window's RegExp flag at once. With expressions on, the escapes are
    // left for the replacement itself, so replaceText stays raw. replaceString always gives the
    // text as typed.
    d.window->globalSettings()->setFlag(GlobalSettings::Flag::RegExp, true);
    QCOMPARE(dlg->replaceText(), QStringLiteral("a\\tb"));
    QCOMPARE(dlg->replaceString(), QStringLiteral("a\\tb"));
}

void TestReplaceDlg::replaceAllReportsAndUndoesInOneStep()
{
    const QByteArray text = "one two one\ntwo one\n";
    DlgFixture d(text);
    auto dlg = d.open();
    dlg->setFindText(QStringLiteral("one"));
    dlg->setReplaceString(QStringLiteral("1\\t"));
    child<QPushButton>(dlg.get(), "replaceAll")->click();
    // Three hits, each replaced by 1 followed by a tab.
    QCOMPARE(d.view->allText(), QStringLiteral("1\t two 1\t\ntwo 1\t\n"));
    QVERIFY2(QRegularExpression(QStringLiteral("^3 replaced, [0-9]+\\.[0-9]{3} seconds elapsed\\.$"))
                 .match(d.status())
                 .hasMatch(),
             qPrintable(d.status()));
    QVERIFY(d.view->isModified());
    child<QPushButton>(dlg.get(), "undo")->click();
    QCOMPARE(d.view->allText(), QString::fromUtf8(text));
    // One undo takes back all three replacements, and nothing is left to undo, because the file
    // was unchanged before.
    QVERIFY(!d.view->document()->canUndo());
    QVERIFY(!d.view->isModified());
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]{3} seconds elapsed\\.$")).match(d.status()).hasMatch(),
             qPrintable(d.status()));
    child<QPushButton>(dlg.get(), "redo")->click();
    QCOMPARE(d.view->allText(), QStringLiteral("1\t two 1\t\ntwo 1\t\n"));
    // Redo applies them all again and leaves nothing more to redo.
    QVERIFY(!d.view->document()->canRedo());
}

void TestReplaceDlg::replaceAllNothingStillRecordsHistories()
{
    DlgFixture d("abc\n");
    auto dlg = d.open();
    QSignalSpy found(dlg.get(), &ReplaceDlg::findStringChanged);
    dlg->setFindText(QStringLiteral("zzz"));
    dlg->setReplaceString(QStringLiteral("y"));
    dlg->replaceAll();
    QVERIFY(d.status().startsWith(QLatin1String("0 replaced, ")));
    QCOMPARE(d.list("findStringList"), QStringList{"zzz"});
    QCOMPARE(d.list("replaceStringList"), QStringList{"y"});
    // findStringChanged is emitted once, although no hit was found.
    QCOMPARE(found.size(), 1);
    QCOMPARE(d.view->allText(), QStringLiteral("abc\n"));
}

// Replace All with an empty find text leaves both histories as they were: the find box keeps its text and
// RedoReplace still repeats the last real replacement.
void TestReplaceDlg::replaceAllWithoutFindTextRecordsNothing()
{
    Fixture f;
    f.store().setValue(QStringLiteral("findStringList"), QStringList{"cat"});
    f.store().setValue(QStringLiteral("replaceStringList"), QStringList{"dog"});
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "cat cat\n")});
    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // The zero-delay timer runs inside the modal dialog's event loop, which the trigger below
    // starts, and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<ReplaceDlg *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        child<QComboBox>(dlg, "findString")->setEditText(QString());
        child<QComboBox>(dlg, "replaceString")->setEditText(QStringLiteral("x"));
        child<QPushButton>(dlg, "replaceAll")->click();
        dlg->reject();
    });
    w.form().action(QStringLiteral("action_Replace"))->trigger();
    // Neither history took the empty find text or the "x".
    QCOMPARE(f.store().value(QStringLiteral("findStringList")).toStringList(), QStringList{"cat"});
    QCOMPARE(f.store().value(QStringLiteral("replaceStringList")).toStringList(), QStringList{"dog"});
    QCOMPARE(view->allText(), QStringLiteral("cat cat\n"));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // RedoReplace repeats the stored cat to dog replacement, here over both hits.
    w.form().action(QStringLiteral("action_RedoReplace"))->trigger();
    QCOMPARE(view->allText(), QStringLiteral("dog dog\n"));
}

void TestReplaceDlg::replaceAllInSelectionThenUndoRestoresIt()
{
    DlgFixture d("a a\na a\na a\n");
    d.view->textCursor()->setPosition(4);
    // The selection is the second line, including its line end.
    d.view->textCursor()->setPosition(8, true);
    auto dlg = d.open();
    dlg->setSelectedDoc(true);
    dlg->setFindText(QStringLiteral("a"));
    dlg->setReplaceString(QStringLiteral("bb"));
    dlg->replaceAll();
    QCOMPARE(d.view->allText(), QStringLiteral("a a\nbb bb\na a\n"));
    QCOMPARE(d.view->textCursor()->selectionBegin(), 4);
    // Each "a" becomes "bb", so the end moves from 8 to 10.
    QCOMPARE(d.view->textCursor()->selectionEnd(), 10);
    dlg->undo();
    QCOMPARE(d.view->allText(), QStringLiteral("a a\na a\na a\n"));
    QCOMPARE(d.view->textCursor()->selectionBegin(), 4);
    // The undo also puts back the selection as it was before the replacement.
    QCOMPARE(d.view->textCursor()->selectionEnd(), 8);
    // The same range again.
    dlg->replaceAll();
    // After the undo, the restored selection 4 to 8 is used again, so the result is the same.
    QCOMPARE(d.view->allText(), QStringLiteral("a a\nbb bb\na a\n"));
}

void TestReplaceDlg::expressionWithBackReferences()
{
    DlgFixture d("key=value\nx=y\n");
    auto dlg = d.open();
    dlg->setRegExp(true);
    dlg->setFindText(QStringLiteral("(\\w+)=(\\w+)"));
    // Under the expression option, \2 and \1 refer to the groups and \t still gives a tab.
    dlg->setReplaceString(QStringLiteral("\\2\\t\\1"));
    dlg->replaceAll();
    QCOMPARE(d.view->allText(), QStringLiteral("value\tkey\ny\tx\n"));
    // Setting the option in the dialog also sets the window's global flag.
    QVERIFY(d.window->globalSettings()->flag(GlobalSettings::Flag::RegExp));
}

// Over a selection that starts inside the line, and from the e with the find buttons, the hits are those perl gives:
// the searches see as far back as the nested look-behinds reach.
void TestReplaceDlg::nestedLookBehindsInASelection()
{
    DlgFixture d("abcdefg\nabcdefg\n");
    d.view->textCursor()->setPosition(4);
    auto dlg = d.open();
    dlg->setRegExp(true);
    dlg->setFindText(QStringLiteral("(?<=(?<=abc)def)g|e"));
    dlg->setReplaceString(QStringLiteral("X"));
    child<QPushButton>(dlg.get(), "findForward")->click();
    // The cursor sits on the e at 4, which is passed over. The g at 6 is the next hit, since def
    // and abc come before it.
    QCOMPARE(d.view->textCursor()->selectionBegin(), 6);
    child<QPushButton>(dlg.get(), "findBackward")->click();
    // Backward from the g, the e at 4 is found again.
    QCOMPARE(d.view->textCursor()->selectionBegin(), 4);
    d.view->textCursor()->setPosition(12);
    // The second line starts at 8, so 12 to 15 covers "efg" and its line end, with "abcd" before
    // the selection.
    d.view->textCursor()->setPosition(15, true);
    dlg->setSelectedDoc(true);
    child<QPushButton>(dlg.get(), "replaceAll")->click();
    QCOMPARE(d.view->allText(), QStringLiteral("abcdefg\nabcdXfX\n"));
    // The e at 12 and the g at 14 are replaced; the look-behinds read "abcdef" before the
    // selection to accept the g.
    QVERIFY2(d.status().startsWith(QLatin1String("2 replaced, ")), qPrintable(d.status()));
    dlg->setSelectedDoc(false);
    child<QPushButton>(dlg.get(), "replaceAll")->click();
    QCOMPARE(d.view->allText(), QStringLiteral("abcdXfX\nabcdXfX\n"));
}

void TestReplaceDlg::invalidExpressionIsReported()
{
    DlgFixture d("(a\n");
    auto dlg = d.open();
    dlg->setRegExp(true);
    dlg->setFindText(QStringLiteral("(a"));
    dlg->replaceAll();
    // The status carries the expression library's own message together with a count of 0.
    QVERIFY2(d.status().contains(QLatin1String("missing closing parenthesis")), qPrintable(d.status()));
    QVERIFY(d.status().contains(QLatin1String("0 replaced")));
    dlg->findForward();
    // The find buttons report the same error.
    QVERIFY(d.status().contains(QLatin1String("missing closing parenthesis")));
}

void TestReplaceDlg::findAndReplaceFind()
{
    DlgFixture d("cat dog cat dog cat\n");
    auto dlg = d.open();
    QSignalSpy found(dlg.get(), &ReplaceDlg::findStringChanged);
    dlg->setFindText(QStringLiteral("cat"));
    dlg->setReplaceString(QStringLiteral("cow"));
    // From the position after the cursor: the hit at the cursor is passed over.
    dlg->findForward();
    // The hit at 0 is under the cursor and is passed over, so the next one, at 8, is selected.
    QCOMPARE(d.view->textCursor()->selectionBegin(), 8);
    QCOMPARE(found.size(), 1);
    dlg->replaceFind();
    QCOMPARE(d.view->allText(), QStringLiteral("cat dog cow dog cat\n"));
    // replaceFind replaces the selected hit and then selects the next hit, at 16.
    QCOMPARE(d.view->textCursor()->selectionBegin(), 16);
    QCOMPARE(d.list("replaceStringList"), QStringList{"cow"});
    // The selection is no hit any more after the user moved it: nothing is replaced, the next hit is found.
    d.view->textCursor()->setPosition(1);
    d.view->textCursor()->setPosition(4, true);
    // The moved selection, 1 to 4, is not a hit, so nothing is replaced; the search goes on from
    // there to the hit at 16.
    dlg->replaceFind();
    QCOMPARE(d.view->allText(), QStringLiteral("cat dog cow dog cat\n"));
    QCOMPARE(d.view->textCursor()->selectionBegin(), 16);
    dlg->findBackward();
    QCOMPARE(d.view->textCursor()->selectionBegin(), 0);
    // Repeated searches for the same text leave a single entry in the history.
    QCOMPARE(d.list("findStringList"), QStringList{"cat"});
}

// ^ replaced in a selection of lines: the text goes in at the start of each selected line and of no other; Replace
// and find puts it at the empty hit found and goes on to the next line.
void TestReplaceDlg::emptyMatchesInASelection()
{
    const QString text = QStringLiteral("one\ntwo\nthree\nfour\n");
    DlgFixture d(text.toUtf8());
    d.view->textCursor()->setPosition(4);
    // The selection covers "two" and "three" with their line ends and stops at 14, the start of
    // "four", whose ^ is not replaced.
    d.view->textCursor()->setPosition(14, true);
    auto dlg = d.open();
    dlg->setRegExp(true);
    dlg->setSelectedDoc(true);
    dlg->setFindText(QStringLiteral("^"));
    dlg->setReplaceString(QStringLiteral("> "));
    child<QPushButton>(dlg.get(), "replaceAll")->click();
    QCOMPARE(d.view->allText(), QStringLiteral("one\n> two\n> three\nfour\n"));
    QVERIFY2(d.status().startsWith(QLatin1String("2 replaced, ")), qPrintable(d.status()));
    QCOMPARE(d.view->textCursor()->selectionBegin(), 4);
    // Each of the two insertions adds 2, so the end moves from 14 to 18.
    QCOMPARE(d.view->textCursor()->selectionEnd(), 18);
    child<QPushButton>(dlg.get(), "undo")->click();
    QCOMPARE(d.view->allText(), text);
    d.view->textCursor()->setPosition(0);
    child<QPushButton>(dlg.get(), "findForward")->click();
    // The empty hit at 0 is under the cursor and is passed over. The next one, at 4, becomes the
    // cursor position with no selection, since the hit is empty.
    QCOMPARE(d.view->cursorPosition(), 4);
    QVERIFY(!d.view->hasSelection());
    child<QPushButton>(dlg.get(), "replaceFind")->click();
    QCOMPARE(d.view->allText(), QStringLiteral("one\n> two\nthree\nfour\n"));
    // The "> " goes in at 4, and the search moves on to the start of "three", which is now at 8 +
    // 2 = 10.
    QCOMPARE(d.view->cursorPosition(), 10);
}

// Behind a look-ahead, (*ACCEPT) makes the library's JIT give an empty match right where the one before ended:
// Replace All still replaces once and returns, and the find buttons stop on the empty hits.
void TestReplaceDlg::emptyMatchesTheLibraryShouldRefuse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("result");
    // In both rows the second line starts at 2, so second is 2.
    QTest::addColumn<int>("second"); // the next empty hit after the first, in the text as it was

    QTest::newRow("a") << "a\na\n" << "(?=a)(?:x|(*ACCEPT))y" << "Xa\nXa\n" << 2;
    QTest::newRow("a blank") << " \n \n" << "(?=\\W)(?:x|(*ACCEPT))\\*" << "X \nX \n" << 2;
}

void TestReplaceDlg::emptyMatchesTheLibraryShouldRefuse()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, result);
    QFETCH(int, second);
    // The watchdog reports the named step if the dialog never returns.
    HangWatchdog watchdog("the replace dialog on empty matches the library should refuse");
    DlgFixture d(text.toUtf8());
    auto dlg = d.open();
    dlg->setRegExp(true);
    dlg->setFindText(pattern);
    dlg->setReplaceString(QStringLiteral("X"));
    // From the start the search begins one unit on; backward it finds the first again.
    child<QPushButton>(dlg.get(), "findForward")->click();
    QCOMPARE(d.view->cursorPosition(), second);
    QVERIFY(!d.view->hasSelection());
    child<QPushButton>(dlg.get(), "findBackward")->click();
    QCOMPARE(d.view->cursorPosition(), 0);
    child<QPushButton>(dlg.get(), "replaceAll")->click();
    QCOMPARE(d.view->allText(), result);
    // Each line's first hit is replaced once, two in all, and Replace All ends instead of
    // repeating on the empty match.
    QVERIFY2(d.status().startsWith(QLatin1String("2 replaced, ")), qPrintable(d.status()));
    child<QPushButton>(dlg.get(), "undo")->click();
    QCOMPARE(d.view->allText(), text);
}

// Typed text, Replace All, typed text again: Ctrl+Z takes back only the last typing, then the replacements.
void TestReplaceDlg::typingAfterReplaceAllIsUndoneAlone()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "")});
    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(view, QStringLiteral("xAyA"));
    // The steps run on the ReplaceDlg that F4 opens below; A is replaced by nothing.
    AppTest::answerDialog<ReplaceDlg>([](ReplaceDlg &dlg) {
        dlg.setRegExp(false);
        dlg.setFindText(QStringLiteral("A"));
        dlg.setReplaceString(QString());
        child<QPushButton>(&dlg, "replaceAll")->click();
        dlg.reject();
    });
    QTest::keyClick(view, Qt::Key_F4);
    QCOMPARE(view->allText(), QStringLiteral("xy"));
    // Back in the window, as the user is when the dialog has gone.
    w.activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // Key_Z without a modifier types "z".
    QTest::keyClick(view, Qt::Key_Z);
    QCOMPARE(view->allText(), QStringLiteral("xyz"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // The first Ctrl+Z removes only the "z".
    QCOMPARE(view->allText(), QStringLiteral("xy"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // The second Ctrl+Z takes back both replacements together, restoring the typed "xAyA".
    QCOMPARE(view->allText(), QStringLiteral("xAyA"));
}

void TestReplaceDlg::reportGoesWithTheTextItDescribes_data()
{
    QTest::addColumn<QKeySequence>("key");
    // laterMessage says whether the window shows another message before the key is pressed.
    QTest::addColumn<bool>("laterMessage");
    QTest::newRow("undone in the view") << QKeySequence(QStringLiteral("Ctrl+Z")) << false;
    QTest::newRow("typed into") << QKeySequence(QStringLiteral("Q")) << false;
    // Ctrl+N is the row where the window goes on to another text.
    QTest::newRow("another text followed") << QKeySequence(QStringLiteral("Ctrl+N")) << false;
    QTest::newRow("a later message stays") << QKeySequence(QStringLiteral("Ctrl+Z")) << true;
}

// The replace-all report is about the text it changed: it goes when that text changes again or the window follows
// another text, and it says its unit.
void TestReplaceDlg::reportGoesWithTheTextItDescribes()
{
    QFETCH(QKeySequence, key);
    QFETCH(bool, laterMessage);
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "xAyA")});
    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    AppTest::answerDialog<ReplaceDlg>([](ReplaceDlg &dlg) {
        dlg.setRegExp(false);
        dlg.setFindText(QStringLiteral("A"));
        dlg.setReplaceString(QStringLiteral("B"));
        child<QPushButton>(&dlg, "replaceAll")->click();
        dlg.reject();
    });
    QTest::keyClick(view, Qt::Key_F4);
    QCOMPARE(view->allText(), QStringLiteral("xByB"));
    const QString report = w.statusBar()->currentMessage();
    // The report gives the two replacements and the time with three decimals.
    QVERIFY2(QRegularExpression(QStringLiteral("^2 replaced, [0-9]+\\.[0-9]{3} seconds elapsed\\.$")).match(report).hasMatch(),
             qPrintable(report));
    w.activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // The window following the view again says nothing new about it.
    QCOMPARE(w.statusBar()->currentMessage(), report);
    if (laterMessage)
        w.showMessage(QStringLiteral("later"));
    // The first key combination of the sequence is split into its key and its modifiers for
    // keyClick.
    QTest::keyClick(view, key[0].key(), key[0].keyboardModifiers());
    // The key clears the report, but a message shown after it stays.
    QCOMPARE(w.statusBar()->currentMessage(), laterMessage ? QStringLiteral("later") : QString());
}

void TestReplaceDlg::historiesKeep16()
{
    DlgFixture d("x\n");
    d.f.store().setValue(QStringLiteral("findStringList"), QStringList{"old"});
    auto dlg = d.open();
    // The newest stored find text fills the find box when the dialog opens.
    QCOMPARE(dlg->findText(), QStringLiteral("old"));
    for (int i = 0; i < 17; ++i)
        dlg->addStringHistory(QStringLiteral("findStringList"), QStringLiteral("f%1").arg(i));
    QStringList list = d.list("findStringList");
    QCOMPARE(list.size(), 16);
    QCOMPARE(list.first(), QStringLiteral("f16"));
    // Seventeen additions keep the newest 16, from f16 down to f1. f0 and "old" fall off.
    QCOMPARE(list.last(), QStringLiteral("f1"));
    dlg->addStringHistory(QStringLiteral("findStringList"), QStringLiteral("f5"));
    list = d.list("findStringList");
    QCOMPARE(list.first(), QStringLiteral("f5"));
    QCOMPARE(list.count(QStringLiteral("f5")), 1);
    // Adding f5 again moves it to the front without a second copy, so the list stays at 16.
    QCOMPARE(list.size(), 16);
}

void TestReplaceDlg::replaceCommandOpensOverTheView()
{
    Fixture f;
    // The list is stored newest first.
    f.store().setValue(QStringLiteral("findStringList"), QStringList{"newest", "older"});
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "alpha beta\ngamma\n")});
    EditView *view = f.view(0);
    view->setFocus();
    struct Seen
    {
        QString find;
        bool selectedDoc = false;
        bool ignoreCase = false;
    } seen;
    // A one-line selection becomes the find text.
    view->textCursor()->setPosition(6);
    // Positions 6 to 10 are "beta", which lies within the first line.
    view->textCursor()->setPosition(10, true);
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<ReplaceDlg *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        seen = {dlg->findText(), dlg->selectedDoc(), dlg->ignoreCase()};
        dlg->reject();
    });
    w.form().action(QStringLiteral("action_Replace"))->trigger();
    QCOMPARE(seen.find, QStringLiteral("beta"));
    QVERIFY(!seen.selectedDoc);
    // The dialog's case option mirrors the window's IgnoreCase flag.
    QCOMPARE(seen.ignoreCase, w.globalSettings()->flag(GlobalSettings::Flag::IgnoreCase));
    // A selection over lines picks the range and leaves the newest find text.
    view->textCursor()->setPosition(0);
    // The selection runs from the first line into "gamma", which spans lines.
    view->textCursor()->setPosition(13, true);
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<ReplaceDlg *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        seen = {dlg->findText(), dlg->selectedDoc(), false};
        dlg->setLoopSearch(false);
        dlg->reject();
    });
    w.form().action(QStringLiteral("action_Replace"))->trigger();
    QCOMPARE(seen.find, QStringLiteral("newest"));
    QVERIFY(seen.selectedDoc);
    // The loop option reaches the settings when the dialog closes.
    QVERIFY(!w.globalSettings()->flag(GlobalSettings::Flag::LoopSearch));
    // Both the flag and the window's checked action follow the option the dialog was closed with.
    QVERIFY(!w.form().action(QStringLiteral("action_LoopSearch"))->isChecked());
}

void TestReplaceDlg::optionsReachTheWindowAtOnce()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "Abc abc\n")});
    const bool before = w.globalSettings()->flag(GlobalSettings::Flag::IgnoreCase);
    bool duringDialog = before;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<ReplaceDlg *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->setIgnoreCase(!before);
        // The window's action is read while the dialog is still open, to show that it changes at
        // once.
        duringDialog = w.form().action(QStringLiteral("action_IgnoreCase"))->isChecked();
        dlg->setFindText(QStringLiteral("abc"));
        dlg->setReplaceString(QStringLiteral("x"));
        dlg->replaceAll();
        dlg->reject();
    });
    w.form().action(QStringLiteral("action_Replace"))->trigger();
    QCOMPARE(duringDialog, !before);
    QCOMPARE(w.globalSettings()->flag(GlobalSettings::Flag::IgnoreCase), !before);
    // If case was ignored before, the option now matches case, so only the lower-case "abc" is
    // replaced; otherwise both are.
    QCOMPARE(f.view(0)->allText(), before ? QStringLiteral("Abc x\n") : QStringLiteral("x x\n"));
    // The find text reached the find box's history.
    QCOMPARE(w.findString(), QStringLiteral("abc"));
}

void TestReplaceDlg::helpOnlyWithAMakerSite()
{
    DlgFixture d("text\n");
    GlobalSettings *g = d.window->globalSettings();
    g->setText(GlobalSettings::Text::makerSite, QString());
    auto offline = d.open();
    QVERIFY(child<QPushButton>(offline.get(), "regexpHelp")->isHidden());
    // With no site, MakerSite::page gives an empty URL and the help button is hidden.
    QVERIFY(MakerSite::page(g, QStringLiteral("/tln/regexp.html"), QStringLiteral("1")).isEmpty());

    g->setText(GlobalSettings::Text::makerSite, QStringLiteral("http://127.0.0.1:8/"));
    auto online = d.open();
    QVERIFY(!child<QPushButton>(online.get(), "regexpHelp")->isHidden());
    QCOMPARE(MakerSite::page(g, QStringLiteral("/tln/regexp.html"), QStringLiteral("1")).toString(),
             QStringLiteral("http://127.0.0.1:8/tln/regexp.html?from=1"));
    g->setText(GlobalSettings::Text::makerSite, QString());
}

// QTEST_MAIN sets up a QApplication, which the windows and dialogs here need.
QTEST_MAIN(TestReplaceDlg)
#include "test_ReplaceDlg.moc"
