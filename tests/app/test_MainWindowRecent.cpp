/*
 * Tests for the recent and favourite file lists, which live in the fixture's settings store under
 * the FileLists keys, are shown through fixed pools of menu actions and are edited by RemoveFFDlg.
 * Each test builds a Fixture, seeds or reads the store, drives the MainWindow through openFile,
 * actions or keys, then checks both the stored list and the visible action texts. A
 * ScriptedPrompter supplies answers to prompts and records their texts. Modal dialogs are answered
 * by a zero-delay timer queued before the action that opens them, because the dialog's exec would
 * otherwise block the test.
 */
#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "FileLists.h"
#include "RemoveFFDlg.h"

using AppTest::Fixture;
using AppTest::act;

namespace {
// Syncs before reading so the value reflects what has been written to the store's backing file; a
// key never set reads as an empty list.
QStringList stored(Fixture &f, const QString &key)
{
    f.store().sync();
    return f.store().value(key).toStringList();
}

// Only visible actions count: each menu keeps a fixed pool of actions and hides the ones it does
// not need, so the pool's size says nothing about how many files are listed.
QStringList shownTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *a : actions) {
        if (a->isVisible())
            texts << a->text();
    }
    return texts;
}

// Answers the next modal dialog of type Dlg with fn once it is shown; a dialog of another type is closed.
template <class Dlg, class Fn>
void answerDialog(Fn fn)
{
    // The zero-delay timer fires on the next event-loop turn, which runs inside the dialog's own
    // modal loop once the triggering action opens it. If no modal widget is up yet, both casts
    // yield null and nothing happens. Any other dialog is rejected so the test cannot hang on it.
    QTimer::singleShot(0, [fn] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dlg = qobject_cast<Dlg *>(modal))
            fn(*dlg);
        else if (auto *other = qobject_cast<QDialog *>(modal))
            other->reject();
    });
}
} // namespace

// The recent and favourite file lists, their menus and the dialog that removes favourites.
class TestMainWindowRecent : public QObject
{
    Q_OBJECT

private slots:
    // The temporary directory belongs to the test object, so every case in this run shares the one
    // settings path.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void listMenusSitAfterTheFormItems();
    void recentListKeepsNewestWithoutDuplicates();
    void menuTextsAndIcons();
    void oddNamesShowOnOneLine_data();
    void oddNamesShowOnOneLine();
    void recentActionOpensItsFile();
    void newAndSavedAsFilesAreRecent();
    void favouritesOrderedByLastUse();
    void removeDialogListsSortedAndRemoves();
    void removeWorksFromTheKeyboard();
    void removeCommandAnsweredByKeys();
    void removeCommandRefreshesTheMenu();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowRecent::listMenusSitAfterTheFormItems()
{
    Fixture f;
    MainWindow &w = f.make();
    QMenu *recent = w.form().menu(QStringLiteral("menuRecentFiles"));
    QMenu *favourite = w.form().menu(QStringLiteral("menuFavoriteFiles"));
    // The recent menu is a leading separator followed by the pool of MaxFiles file actions.
    QCOMPARE(recent->actions().size(), 1 + FileLists::MaxFiles);
    QVERIFY(recent->actions().first()->isSeparator());
    // The favourite menu holds three fixed items before its pool: Add, Remove, and a third item at
    // index 2 that these checks leave alone.
    QCOMPARE(favourite->actions().size(), 3 + FileLists::MaxFiles);
    QCOMPARE(favourite->actions().at(0), act(w, "actionAddThisFile"));
    QCOMPARE(favourite->actions().at(1), act(w, "action_RemoveFavoriteFile"));
    QCOMPARE(recent->actions().mid(1), w.recentFileActions());
    QCOMPARE(favourite->actions().mid(3), w.favoriteFileActions());
    QVERIFY(act(w, "actionAddThisFile")->isEnabled());
    QVERIFY(act(w, "action_RemoveFavoriteFile")->isEnabled());
    // An empty store shows none.
    QVERIFY(shownTexts(w.recentFileActions()).isEmpty());
}

void TestMainWindowRecent::recentListKeepsNewestWithoutDuplicates()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    QStringList paths;
    // Thirty-seven files, one more than the 36 the stored list keeps, so the first one opened must
    // fall off the end.
    for (int i = 0; i < 37; ++i)
        paths << f.write(QStringLiteral("f%1.txt").arg(i), "x\n");
    // Two names that differ in case only are two entries.
    const QString upper = f.write(QStringLiteral("F0.txt"), "X\n");
    for (const QString &p : paths)
        w.openFile(p);
    QStringList list = stored(f, FileLists::recentKey);
    QCOMPARE(list.size(), 36);
    // Newest first: the last file opened heads the list, and the second file opened is now the
    // oldest entry kept.
    QCOMPARE(list.first(), paths.last());
    QVERIFY(!list.contains(paths.first()));
    QCOMPARE(list.last(), paths.at(1));

    // A listed file comes to the front again, once; closing its tab leaves the list alone.
    w.tabCloseRequested(w.indexOfFile(paths.at(5)));
    // Closing a tab writes nothing, so the stored list is unchanged.
    QCOMPARE(stored(f, FileLists::recentKey), list);
    w.openFile(paths.at(5));
    w.openFile(paths.at(7)); // already open: only switches
    list = stored(f, FileLists::recentKey);
    QCOMPARE(list.size(), 36);
    // Reopening paths.at(5) moves it to the front without a second copy, and switching to the
    // already open paths.at(7) does not move that file.
    QCOMPARE(list.first(), paths.at(5));
    QCOMPARE(list.count(paths.at(5)), 1);

    w.openFile(upper);
    list = stored(f, FileLists::recentKey);
    // The name that differs only in case heads the list as its own entry, and the menu actions are
    // refreshed to match the stored order.
    QCOMPARE(list.at(0), upper);
    QCOMPARE(w.recentFileActions().at(0)->data().toString(), upper);
    QCOMPARE(w.recentFileActions().at(1)->data().toString(), paths.at(5));
}

void TestMainWindowRecent::menuTextsAndIcons()
{
    Fixture f;
    QStringList list;
    // Twelve entries run past the digit mnemonics: entries 1 to 9 get &1 to &9, the tenth gets &0,
    // and the eleventh and twelfth get &A and &B.
    for (int i = 0; i < 12; ++i)
        list << QStringLiteral("/p/f%1.txt").arg(i);
    list[1] = QStringLiteral("/p/Tom & Jerry.cpp");
    list[2] = QStringLiteral("/p/noext");
    list[3] = QStringLiteral("/p/%1%2.log");
    f.store().setValue(FileLists::recentKey, list);
    f.store().setValue(FileLists::favoriteKey, QStringList{QStringLiteral("/q/fav.py")});
    MainWindow &w = f.make();
    const QList<QAction *> &actions = w.recentFileActions();
    const QStringList texts = shownTexts(actions);
    QCOMPARE(texts.size(), 12);
    QCOMPARE(texts.at(0), QStringLiteral("&1 /p/f0.txt"));
    // The ampersand is doubled only in the menu text, so it is not read as a mnemonic. The
    // action's data and status tip keep the raw path, as the checks below show.
    QCOMPARE(texts.at(1), QStringLiteral("&2 /p/Tom && Jerry.cpp"));
    // Percent signs in a name stay exactly as typed in the menu text.
    QCOMPARE(texts.at(3), QStringLiteral("&4 /p/%1%2.log"));
    QCOMPARE(texts.at(8), QStringLiteral("&9 /p/f8.txt"));
    QCOMPARE(texts.at(9), QStringLiteral("&0 /p/f9.txt"));
    QCOMPARE(texts.at(10), QStringLiteral("&A /p/f10.txt"));
    QCOMPARE(texts.at(11), QStringLiteral("&B /p/f11.txt"));
    QCOMPARE(actions.at(1)->data().toString(), QStringLiteral("/p/Tom & Jerry.cpp"));
    QCOMPARE(actions.at(1)->statusTip(), QStringLiteral("/p/Tom & Jerry.cpp"));
    QVERIFY(!actions.at(0)->icon().isNull());
    QVERIFY(!actions.at(1)->icon().isNull());
    // Names with an extension get an icon; the name without one gets none.
    QVERIFY(actions.at(2)->icon().isNull());
    QCOMPARE(shownTexts(w.favoriteFileActions()), QStringList{QStringLiteral("&1 /q/fav.py")});
    QVERIFY(!w.favoriteFileActions().at(0)->icon().isNull());

    // A reused action shows no icon of the file it showed before, and the rest are hidden.
    f.store().setValue(FileLists::recentKey, QStringList{QStringLiteral("/p/README")});
    // The store is changed behind the window, so the menu must be rebuilt by hand. The same action
    // pool is reused, which is why the earlier reference to it still holds.
    w.updateRecentFileMenu();
    QCOMPARE(shownTexts(actions), QStringList{QStringLiteral("&1 /p/README")});
    // README has no extension, so the icon that action showed for /p/f0.txt must have been cleared
    // rather than left over.
    QVERIFY(actions.at(0)->icon().isNull());
}

void TestMainWindowRecent::oddNamesShowOnOneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Control characters are shown as backslash escapes and an ampersand is doubled, so each name
    // stays on one line of one menu column.
    QTest::newRow("TAB") << "tab\there.txt" << "tab\\there.txt";
    QTest::newRow("LF") << "line\nbreak.txt" << "line\\nbreak.txt";
    QTest::newRow("CR LF") << "cr\r\nlf.txt" << "cr\\r\\nlf.txt";
    QTest::newRow("other control") << QStringLiteral("esc\x1b.txt") << "esc\\x1b.txt";
    QTest::newRow("ampersand") << "Tom & Jerry.txt" << "Tom && Jerry.txt";
}

// A name holding a TAB or a line break is one entry of one line and one column in both file menus, and the
// entry, chosen from the keyboard, opens that file.
void TestMainWindowRecent::oddNamesShowOnOneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    ScriptedPrompter prompter;
    Fixture f;
    const QString path = f.write(name, "odd\n");
    const QString other = f.write(QStringLiteral("other.txt"), "other\n");
    MainWindow &w = f.makeShown({other});
    // The store is seeded after the window is made, so both menus are rebuilt explicitly below.
    f.store().setValue(FileLists::recentKey, QStringList {path, other});
    f.store().setValue(FileLists::favoriteKey, QStringList {path});
    w.updateRecentFileMenu();
    w.updateFavoriteFileMenu();
    const QString dir = QFileInfo(path).absolutePath();
    QCOMPARE(shownTexts(w.favoriteFileActions()), QStringList {QStringLiteral("&1 ") + dir + QLatin1Char('/') + shown});

    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QMenu *file = w.form().menu(QStringLiteral("menu_File"));
    QMenu *recent = w.form().menu(QStringLiteral("menuRecentFiles"));
    // Alt+F opens the File menu, and 1 then opens the recent submenu; each step waits for the
    // popup to become active before the next key is sent.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(file));
    QTest::keyClick(file, Qt::Key_1);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(recent));
    QCOMPARE(shownTexts(w.recentFileActions()),
             (QStringList {QStringLiteral("&1 ") + dir + QLatin1Char('/') + shown, QStringLiteral("&2 ") + other}));
    // 1 picks the first recent entry, the odd name. The file must open with its contents and
    // without any prompt.
    QTest::keyClick(recent, Qt::Key_1);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(w.currentEditView()->fullPath(), path);
    QCOMPARE(w.currentEditView()->allText(), QStringLiteral("odd\n"));
    QCOMPARE(prompter.takeTexts(), QStringList());
    // The Documents menu names the open file the same way.
    QMenu *documents = w.form().menu(QStringLiteral("menu_Documents"));
    // The Documents menu is filled on demand; its entry carries the escaped name but no mnemonic
    // prefix.
    w.fillDocMenu(documents);
    QStringList entries;
    for (QAction *a : documents->actions())
        entries << a->text();
    QVERIFY2(entries.contains(dir + QLatin1Char('/') + shown), qPrintable(entries.join(QLatin1Char('|'))));
}

void TestMainWindowRecent::recentActionOpensItsFile()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    // gone.txt is never written, so the second entry names a missing file.
    f.store().setValue(FileLists::recentKey, QStringList{a, f.path(QStringLiteral("gone.txt"))});
    MainWindow &w = f.make();
    w.recentFileActions().at(0)->trigger();
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt")});
    // A file that no longer exists is asked about and stays in the list.
    prompter.answer(Prompter::No);
    w.recentFileActions().at(1)->trigger();
    // Opening the missing file asks exactly one question. Answered No, it opens nothing and both
    // entries stay listed.
    QCOMPARE(prompter.takeTexts().size(), 1);
    QCOMPARE(stored(f, FileLists::recentKey).size(), 2);
}

void TestMainWindowRecent::newAndSavedAsFilesAreRecent()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    f.view(0)->insertTextAt(0, QStringLiteral("text"));
    const QString saved = f.path(QStringLiteral("saved.txt"));
    // The scripted file answer is the path the Save As prompt returns.
    prompter.answerFile(saved);
    w.on_action_SaveAs_triggered();
    QCOMPARE(stored(f, FileLists::recentKey), QStringList{saved});
    QCOMPARE(w.recentFileActions().at(0)->data().toString(), saved);
    // A new file started by name is listed before anything is written.
    const QString fresh = f.path(QStringLiteral("fresh.txt"));
    // The second argument opens a file that does not exist yet; it heads the list ahead of the
    // file saved before.
    w.openFile(fresh, true);
    QCOMPARE(stored(f, FileLists::recentKey), (QStringList{fresh, saved}));
}

void TestMainWindowRecent::favouritesOrderedByLastUse()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    const QString b = f.write(QStringLiteral("b.txt"), "b\n");
    MainWindow &w = f.make();
    // An untitled view is not added.
    act(w, "actionAddThisFile")->trigger();
    QVERIFY(stored(f, FileLists::favoriteKey).isEmpty());
    w.openFile(a);
    act(w, "actionAddThisFile")->trigger();
    w.openFile(b);
    act(w, "actionAddThisFile")->trigger();
    // Each Add puts the file at the head, so b, added last, comes first.
    QCOMPARE(stored(f, FileLists::favoriteKey), (QStringList{b, a}));
    QCOMPARE(w.favoriteFileActions().at(0)->data().toString(), b);

    // Opening a favourite moves it to the head, even when it could not be opened.
    w.closeAllTabs();
    // Index 1 is a.txt; opening it moves it to the head, giving {a, b}.
    w.favoriteFileActions().at(1)->trigger();
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(stored(f, FileLists::favoriteKey), (QStringList{a, b}));
    QFile::remove(b);
    prompter.answer(Prompter::No);
    // Index 1 is now b.txt, which was just deleted. The prompt is answered No, yet b still moves
    // to the head.
    w.favoriteFileActions().at(1)->trigger();
    QCOMPARE(stored(f, FileLists::favoriteKey), (QStringList{b, a}));
    QCOMPARE(w.favoriteFileActions().at(0)->data().toString(), b);
}

void TestMainWindowRecent::removeDialogListsSortedAndRemoves()
{
    Fixture f;
    f.store().setValue(FileLists::favoriteKey,
                       QStringList{QStringLiteral("/z"), QStringLiteral("/b"), QStringLiteral("/B"), QStringLiteral("/a")});
    RemoveFFDlg dlg(&f.store());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("RemoveFFDlg"));
    QCOMPARE(dlg.size(), QSize(400, 300));
    auto *list = dlg.findChild<QListWidget *>(QStringLiteral("listWidget"));
    auto *remove = dlg.findChild<QPushButton *>(QStringLiteral("removeButton"));
    auto *close = dlg.findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(list && remove && close);
    QVERIFY(close->isDefault());
    // With Close as the default and Remove not auto-default, Return closes the dialog instead of
    // removing a row.
    QVERIFY(!remove->autoDefault());
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    QCOMPARE(rows, (QStringList{"/B", "/a", "/b", "/z"}));

    // No current row: nothing.
    list->setCurrentRow(-1);
    remove->click();
    QCOMPARE(stored(f, FileLists::favoriteKey).size(), 4);

    list->setCurrentRow(2);
    // Row 2 is "/b". It is removed by value, so the store keeps its own order for the rest: {/z,
    // /B, /a}.
    remove->click();
    QCOMPARE(stored(f, FileLists::favoriteKey), (QStringList{"/z", "/B", "/a"}));
    QCOMPARE(list->count(), 3);

    // Removed elsewhere meanwhile: the row stays and the list is not written.
    f.store().setValue(FileLists::favoriteKey, QStringList{QStringLiteral("/q")});
    list->setCurrentRow(0);
    remove->click();
    QCOMPARE(stored(f, FileLists::favoriteKey), QStringList{QStringLiteral("/q")});
    QCOMPARE(list->count(), 3);
}

// Shown, the dialog has its first row selected: Remove takes it away from the keyboard at once, and the row that
// takes its place is the next one Remove takes.
void TestMainWindowRecent::removeWorksFromTheKeyboard()
{
    Fixture f;
    f.store().setValue(FileLists::favoriteKey,
                       QStringList{QStringLiteral("/c"), QStringLiteral("/b"), QStringLiteral("/a")});
    RemoveFFDlg dlg(&f.store());
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *list = dlg.findChild<QListWidget *>(QStringLiteral("listWidget"));
    auto *remove = dlg.findChild<QPushButton *>(QStringLiteral("removeButton"));
    QTRY_VERIFY(list->hasFocus());
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("/a"));
    // Tab to Remove and press it.
    const auto pressRemove = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(remove->hasFocus());
        QTest::keyClick(remove, Qt::Key_Space);
        QTest::keyClick(remove, Qt::Key_Backtab);
        QTRY_VERIFY(list->hasFocus());
    };
    pressRemove();
    QCOMPARE(stored(f, FileLists::favoriteKey), (QStringList{"/c", "/b"}));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("/b"));
    // Down to the last row, then Remove: the row above it is the one selected then.
    QTest::keyClick(list, Qt::Key_Down);
    pressRemove();
    QCOMPARE(stored(f, FileLists::favoriteKey), QStringList{"/b"});
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("/b"));
    pressRemove();
    QVERIFY(stored(f, FileLists::favoriteKey).isEmpty());
    QCOMPARE(list->count(), 0);
    // Nothing left: Remove does nothing.
    pressRemove();
    QVERIFY(stored(f, FileLists::favoriteKey).isEmpty());
}

// The command's dialog answered from the keyboard alone: Alt+R removes the first row, Enter closes the dialog.
void TestMainWindowRecent::removeCommandAnsweredByKeys()
{
    Fixture f;
    f.store().setValue(FileLists::favoriteKey, QStringList{QStringLiteral("/b.txt"), QStringLiteral("/a.txt")});
    MainWindow &w = f.make();
    // Set only once every step has succeeded. On any failure the dialog is rejected, so trigger
    // returns and the QVERIFY below fails instead of the test hanging.
    bool answered = false;
    answerDialog<RemoveFFDlg>([&answered](RemoveFFDlg &dlg) {
        dlg.activateWindow();
        if (!QTest::qWaitForWindowActive(&dlg)) {
            dlg.reject();
            return;
        }
        // Alt+R is the Remove button's mnemonic. It removes the selected first row, /a.txt of the
        // sorted pair, leaving /b.txt.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        // The mnemonic presses the button as a click would, and lets it go a moment later.
        auto *list = dlg.findChild<QListWidget *>(QStringLiteral("listWidget"));
        if (!QTest::qWaitFor([list] { return list->count() == 1; })) {
            dlg.reject();
            return;
        }
        // Return activates Close, the default button, which ends the modal dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        answered = true;
    });
    // Blocks until the dialog closes; the favourite menu must already show the shortened list when
    // it returns.
    act(w, "action_RemoveFavoriteFile")->trigger();
    QVERIFY(answered);
    QCOMPARE(stored(f, FileLists::favoriteKey), QStringList{QStringLiteral("/b.txt")});
    QCOMPARE(shownTexts(w.favoriteFileActions()), QStringList{QStringLiteral("&1 /b.txt")});
}

void TestMainWindowRecent::removeCommandRefreshesTheMenu()
{
    Fixture f;
    f.store().setValue(FileLists::favoriteKey, QStringList{QStringLiteral("/b.txt"), QStringLiteral("/a.txt")});
    MainWindow &w = f.make();
    QCOMPARE(shownTexts(w.favoriteFileActions()).size(), 2);
    answerDialog<RemoveFFDlg>([](RemoveFFDlg &dlg) {
        dlg.findChild<QListWidget *>(QStringLiteral("listWidget"))->setCurrentRow(0);
        // removeFile is called directly with row 0 current, and accept closes the dialog. The menu
        // check afterwards shows that the command itself refreshes the favourites.
        dlg.removeFile();
        dlg.accept();
    });
    act(w, "action_RemoveFavoriteFile")->trigger();
    QCOMPARE(shownTexts(w.favoriteFileActions()), QStringList{QStringLiteral("&1 /b.txt")});
}

QTEST_MAIN(TestMainWindowRecent)
#include "test_MainWindowRecent.moc"
