/*
 * Checks the window's own commands by making a window through AppTest::Fixture, finding each
 * action by object name on the window's form, triggering it, and reading back the view, type
 * settings, global settings or window field it should change. Each test builds its own Fixture,
 * and initTestCase hands the temporary settings directory to the process once, before any test
 * runs. Tests that use makeShown and QTRY waits need real keyboard focus, because some commands
 * act only on the focused view. Others move the focus into a stray QLineEdit to show what a
 * command does without it.
 */
#include "AppTestUtil.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QtTest>

#include "GlobalSettings.h"
#include "Document.h"
#include "TextCursor.h"
#include "TypeSettings.h"

using AppTest::Fixture;

namespace {
// Finds an action by object name through the window's form. The name is taken as Latin-1, so plain
// ASCII names match as written.
QAction *act(MainWindow &w, const char *name)
{
    return w.form().action(QString::fromLatin1(name));
}

// The page of a tab as a splitter, or null when that page is not a QSplitter.
// lineNumbersFollowTheType uses it to reach the second pane after a split.
QSplitter *pageAt(MainWindow &w, int index)
{
    return qobject_cast<QSplitter *>(w.tabWidget()->widget(index));
}
} // namespace

// The window's own commands: overwrite and box modes, line numbers, tab widths, pictures and animation, the vi key
// sets, and jumping from the panes.
class TestMainWindowActions : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. It passes the temporary directory's path, which lives as
    // long as this object, so the directory outlasts every test.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void ownCommandsAreEnabled();
    void insRepModeOverwrites();
    void boxSelectionModeToggles();
    void lineNumbersFollowTheType();
    void tabWidthIsSharedByTheType();
    void tabWidthNeedsTheFocus();
    void tabWidthMenuFromTheKeyboard();
    void deletedCharAnimationReachesViews();
    void pictureSettingFollowsTheAction();
    void viShortcutsMoveKeys();
    void jumpToLineFocusesTheView();
    void viCommandCheckedAtStart();
    void handOverBringsMinimisedWindowBack();
    void currentViewCommandsActWithoutFocus();

private:
    // Removed with its files when the test object is destroyed, since QTemporaryDir removes itself
    // by default.
    QTemporaryDir m_settings;
};

// QVERIFY2 reports the name of the first listed action that a fresh window leaves disabled.
void TestMainWindowActions::ownCommandsAreEnabled()
{
    Fixture f;
    MainWindow &w = f.make();
    for (const char *name :
         {"action_InsRepMode", "action_BoxSelectionMode", "action_LineNumber", "action_DeletedCharAnimation",
          "action_PictureAtRightBottom", "action_Tab2", "action_Tab4", "action_Tab8", "action_Test",
          "action_MarkSetUnset", "action_AssociatedParen", "action_SelectToAssocParen", "action_ScrollCurTopOfScreen",
          "action_ScrollCurCenterOfScreen", "action_ScrollCurBottomOfScreen", "action_Collapse",
          "action_CollapseAll", "action_Lesson1", "action_StartPage"})
        QVERIFY2(act(w, name)->isEnabled(), name);
}

void TestMainWindowActions::insRepModeOverwrites()
{
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("abc"));
    view->textCursor()->setPosition(0);
    // A fresh window starts in insert mode.
    QVERIFY(!w.overwriteMode());

    act(w, "action_InsRepMode")->trigger();
    // Both the field and the accessor are checked, so neither can drift from the other.
    QVERIFY(w.m_overwriteMode);
    QVERIFY(w.overwriteMode());
    // The label follows the vi mode alone.
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("modeLabel"))->text(), QStringLiteral("INS"));
    // Typing at position 0 over "abc" replaces 'a', giving "Xbc", and leaves the cursor at 1. Back
    // in insert mode, "Y" goes in at 1 and nothing is replaced, giving "XYbc".
    view->insertTypedText(QStringLiteral("X"));
    QCOMPARE(view->allText(), QStringLiteral("Xbc"));

    act(w, "action_InsRepMode")->trigger();
    QVERIFY(!w.overwriteMode());
    view->insertTypedText(QStringLiteral("Y"));
    QCOMPARE(view->allText(), QStringLiteral("XYbc"));
}

void TestMainWindowActions::boxSelectionModeToggles()
{
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    QAction *box = act(w, "action_BoxSelectionMode");
    box->trigger();
    QVERIFY(view->isBoxSelectionMode());
    QVERIFY(box->isChecked());
    box->trigger();
    QVERIFY(!view->isBoxSelectionMode());
    QVERIFY(!box->isChecked());

    // Another tab takes its own state; back again shows the box mode of the first.
    box->trigger();
    // Called directly, not through an action. The unchecked box that follows expects the new tab's
    // own box mode, which is off.
    w.on_action_New_triggered();
    QVERIFY(!box->isChecked());
    w.tabWidget()->setCurrentIndex(0);
    QVERIFY(box->isChecked());
}

void TestMainWindowActions::lineNumbersFollowTheType()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.cpp"), "int a;\n");
    const QString b = f.write(QStringLiteral("b.cpp"), "int b;\n");
    const QString t = f.write(QStringLiteral("t.txt"), "text\n");
    MainWindow &w = f.make({a, b, t});
    EditView *va = f.view(0);
    EditView *vb = f.view(1);
    EditView *vt = f.view(2);
    w.tabWidget()->setCurrentIndex(1);
    // The pane split is tab 1, so the b.cpp view gets a second view of the same type.
    w.splitWinodw(true);
    auto *vb2 = qobject_cast<EditView *>(pageAt(w, 1)->widget(1));
    QVERIFY(vb2);
    // Read from va although tab 1 is current. Both .cpp files share one type, so either view gives
    // the same flag.
    const bool was = va->typeSettings()->flag(TypeSettings::Flag::LineNum);
    const bool txtWas = vt->isLineNumberVisible();

    QAction *lineNumber = act(w, "action_LineNumber");
    QCOMPARE(lineNumber->isChecked(), was);
    lineNumber->trigger();
    QCOMPARE(va->typeSettings()->flag(TypeSettings::Flag::LineNum), !was);
    // The flip reaches a view on a tab that is not current and the new split pane, because the
    // setting belongs to the type and not to a view.
    for (EditView *v : {va, vb, vb2})
        QCOMPARE(v->isLineNumberVisible(), !was);
    // The .txt view has another type, so its line numbers stay as they were.
    QCOMPARE(vt->isLineNumberVisible(), txtWas);

    // Another type's tab shows its own setting.
    w.tabWidget()->setCurrentIndex(2);
    QCOMPARE(lineNumber->isChecked(), vt->typeSettings()->flag(TypeSettings::Flag::LineNum));
}

void TestMainWindowActions::tabWidthIsSharedByTheType()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.cpp"), "\tint a;\n");
    const QString b = f.write(QStringLiteral("b.cpp"), "\tint b;\n");
    const QString t = f.write(QStringLiteral("t.txt"), "\ttext\n");
    MainWindow &w = f.makeShown({a, b, t});
    EditView *va = f.view(0);
    EditView *vb = f.view(1);
    EditView *vt = f.view(2);
    const int txtWidth = vt->typeSettings()->number(TypeSettings::Number::TabWidth);
    w.tabWidget()->setCurrentIndex(1);
    // Waits until the view has the keyboard. Without focus the width commands do nothing, as
    // tabWidthNeedsTheFocus shows.
    QTRY_VERIFY(vb->hasFocus());

    // Two clicks in a row can leave both Tab2 and Tab4 checked. Only the last one sets the width,
    // so both .cpp views end at 4.
    act(w, "action_Tab2")->trigger();
    act(w, "action_Tab4")->trigger();
    QCOMPARE(va->typeSettings()->number(TypeSettings::Number::TabWidth), 4);
    QCOMPARE(vb->typeSettings()->number(TypeSettings::Number::TabWidth), 4);
    QCOMPARE(vt->typeSettings()->number(TypeSettings::Number::TabWidth), txtWidth);

    // The menu shows the width of the focused view, whatever the clicks left checked.
    QMenu *menu = w.form().menu(QStringLiteral("menu_TabWidth"));
    QVERIFY(menu);
    // Emits the menu's aboutToShow signal by name, as opening the menu would. The checks are then
    // rebuilt from the focused view's width, 4.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QVERIFY(!act(w, "action_Tab2")->isChecked());
    QVERIFY(act(w, "action_Tab4")->isChecked());
    QVERIFY(!act(w, "action_Tab8")->isChecked());
}

void TestMainWindowActions::tabWidthNeedsTheFocus()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.cpp"), "\tint a;\n");
    MainWindow &w = f.makeShown({a});
    EditView *va = f.view(0);
    // The width is set to 8 first, so any change made by Tab2 would show up as 2.
    va->typeSettings()->setNumber(TypeSettings::Number::TabWidth, 8);
    // A child of the window, so it is deleted with the window.
    auto *elsewhere = new QLineEdit(&w);
    elsewhere->show();
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    // The keyboard is in the line edit, so the command has no view to act on and the width stays
    // 8.
    act(w, "action_Tab2")->trigger();
    QCOMPARE(va->typeSettings()->number(TypeSettings::Number::TabWidth), 8);
}

// The View menu and its TabWidth submenu opened from the keyboard show the width of the current view, whatever
// earlier clicks left checked, and a width chosen there reaches the view.
void TestMainWindowActions::tabWidthMenuFromTheKeyboard()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.cpp"), "\tint a;\n");
    MainWindow &w = f.makeShown({a});
    EditView *va = f.view(0);
    va->typeSettings()->setNumber(TypeSettings::Number::TabWidth, 4);
    // Leaves the checks wrong on purpose, with 2 and 8 checked while the width is 4, so the test
    // shows that opening the menu corrects them.
    act(w, "action_Tab2")->setChecked(true);
    act(w, "action_Tab4")->setChecked(false);
    act(w, "action_Tab8")->setChecked(true);
    va->setFocus();
    QTRY_VERIFY(va->hasFocus());

    QMenu *view = w.form().menu(QStringLiteral("menu_View"));
    QMenu *tabWidth = w.form().menu(QStringLiteral("menu_TabWidth"));
    // Alt+V opens the View menu through its mnemonic on whatever widget holds the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(view));
    QTest::keyClick(view, Qt::Key_T);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(tabWidth));
    QVERIFY(!act(w, "action_Tab2")->isChecked());
    QVERIFY(act(w, "action_Tab4")->isChecked());
    QVERIFY(!act(w, "action_Tab8")->isChecked());

    // The key 8 in the submenu picks the 8 entry, which closes every popup and sets the width of
    // the current view's type.
    QTest::keyClick(tabWidth, Qt::Key_8);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(va->typeSettings()->number(TypeSettings::Number::TabWidth), 8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(view));
    QTest::keyClick(view, Qt::Key_T);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(tabWidth));
    QVERIFY(!act(w, "action_Tab2")->isChecked());
    QVERIFY(!act(w, "action_Tab4")->isChecked());
    QVERIFY(act(w, "action_Tab8")->isChecked());
    // Escape is sent to both menus, so no popup stays open when the window goes.
    QTest::keyClick(tabWidth, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestMainWindowActions::deletedCharAnimationReachesViews()
{
    Fixture f;
    MainWindow &w = f.make();
    QAction *animation = act(w, "action_DeletedCharAnimation");
    QCOMPARE(animation->isChecked(), w.m_deletedCharAnimation);
    // Checked first, so the trigger, which toggles a checkable action, always leaves it off,
    // whatever the starting value was.
    animation->setChecked(true);
    animation->trigger();
    QVERIFY(!w.m_deletedCharAnimation);
    QVERIFY(!f.view(0)->deletedCharAnimation());
    // New views take the window's value.
    w.on_action_New_triggered();
    QVERIFY(!f.view(1)->deletedCharAnimation());
}

void TestMainWindowActions::pictureSettingFollowsTheAction()
{
    Fixture f;
    MainWindow &w = f.make();
    QAction *picture = act(w, "action_PictureAtRightBottom");
    const bool was = w.globalSettings()->flag(GlobalSettings::Flag::ViewRtBtmPicture);
    QCOMPARE(picture->isChecked(), was);
    // Each trigger flips the global flag that the action shows.
    picture->trigger();
    QCOMPARE(w.globalSettings()->flag(GlobalSettings::Flag::ViewRtBtmPicture), !was);
}

void TestMainWindowActions::viShortcutsMoveKeys()
{
    Fixture f;
    MainWindow &w = f.make();
    // Ctrl+F belongs to Search in the normal key set and to ScrollDownPage in the vi set.
    // Switching sets moves the key rather than sharing it.
    const QKeySequence ctrlF(QStringLiteral("Ctrl+F"));
    w.applyViShortcuts();
    QVERIFY(act(w, "action_Search")->shortcut().isEmpty());
    QCOMPARE(act(w, "action_ScrollDownPage")->shortcut(), ctrlF);
    QCOMPARE(act(w, "action_ExposeBottomOfScreen")->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    // Switching back must also clear the vi-only bindings; ScrollDownPage losing Ctrl+F shows
    // this.
    w.applyNormalShortcuts();
    QCOMPARE(act(w, "action_Search")->shortcut(), ctrlF);
    QVERIFY(act(w, "action_ScrollDownPage")->shortcut().isEmpty());
    QCOMPARE(act(w, "action_Decrement")->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
}

void TestMainWindowActions::jumpToLineFocusesTheView()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "zero\none\ntwo\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    auto *elsewhere = new QLineEdit(&w);
    elsewhere->show();
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    // Invoked by name through the meta-object, so jumpToLine must be a slot or invokable;
    // invokeMethod returns false otherwise. The jump also takes the keyboard from the line edit.
    QVERIFY(QMetaObject::invokeMethod(&w, "jumpToLine", Q_ARG(int, 2)));
    QCOMPARE(view->cursorPosition(), view->lineStartPosition(2));
    QTRY_VERIFY(view->hasFocus());

    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    // setFocusCurView, called the same way, gives the keyboard back to the current view.
    QVERIFY(QMetaObject::invokeMethod(&w, "setFocusCurView"));
    QTRY_VERIFY(view->hasFocus());
}

void TestMainWindowActions::viCommandCheckedAtStart()
{
    Fixture f;
    {
        // Scoped, so the setting is written and its object is gone before make() reads the store
        // at start-up.
        GlobalSettings stored(&f.store());
        stored.setFlag(GlobalSettings::Flag::viCommand, true);
        stored.write();
    }
    MainWindow &w = f.make();
    QVERIFY(act(w, "action_viCommand")->isChecked());
}

void TestMainWindowActions::handOverBringsMinimisedWindowBack()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    MainWindow &w = f.makeShown();
    w.showMinimized();
    QVERIFY(w.isMinimized());
    // A path handed over as UTF-8 bytes restores the minimised window and opens the file in the
    // current tab.
    w.onRecieved(a.toUtf8());
    QVERIFY(!w.isMinimized());
    QCOMPARE(f.view(w.tabWidget()->currentIndex())->fullPath(), a);
}

// With the keys in another widget (the find box), the pair and mark commands still act on the current view.
void TestMainWindowActions::currentViewCommandsActWithoutFocus()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.cpp"), "f(x);\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    auto *elsewhere = new QLineEdit(&w);
    elsewhere->show();
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    // Position 1 is the '(' of "f(x);", and its partner ')' is at 3.
    view->textCursor()->setPosition(1);

    act(w, "action_AssociatedParen")->trigger();
    QCOMPARE(view->cursorPosition(), 3);
    // Selecting back to the partner puts the cursor at 1, with the text between 1 and 3 selected.
    act(w, "action_SelectToAssocParen")->trigger();
    QCOMPARE(view->cursorPosition(), 1);
    QVERIFY(view->hasSelection());

    // getMarks fills the vector and returns the count, so the count is compared directly.
    std::vector<Mark> marks;
    QCOMPARE(view->document()->getMarks(marks), 0);
    // The same command sets a mark and then removes it, so the count goes 0, 1, 0.
    act(w, "action_MarkSetUnset")->trigger();
    QCOMPARE(view->document()->getMarks(marks), 1);
    act(w, "action_MarkSetUnset")->trigger();
    QCOMPARE(view->document()->getMarks(marks), 0);
    // None of these commands takes the keyboard from the line edit.
    QVERIFY(elsewhere->hasFocus());
}

// QTEST_MAIN creates the application and runs the slots in order. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestMainWindowActions)
#include "test_MainWindowActions.moc"
