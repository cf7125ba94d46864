#include "AppTestUtil.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "OutlineBar.h"
#include "OutlineSource.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"

using AppTest::Fixture;

namespace {

// Each node as indentation, its text and, when it has one, its line.
void dump(const QTreeWidgetItem *item, int depth, QStringList &out)
{
    const int line = item->data(0, OutlineBar::LineRole).toInt();
    QString text = QString(depth * 2, QLatin1Char(' ')) + item->text(0);
    if (line > 0)
        text += QStringLiteral(" @%1").arg(line);
    if (!item->icon(0).isNull())
        text += QStringLiteral(" [icon]");
    out << text;
    for (int i = 0; i < item->childCount(); ++i)
        dump(item->child(i), depth + 1, out);
}

QStringList treeOf(OutlineBar *bar)
{
    QStringList out;
    for (int i = 0; i < bar->topLevelItemCount(); ++i)
        dump(bar->topLevelItem(i), 0, out);
    return out;
}

OutlineBar *barOf(MainWindow &w)
{
    return w.findChild<OutlineBar *>(QStringLiteral("outlineBar"));
}

OutlineSource *sourceOf(MainWindow &w)
{
    return w.findChild<OutlineSource *>();
}

QTreeWidgetItem *findNode(OutlineBar *bar, const QString &text)
{
    const QList<QTreeWidgetItem *> found = bar->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

const QByteArray cppText = "void A::f() {}\n"          // 1
                           "void B::h() {}\n"          // 2
                           "void A::g(std::string s)\n" // 3
                           "{\n"                        // 4
                           "}\n"                        // 5
                           "class C {\n"                // 6
                           "    int get() const { return 0; }\n"
                           "    struct D { void e() {} };\n"
                           "    int after() { return 1; }\n"
                           "};\n"
                           "namespace n {\n"            // 11
                           "int inside() { return 1; }\n"
                           "}\n"
                           "int loose(int x) { return x; }\n";

} // namespace

class TestMainWindowOutline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void cppTreeGroupsQualifiedNames();
    void filterKeepsMatchesAndGroups();
    void htmlTreeNestsByLevel();
    void otherTypesShowTheTitle();
    void enterAndDoubleClickJump();
    void tabGoesToTheFilter();
    void outlineActionShowsAndFocuses();
    void windowDeletedWithTheOutlineShown();
    void refreshSkipsUnchangedTextAndHiddenDock();
    void sameTextIsNotParsedAgain();
    void movedLinesKeepTheTree();
    void longTextParsedAside();
    void commandsAreEnabled();
    void headingFollowsSaveAs_data();
    void headingFollowsSaveAs();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowOutline::cppTreeGroupsQualifiedNames()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), cppText)});
    w.updateOutline();
    QCOMPARE(treeOf(barOf(w)), (QStringList{
                                   QStringLiteral("a.cpp"),
                                   QStringLiteral("  A [icon]"),
                                   QStringLiteral("    f() : void  @1 [icon]"),
                                   QStringLiteral("  B [icon]"),
                                   QStringLiteral("    h() : void  @2 [icon]"),
                                   QStringLiteral("  A [icon]"),
                                   QStringLiteral("    g(std::string s) : void  @3 [icon]"),
                                   QStringLiteral("  C @6 [icon]"),
                                   QStringLiteral("    get() const : int @7 [icon]"),
                                   QStringLiteral("    D @8 [icon]"),
                                   QStringLiteral("      e() : void @8 [icon]"),
                                   // After a nested class, its class's members stay under their class.
                                   QStringLiteral("    after() : int @9 [icon]"),
                                   QStringLiteral("  n @11"),
                                   QStringLiteral("    inside() : int  @12 [icon]"),
                                   QStringLiteral("  ~global"),
                                   QStringLiteral("    loose(int x) : int  @14 [icon]"),
                               }));
    QVERIFY(barOf(w)->topLevelItem(0)->isExpanded());
    QVERIFY(findNode(barOf(w), QStringLiteral("n"))->isExpanded());
}

void TestMainWindowOutline::filterKeepsMatchesAndGroups()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("v.cpp"), "int A::getValue() { return 0; }\n"
                                                             "void A::setValue(int) {}\n"
                                                             "struct Getter { void run() {} };\n"
                                                             "struct Other { void get() {} };\n")});
    w.updateOutline();
    auto *filter = w.findChild<QLineEdit *>(QStringLiteral("outlineFilter"));
    QTest::keyClicks(filter, QStringLiteral("GE"));
    // The group stays when its members are filtered; a filtered-out class takes its members with it, and a
    // matching member of a hidden class hangs under what is shown above.
    QCOMPARE(treeOf(barOf(w)), (QStringList{
                                   QStringLiteral("v.cpp"),
                                   QStringLiteral("  A [icon]"),
                                   QStringLiteral("    getValue() : int  @1 [icon]"),
                                   QStringLiteral("  Getter @3 [icon]"),
                                   QStringLiteral("  get() : void @4 [icon]"),
                               }));
    w.findChild<QPushButton *>(QStringLiteral("clearOutlineFilter"))->click();
    QVERIFY(filter->text().isEmpty());
    QCOMPARE(treeOf(barOf(w)).size(), 8);
}

void TestMainWindowOutline::htmlTreeNestsByLevel()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("p.html"), "<html><head><title>t</title></head>\n"
                                                              "<body>\n"
                                                              "<h1>One</h1>\n"
                                                              "<h3>Skipped level</h3>\n"
                                                              "<h2>Two</h2>\n"
                                                              "<table><tr><td><table></table></td></tr></table>\n"
                                                              "<h1>Again</h1>\n"
                                                              "</body></html>\n")});
    w.updateOutline();
    QCOMPARE(treeOf(barOf(w)), (QStringList{
                                   QStringLiteral("p.html"),
                                   QStringLiteral("  head @1"),
                                   QStringLiteral("  body @2"),
                                   QStringLiteral("    One @3"),
                                   QStringLiteral("      Skippedlevel @4"),
                                   QStringLiteral("      Two @5"),
                                   QStringLiteral("        table @6"),
                                   QStringLiteral("          table @6"),
                                   QStringLiteral("    Again @7"),
                               }));
}

void TestMainWindowOutline::otherTypesShowTheTitle()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("n.txt"), "void f() {}\n")});
    w.updateOutline();
    QCOMPARE(treeOf(barOf(w)), QStringList{QStringLiteral("n.txt")});
}

void TestMainWindowOutline::enterAndDoubleClickJump()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText)});
    OutlineBar *bar = barOf(w);
    w.updateOutline();
    EditView *view = f.view(0);
    QSignalSpy jumps(bar, &OutlineBar::jump);

    bar->setCurrentItem(findNode(bar, QStringLiteral("loose")));
    QTest::keyClick(bar, Qt::Key_Return);
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.at(0).at(0).toInt(), 13);
    QCOMPARE(view->positionToLine(view->cursorPosition()), 13);

    // The title node has no line and does nothing.
    bar->setCurrentItem(bar->topLevelItem(0));
    QTest::keyClick(bar, Qt::Key_Enter);
    QCOMPARE(jumps.count(), 1);

    QTreeWidgetItem *get = findNode(bar, QStringLiteral("get()"));
    bar->setCurrentItem(get);
    bar->scrollToItem(get);
    QTest::mouseDClick(bar->viewport(), Qt::LeftButton, Qt::NoModifier, bar->visualItemRect(get).center());
    QCOMPARE(jumps.count(), 2);
    QCOMPARE(view->positionToLine(view->cursorPosition()), 6);
    QCOMPARE(view->cursorPosition(), view->lineStartPosition(6));
}

void TestMainWindowOutline::tabGoesToTheFilter()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText)});
    w.findChild<QAction *>(QStringLiteral("action_Outline"))->trigger();
    OutlineBar *bar = barOf(w);
    QTRY_VERIFY(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Tab);
    QTRY_VERIFY(w.findChild<QLineEdit *>(QStringLiteral("outlineFilter"))->hasFocus());
}

void TestMainWindowOutline::outlineActionShowsAndFocuses()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText)});
    auto *dock = w.findChild<QDockWidget *>(QStringLiteral("Outline"));
    auto *output = w.findChild<QDockWidget *>(QStringLiteral("Output"));
    // The outline shares its place with the output, behind which it may lie.
    QVERIFY(w.tabifiedDockWidgets(output).contains(dock));
    output->show();
    w.raiseDockTab(QStringLiteral("Output"));
    QTRY_VERIFY(dock->visibleRegion().isEmpty());
    w.findChild<QAction *>(QStringLiteral("action_Outline"))->trigger();
    QTRY_VERIFY(!dock->visibleRegion().isEmpty());
    dock->hide();
    QVERIFY(!dock->isVisible());
    w.findChild<QAction *>(QStringLiteral("action_Outline"))->trigger();
    QVERIFY(dock->isVisible());
    QTRY_VERIFY(barOf(w)->hasFocus());
    // The focus rebuilt the tree.
    QCOMPARE(barOf(w)->m_view.data(), f.view(0));
    QVERIFY(treeOf(barOf(w)).size() > 1);
}

// Deleting the window closes it, which hides the docks and moves the focus while the window's own members are
// already gone: none of that may reach the window (a sanitizer build reports any such call).
void TestMainWindowOutline::windowDeletedWithTheOutlineShown()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText)});
    auto *dock = w.findChild<QDockWidget *>(QStringLiteral("Outline"));
    w.findChild<QAction *>(QStringLiteral("action_Outline"))->trigger();
    QTRY_VERIFY(!dock->visibleRegion().isEmpty());
    QTRY_VERIFY(barOf(w)->hasFocus());
    QPointer<OutlineBar> bar = barOf(w);
    f.destroy();
    QVERIFY(!bar);
}

void TestMainWindowOutline::refreshSkipsUnchangedTextAndHiddenDock()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText)});
    OutlineBar *bar = barOf(w);
    OutlineSource *source = sourceOf(w);
    auto *dock = w.findChild<QDockWidget *>(QStringLiteral("Outline"));
    QVERIFY(dock->isVisible());
    EditView *view = f.view(0);

    w.onTimer();
    QCOMPARE(bar->m_view.data(), view);
    QCOMPARE(bar->m_changeCount, view->editCounter());
    const int parses = source->parseCount();

    // Nothing changed: no parse, however often the timer runs and whenever the last build was.
    bar->m_lastBuild.invalidate();
    w.onTimer();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses);

    // A change waits for the second after the last build.
    view->insertTextAt(0, QStringLiteral("int first() { return 1; }\n"));
    bar->m_lastBuild.start();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses);
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses + 1);
    QVERIFY(findNode(bar, QStringLiteral("first()")));

    // A hidden dock is left alone, and catches up when it shows.
    dock->hide();
    view->insertTextAt(0, QStringLiteral("int second() { return 2; }\n"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses + 1);
    QVERIFY(!findNode(bar, QStringLiteral("second()")));
    dock->show();
    QTRY_VERIFY(findNode(bar, QStringLiteral("second()")));
    QCOMPARE(source->parseCount(), parses + 2);

    // So is one that lies behind the output's tab.
    w.outputDock()->show();
    w.raiseDockTab(QStringLiteral("Output"));
    QTRY_VERIFY(dock->visibleRegion().isEmpty());
    view->insertTextAt(0, QStringLiteral("int third() { return 3; }\n"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses + 2);
    w.raiseDockTab(QStringLiteral("Outline"));
    QTRY_VERIFY(findNode(bar, QStringLiteral("third()")));
    QCOMPARE(source->parseCount(), parses + 3);
}

void TestMainWindowOutline::sameTextIsNotParsedAgain()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText), f.write(QStringLiteral("b.h"), cppText)});
    OutlineSource *source = sourceOf(w);
    w.updateOutline();
    const int parses = source->parseCount();
    // Focus, filter edits and a tab switch back and forth rebuild the tree from what was parsed.
    w.findChild<QAction *>(QStringLiteral("action_Outline"))->trigger();
    auto *filter = w.findChild<QLineEdit *>(QStringLiteral("outlineFilter"));
    QTest::keyClicks(filter, QStringLiteral("ge"));
    w.findChild<QPushButton *>(QStringLiteral("clearOutlineFilter"))->click();
    w.tabWidget()->setCurrentIndex(0);
    w.onTimer();
    QCOMPARE(source->parseCount(), parses + 1);
    w.tabWidget()->setCurrentIndex(1);
    w.onTimer();
    w.tabWidget()->setCurrentIndex(0);
    w.onTimer();
    w.updateOutline();
    QCOMPARE(source->parseCount(), parses + 1);
    QCOMPARE(treeOf(barOf(w)).first(), QStringLiteral("a.cpp"));
}

void TestMainWindowOutline::movedLinesKeepTheTree()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), cppText)});
    OutlineBar *bar = barOf(w);
    w.updateOutline();
    QTreeWidgetItem *loose = findNode(bar, QStringLiteral("loose"));
    QCOMPARE(loose->data(0, OutlineBar::LineRole).toInt(), 14);
    f.view(0)->insertTextAt(0, QStringLiteral("\n\n"));
    w.updateOutline();
    // The same node, with its new line.
    QCOMPARE(findNode(bar, QStringLiteral("loose")), loose);
    QCOMPARE(loose->data(0, OutlineBar::LineRole).toInt(), 16);
    // A new entry rebuilds it.
    f.view(0)->insertTextAt(0, QStringLiteral("void z() {}\n"));
    w.updateOutline();
    QCOMPARE(findNode(bar, QStringLiteral("loose"))->data(0, OutlineBar::LineRole).toInt(), 17);
    QVERIFY(findNode(bar, QStringLiteral("z()")));
}

void TestMainWindowOutline::longTextParsedAside()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText)});
    OutlineBar *bar = barOf(w);
    OutlineSource *source = sourceOf(w);
    source->setAsyncThreshold(16);
    QSignalSpy parsed(source, &OutlineSource::parsed);

    EditView *view = w.openFile(f.write(QStringLiteral("b.cpp"), cppText));
    QVERIFY(view);
    w.updateOutline();
    // Nothing is at hand yet: the title alone until the worker reports.
    QCOMPARE(treeOf(bar), QStringList{QStringLiteral("b.cpp")});
    QVERIFY(source->isParsing());
    QVERIFY(parsed.wait(10000));
    QTRY_VERIFY(findNode(bar, QStringLiteral("loose")));
    QCOMPARE(bar->m_changeCount, view->editCounter());

    // While the new text is parsed the older outline stays.
    view->insertTextAt(0, QStringLiteral("int added() { return 0; }\n"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QVERIFY(findNode(bar, QStringLiteral("loose")));
    QVERIFY(!findNode(bar, QStringLiteral("added()")));
    QVERIFY(bar->m_changeCount != view->editCounter());
    QVERIFY(parsed.wait(10000));
    QTRY_VERIFY(findNode(bar, QStringLiteral("added()")));
    QCOMPARE(bar->m_changeCount, view->editCounter());

    // The window may go while a worker parses.
    view->insertTextAt(0, QStringLiteral("\n"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QVERIFY(source->isParsing());
    f.destroy();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

void TestMainWindowOutline::headingFollowsSaveAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tree");
    QTest::newRow("another type") << "named.cpp" << QStringList{"named.cpp", "  ~global", "    f() : void  @1 [icon]"};
    QTest::newRow("the same type") << "named.txt" << QStringList{"named.txt"};
}

// Save As gives a new document its name: the outline's heading takes it with the tab and the title, at once.
void TestMainWindowOutline::headingFollowsSaveAs()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tree);
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.makeShown();
    OutlineBar *bar = barOf(w);
    EditView *view = f.view(0);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("void f() {}"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(treeOf(bar), QStringList{QStringLiteral("Untitled-1")});
    QVERIFY(!w.isRefreshTimerActive());

    prompter.answerFile(f.path(name));
    AppTest::act(w, "action_SaveAs")->trigger();
    QCOMPARE(f.tabTexts(), QStringList{name});
    QVERIFY(w.windowTitle().startsWith(name));
    QCOMPARE(treeOf(bar), tree);
}

void TestMainWindowOutline::commandsAreEnabled()
{
    Fixture f;
    MainWindow &w = f.make();
    for (const char *name : {"action_Outline", "action_HTMLPreview", "action_TagJump", "action_JumpToDefinition",
                             "action_ReturnFromTagsJump", "action_CopyImplementationText"})
        QVERIFY2(w.findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
}

QTEST_MAIN(TestMainWindowOutline)
#include "test_MainWindowOutline.moc"
