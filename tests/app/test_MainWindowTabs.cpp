/*
 * Drives a MainWindow through its tabs and split panes with several documents open. Each slot
 * builds its own AppTest::Fixture, which writes temporary files and makes the window. The slot
 * then triggers actions by object name or calls window methods directly, and checks the results:
 * tab pages (each a QSplitter of EditViews), documents, menus, the clipboard and the questions
 * asked. Where a slot expects questions, a ScriptedPrompter is constructed before the Fixture. It
 * therefore outlives the window and hands out its queued answers in order.
 */
#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include "Document.h"
#include "GlobalSettings.h"
#include "TabBar.h"
#include "TabWidget.h"
#include "TabWidgetPopupMenu.h"
#include "ViewLineMgr.h"

using AppTest::Fixture;

namespace {
// How many connections a signal has. receivers() is protected: a class of ours may name it, and what it names is
// QObject's member, which any object answers (the object itself is never taken for a ConnectionCount).
struct ConnectionCount : QObject
{
    static int of(const QObject *sender, const char *signal)
    {
        // The pointer is typed as a member of QObject, so it may be applied to any sender, not
        // just to ConnectionCount objects.
        constexpr int (QObject::*receivers)(const char *) const = &ConnectionCount::receivers;
        // The signal must be given in SIGNAL() form, as the callers do. The count includes any
        // connection Qt or the view made itself, so callers compare counts rather than absolute
        // values.
        return (sender->*receivers)(signal);
    }
};

// Gives null when the index has no page or the page is not a QSplitter, because qobject_cast of
// null is null.
QSplitter *pageAt(MainWindow &w, int index)
{
    return qobject_cast<QSplitter *>(w.tabWidget()->widget(index));
}

// Makes 300 lines of about 80 characters, so a view gets vertical and horizontal scroll range.
QByteArray manyLines()
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "line " + QByteArray::number(i) + " with some words to make it wide enough to scroll sideways\n";
    return text;
}
} // namespace

// Tabs and split views with several documents: split, unsplit, turn, sort, the Documents menu and closing.
class TestMainWindowTabs : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any slot, so every window of the run reads and writes its settings under
    // m_settings.
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void splitUnsplitTurn();
    void newPaneShowsLikeTheOld();
    void focusedSecondPaneIsCurrent();
    void syncConnectionsStayUnique();
    void syncCouplesScrollBars();
    void sortKeepsMarkAndSplit();
    void docMenuEntriesBelongToTheMenu();
    void tabMenuEmitsItsSignals();
    void copyTabPaths();
    void navigation();
    void formerTabAfterClose();
    void closeSplitTabAsksOnce();
    void closingLastViewDeletesDocument();
    void closeAllKeepsCancelled();
    void viewActionsFollowTheTab();
    void startWithRefusedFileHasNoViewActions();
    void tabMenuOnlyOnTheTabBar();

private:
    // Temporary folder for the process's settings; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_settings;
};

void TestMainWindowTabs::splitUnsplitTurn()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    MainWindow &w = f.make({a});
    QSplitter *page = pageAt(w, 0);
    QVERIFY(page);
    QCOMPARE(page->count(), 1);

    w.form().action(QStringLiteral("action_SplitVertical"))->trigger();
    QCOMPARE(page->count(), 2);
    QCOMPARE(page->orientation(), Qt::Vertical);
    auto *first = qobject_cast<EditView *>(page->widget(0));
    auto *second = qobject_cast<EditView *>(page->widget(1));
    QVERIFY(first && second);
    // Both panes share one Document and one type-settings object, not copies.
    QCOMPARE(second->document(), first->document());
    QCOMPARE(second->typeSettings(), first->typeSettings());

    // The same command again unsplits.
    w.form().action(QStringLiteral("action_SplitVertical"))->trigger();
    QCOMPARE(page->count(), 1);
    // Unsplitting keeps the first pane by identity.
    QCOMPARE(page->widget(0), first);

    // The other command on a split tab turns it.
    w.splitWinodw(false);
    w.splitWinodw(true);
    QCOMPARE(page->count(), 2);
    QCOMPARE(page->orientation(), Qt::Horizontal);
    w.splitWinodw(true);
    QCOMPARE(page->count(), 1);
}

// Both panes of a split tab show the document with the same settings: the new one wraps as the old one does.
void TestMainWindowTabs::newPaneShowsLikeTheOld()
{
    Fixture f;
    QByteArray line;
    // Eleven characters per round until at least 800: 73 rounds give 803, far wider than the shown
    // window.
    while (line.size() < 800)
        line += "abcdefghij ";
    const QString a = f.write(QStringLiteral("a.txt"), line + "\nend\n");
    // Shown, so the view has a real width to wrap at.
    MainWindow &w = f.makeShown({a});
    QSplitter *page = pageAt(w, 0);
    auto *first = qobject_cast<EditView *>(page->widget(0));
    QAction *wrap = AppTest::act(w, "action_LineBreakWinWidth");
    QVERIFY(!wrap->isChecked());
    wrap->trigger();
    QVERIFY(first->viewLineMgr()->lineBreak());
    w.form().action(QStringLiteral("action_SplitVertical"))->trigger();
    auto *second = qobject_cast<EditView *>(page->widget(1));
    QVERIFY(second);
    QVERIFY(second->viewLineMgr()->lineBreak());
    QCOMPARE(second->isLineNumberVisible(), first->isLineNumberVisible());
    // Repaints, so the wrapped layout is computed before it is queried.
    second->viewport()->repaint();
    QVERIFY(!second->isFirstViewLine(1)); // the long line is wrapped on the screen
    // Unwrapped again, a new pane is unwrapped too.
    w.form().action(QStringLiteral("action_SplitVertical"))->trigger();
    // The page is back to one pane here, so only the first view's wrapping changes.
    wrap->trigger();
    QVERIFY(!first->viewLineMgr()->lineBreak());
    w.form().action(QStringLiteral("action_SplitHorizontal"))->trigger();
    QVERIFY(!qobject_cast<EditView *>(page->widget(1))->viewLineMgr()->lineBreak());
}

void TestMainWindowTabs::focusedSecondPaneIsCurrent()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\nb\n");
    MainWindow &w = f.makeShown({a});
    QSplitter *page = pageAt(w, 0);
    w.splitWinodw(true);
    auto *first = qobject_cast<EditView *>(page->widget(0));
    auto *second = qobject_cast<EditView *>(page->widget(1));
    first->setFocus();
    // Focus arrives through event processing, hence QTRY_VERIFY instead of a direct check.
    QTRY_VERIFY(first->hasFocus());
    QCOMPARE(w.currentView(), first);
    second->setFocus();
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(w.currentView(), second);
    QCOMPARE(w.currentEditView(), second);
    QVERIFY(isFocusedEditView(second));
    // Unsplitting removes the second pane even when it has the focus; the first remains.
    QPointer<EditView> gone = second;
    w.splitWinodw(true);
    QVERIFY(gone.isNull());
    QCOMPARE(w.currentView(), first);
}

void TestMainWindowTabs::syncConnectionsStayUnique()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), manyLines());
    MainWindow &w = f.make({a});
    // Only vertical sync is on, so the only coupling counted is on the vertical bar.
    w.globalSettings()->setFlag(GlobalSettings::Flag::SyncVertScroll, true);
    w.globalSettings()->setFlag(GlobalSettings::Flag::SyncHorzScroll, false);
    QSplitter *page = pageAt(w, 0);
    w.splitWinodw(false);
    auto *first = qobject_cast<EditView *>(page->widget(0));
    QScrollBar *bar = first->verticalScrollBar();
    const char *valueChanged = SIGNAL(valueChanged(int));
    // Baseline after one vertical split with sync on; it includes the scroll area's own
    // connections.
    const int coupled = ConnectionCount::of(bar, valueChanged);
    // Turning, turning back and syncing again never add a second coupling.
    w.splitWinodw(true);
    w.splitWinodw(false);
    w.syncScrollBars();
    w.syncScrollBars();
    QCOMPARE(ConnectionCount::of(bar, valueChanged), coupled);
    w.globalSettings()->setFlag(GlobalSettings::Flag::SyncVertScroll, false);
    w.syncScrollBars();
    // Turning vertical sync off removes exactly one connection, so the baseline held exactly one
    // coupling.
    QCOMPARE(ConnectionCount::of(bar, valueChanged), coupled - 1);
}

void TestMainWindowTabs::syncCouplesScrollBars()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), manyLines());
    MainWindow &w = f.makeShown({a});
    QAction *sync = w.form().action(QStringLiteral("action_SyncVertScroll"));
    QVERIFY(sync->isEnabled());
    // setChecked only sets the state; trigger then flips it to unchecked and writes that state
    // into the global flag.
    sync->setChecked(true);
    sync->trigger(); // toggles back to unchecked
    QVERIFY(!w.globalSettings()->flag(GlobalSettings::Flag::SyncVertScroll));
    sync->trigger();
    QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::SyncVertScroll));

    QSplitter *page = pageAt(w, 0);
    w.splitWinodw(false);
    auto *first = qobject_cast<EditView *>(page->widget(0));
    auto *second = qobject_cast<EditView *>(page->widget(1));
    // 40 is within range because manyLines gives 300 lines and the window is shown.
    first->verticalScrollBar()->setValue(40);
    QCOMPARE(second->verticalScrollBar()->value(), 40);
    // Turns sync off again, which uncouples the bars of the already split tab.
    sync->trigger();
    first->verticalScrollBar()->setValue(10);
    QCOMPARE(second->verticalScrollBar()->value(), 40);
}

void TestMainWindowTabs::sortKeepsMarkAndSplit()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString za = f.write(QStringLiteral("z/a.txt"), "za\n");
    const QString ab = f.write(QStringLiteral("a/B.txt"), "ab\n");
    MainWindow &w = f.make();
    // Once modified, the untitled tab is kept when files are opened, so three tabs result.
    f.view(0)->insertTextAt(0, QStringLiteral("keep")); // Untitled-1 stays
    w.openFile(za);
    w.openFile(ab);
    QCOMPARE(f.tabTexts(), (QStringList{"Untitled-1", "a.txt", "B.txt"}));

    // a.txt modified and split; B.txt current.
    EditView *viewZa = f.view(1);
    viewZa->insertTextAt(0, QStringLiteral("x"));
    // Puts the modified mark into the tab text before the sort.
    w.updateTabText(viewZa);
    w.tabWidget()->setCurrentIndex(1);
    w.splitWinodw(true);
    w.tabWidget()->setCurrentIndex(2);
    QWidget *currentPage = w.tabWidget()->currentWidget();

    // Here the order is a/B.txt, then z/a.txt, then the untitled tab last. This is the order of
    // the full paths, not of the tab texts.
    w.sortTabs();
    // Both modified documents keep their mark, whatever text the sort put in first.
    QCOMPARE(f.tabTexts(), (QStringList{"B.txt", "a.txt *", "Untitled-1 *"}));
    QCOMPARE(w.tabWidget()->tabToolTip(0), ab);
    // The current page is kept by identity, and the split page keeps both panes.
    QCOMPARE(w.tabWidget()->currentWidget(), currentPage);
    QCOMPARE(pageAt(w, 1)->count(), 2);
    // The status bar and title follow the current tab after the sort.
    QCOMPARE(w.windowTitle(), QStringLiteral("B.txt - TessolinEditor x64 0.6.058.Dev - ") + ab);
}

void TestMainWindowTabs::docMenuEntriesBelongToTheMenu()
{
    Fixture f;
    const QString za = f.write(QStringLiteral("z/a.txt"), "za\n");
    const QString ab = f.write(QStringLiteral("a/B.txt"), "ab\n");
    MainWindow &w = f.make({za, ab});
    w.on_action_New_triggered();
    f.view(2)->insertTextAt(0, QStringLiteral("x"));
    QMenu *menu = w.form().menu(QStringLiteral("menu_Documents"));
    // Direct child actions of the window before filling; the count must not grow if entries belong
    // to the menu.
    const int windowActions = int(w.findChildren<QAction *>(Qt::FindDirectChildrenOnly).size());

    w.fillDocMenu(menu);
    QList<QAction *> entries = menu->actions();
    QStringList texts;
    for (QAction *a : entries)
        texts << a->text();
    // Full paths in the same order as the sort, then the untitled name without its modified mark.
    QCOMPARE(texts, (QStringList{ab, za, "Untitled-1"}));
    QPointer<QAction> old = entries.first();
    QCOMPARE(old->parent(), menu);

    // Refilling drops the old entries and adds nothing to the window.
    w.fillDocMenu(menu);
    QVERIFY(old.isNull());
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(int(w.findChildren<QAction *>(Qt::FindDirectChildrenOnly).size()), windowActions);

    w.tabWidget()->setCurrentIndex(2);
    // Entry 1 is z/a.txt, which was opened first and so sits in tab 0.
    menu->actions().at(1)->trigger();
    QCOMPARE(w.tabWidget()->currentIndex(), 0);
    QCOMPARE(w.currentEditView()->fullPath(), za);

    // An entry whose view has gone does nothing.
    QAction *stale = menu->actions().at(0);
    w.tabCloseRequested(1);
    stale->trigger();
    QCOMPARE(w.tabWidget()->count(), 2);
}

void TestMainWindowTabs::tabMenuEmitsItsSignals()
{
    // Built alone, without a window, to test only the menu's own wiring.
    TabWidgetPopupMenu menu;
    QCOMPARE(menu.objectName(), QStringLiteral("TabWidgetPopupMenu"));
    QSignalSpy closeAll(&menu, &TabWidgetPopupMenu::closeAll);
    QSignalSpy sort(&menu, &TabWidgetPopupMenu::sort);
    QSignalSpy copyFileName(&menu, &TabWidgetPopupMenu::copyFileName);
    QSignalSpy copyFullPath(&menu, &TabWidgetPopupMenu::copyFullPath);
    QStringList names;
    for (QAction *a : menu.actions())
        names << a->objectName();
    QCOMPARE(names, (QStringList{"action_CloseAll", "action_Sort", "action_CopyFileName", "action_CopyFullPath",
                                 QString()}));
    for (QAction *a : menu.actions()) {
        // Skips the submenu action; each of the other four emits one of the four signals, and sort
        // exactly once.
        if (!a->menu())
            a->trigger();
    }
    QCOMPARE(closeAll.count() + sort.count() + copyFileName.count() + copyFullPath.count(), 4);
    QCOMPARE(sort.count(), 1);
    QCOMPARE(menu.documentsMenu()->title(), QStringLiteral("&Documents"));
}

void TestMainWindowTabs::copyTabPaths()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    MainWindow &w = f.make({a});
    QClipboard *clipboard = QGuiApplication::clipboard();
    w.copyTabFullPath();
    QCOMPARE(clipboard->text(), a);
    w.copyTabFileName();
    QCOMPARE(clipboard->text(), QStringLiteral("a.txt"));
    w.on_action_New_triggered();
    clipboard->setText(QStringLiteral("before"));
    w.copyTabFullPath();
    // An untitled tab has no full path, so the clipboard keeps its text, while the file name
    // copies the tab name.
    QCOMPARE(clipboard->text(), QStringLiteral("before"));
    w.copyTabFileName();
    QCOMPARE(clipboard->text(), QStringLiteral("Untitled-1"));
}

void TestMainWindowTabs::navigation()
{
    Fixture f;
    MainWindow &w = f.make();
    // With one tab, moving to the next tab leaves the index at 0.
    w.on_action_NextTab_triggered(); // one tab: nothing
    QCOMPARE(w.tabWidget()->currentIndex(), 0);
    w.on_action_New_triggered();
    w.on_action_New_triggered();
    QCOMPARE(w.tabWidget()->currentIndex(), 2);
    // Wraps from the last tab, index 2, to 0; the previous-tab action wraps back from 0 to 2.
    w.on_action_NextTab_triggered();
    QCOMPARE(w.tabWidget()->currentIndex(), 0);
    w.on_action_PrevTab_triggered();
    QCOMPARE(w.tabWidget()->currentIndex(), 2);
    w.on_action_PrevTab_triggered();
    QCOMPARE(w.tabWidget()->currentIndex(), 1);
    // The former tab is the one current before the last change: here 2, left when index 1 became
    // current.
    w.on_action_FormerTab_triggered();
    QCOMPARE(w.tabWidget()->currentIndex(), 2);
}

void TestMainWindowTabs::formerTabAfterClose()
{
    Fixture f;
    MainWindow &w = f.make();
    w.on_action_New_triggered();
    w.on_action_New_triggered();
    w.tabWidget()->setCurrentIndex(0);
    w.tabWidget()->setCurrentIndex(2);
    // Closing the second tab: the former index now names what was the third tab.
    w.tabCloseRequested(1);
    QCOMPARE(f.tabTexts(), (QStringList{"Untitled-1", "Untitled-3"}));
    w.tabWidget()->setCurrentIndex(0);
    w.on_action_FormerTab_triggered();
    QCOMPARE(w.tabWidget()->currentIndex(), 1);
}

void TestMainWindowTabs::closeSplitTabAsksOnce()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    MainWindow &w = f.make({a});
    w.splitWinodw(false);
    f.view(0)->insertTextAt(0, QStringLiteral("x"));
    QPointer<QSplitter> page = pageAt(w, 0);
    // QPointer shows whether the Document is deleted with the tab.
    QPointer<Document> doc = f.view(0)->document();
    prompter.answer(Prompter::Discard);
    w.tabCloseRequested(0);
    // Two panes of one modified document give a single question, not one per pane.
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY(page.isNull());
    QVERIFY(doc.isNull());
}

void TestMainWindowTabs::closingLastViewDeletesDocument()
{
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    const QString b = f.write(QStringLiteral("b.txt"), "b\n");
    MainWindow &w = f.make({a, b});
    w.tabWidget()->setCurrentIndex(0);
    QPointer<Document> docA = f.view(0)->document();
    QPointer<Document> docB = f.view(1)->document();
    w.splitWinodw(true);
    // The second call on a split tab unsplits it.
    w.splitWinodw(true);
    // Unsplitting leaves one view, so the document stays.
    QVERIFY(!docA.isNull());
    QCOMPARE(docA->views().size(), size_t(1));
    w.tabCloseRequested(0);
    QVERIFY(docA.isNull());
    QVERIFY(!docB.isNull());
    QCOMPARE(f.tabTexts(), QStringList{"b.txt"});
}

void TestMainWindowTabs::closeAllKeepsCancelled()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    w.on_action_New_triggered();
    w.on_action_New_triggered();
    for (int i = 0; i < 3; ++i)
        f.view(i)->insertTextAt(0, QStringLiteral("text"));
    // From the last tab to the first: the second question is cancelled.
    prompter.answer(Prompter::Discard);
    prompter.answer(Prompter::Cancel);
    prompter.answer(Prompter::Discard);
    w.form().action(QStringLiteral("action_CloseAll"))->trigger();
    QCOMPARE(prompter.texts().size(), 3);
    QCOMPARE(f.tabTexts(), QStringList{"Untitled-2"});
}

void TestMainWindowTabs::viewActionsFollowTheTab()
{
    Fixture f;
    MainWindow &w = f.make();
    QAction *save = w.form().action(QStringLiteral("action_Save"));
    QAction *replace = w.form().action(QStringLiteral("action_Replace"));
    QAction *typeSettings = w.form().action(QStringLiteral("action_TypeSettings"));
    QVERIFY(save->isEnabled());
    QVERIFY(replace->isEnabled());
    QVERIFY(typeSettings->isEnabled());
    w.tabCloseRequested(0);
    QCOMPARE(w.tabWidget()->count(), 0);
    QVERIFY(!save->isEnabled());
    QVERIFY(!replace->isEnabled());
    QVERIFY(!typeSettings->isEnabled());
    // With no tab, the title is only the application's name.
    QCOMPARE(w.windowTitle(), QStringLiteral("TessolinEditor x64 0.6.058.Dev"));
    w.on_action_New_triggered();
    QVERIFY(save->isEnabled());
    QVERIFY(replace->isEnabled());
    QVERIFY(typeSettings->isEnabled());
}

void TestMainWindowTabs::startWithRefusedFileHasNoViewActions()
{
    ScriptedPrompter prompter;
    // The answer is queued before the window is made, because the question comes while the
    // start-up file is opened.
    prompter.answer(Prompter::No);
    Fixture f;
    MainWindow &w = f.make({f.path(QStringLiteral("missing.txt"))});
    QCOMPARE(prompter.texts().size(), 1);
    QCOMPARE(w.tabWidget()->count(), 0);
    QVERIFY(!w.form().action(QStringLiteral("action_Save"))->isEnabled());
    // Opening a new document stays possible while only view actions are off.
    QVERIFY(w.form().action(QStringLiteral("action_New"))->isEnabled());
}

// A right-click in the text must not open the tab bar's menu; on the tab bar it still does.
void TestMainWindowTabs::tabMenuOnlyOnTheTabBar()
{
    AppTest::Fixture f;
    const QString file = f.write(QStringLiteral("a.txt"), "hello\n");
    MainWindow &w = f.makeShown({file});
    EditView *v = f.view(w.tabWidget()->currentIndex());
    QVERIFY(v);

    // Any menu that opens is noted and closed at once, so that nothing blocks.
    QStringList opened;
    // A context menu may run its own event loop. This timer fires inside that loop every 5 ms,
    // notes the open popup's object name and closes it, so sendEvent returns.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened << popup->objectName();
            popup->close();
        }
    });
    closer.start(5);
    auto rightClick = [](QWidget *target) {
        const QPoint p(target->width() / 2, target->height() / 2);
        // Synthetic right-click at the widget's centre, with the matching global position.
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, target->mapToGlobal(p));
        QApplication::sendEvent(target, &e);
        // Processes events so the timer and any queued events run before the next check.
        QApplication::processEvents();
    };
    // The text and its line numbers have the view's own menu, never the tab bar's.
    rightClick(v->viewport());
    rightClick(v->lineNumberArea());
    QVERIFY2(!opened.contains(QStringLiteral("TabWidgetPopupMenu")), qPrintable(opened.join(u',')));
    opened.clear();
    rightClick(w.tabWidget()->tabBar());
    // A single entry, so the tab bar opened exactly one menu, and it was the tab widget's.
    QCOMPARE(opened, QStringList{QStringLiteral("TabWidgetPopupMenu")});
}

QTEST_MAIN(TestMainWindowTabs)
#include "test_MainWindowTabs.moc"

