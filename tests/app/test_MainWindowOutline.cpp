/*
 * Tests the outline dock of the main window: the tree the outline bar shows for C++, HTML and
 * other files, its filter, jumps to lines, focus and dock visibility, and when the outline source
 * parses again. Each test builds a window through Fixture and starts a build with updateOutline or
 * onTimer. It then reads the bar back as indented text lines through entryLine, treeOf or
 * iconTreeOf and compares them with expected lists or with .tree files. Tests that lower the
 * source's async threshold send parsing to a worker, and wait until isParsing is false and the
 * bar's m_changeCount equals the view's editCounter before reading. Invalidating m_lastBuild
 * before onTimer lets the timer build at once instead of waiting.
 */
#include "AppTestUtil.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "OutlineBar.h"
#include "OutlineSource.h"
#include "OutlineTable.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"

using AppTest::Fixture;

namespace {

// Entry e as indentation, its text and, when it has one, its line.
QString entryLine(OutlineBar *bar, int e)
{
    // Two spaces per depth level, so an entry at depth 2 with text "f()" reads "    f()".
    QString text = QString(bar->depth(e) * 2, QLatin1Char(' ')) + bar->text(e);
    // Entries without a line, such as the title and the groups made from qualified names, give 0
    // here and get no " @" suffix.
    const int line = bar->data(e, OutlineBar::LineRole).toInt();
    if (line > 0)
        text += QStringLiteral(" @%1").arg(line);
    return text;
}

// Each entry as entryLine gives it, marked when it has an icon.
QStringList treeOf(OutlineBar *bar)
{
    QStringList out;
    // Entries come in display order, so nesting shows only through the indentation entryLine adds.
    for (int e = 0; e < bar->entryCount(); ++e) {
        QString text = entryLine(bar, e);
        // Only records that an icon is there; iconTreeOf tells which kind.
        if (!bar->data(e, Qt::DecorationRole).value<QIcon>().isNull())
            text += QStringLiteral(" [icon]");
        out << text;
    }
    return out;
}

OutlineBar *barOf(MainWindow &w)
{
    return w.findChild<OutlineBar *>(QStringLiteral("outlineBar"));
}

OutlineSource *sourceOf(MainWindow &w)
{
    // Found by type alone, so the first OutlineSource among the window's descendants is used.
    return w.findChild<OutlineSource *>();
}

// The first entry whose text starts with text; -1 when there is none.
int findNode(OutlineBar *bar, const QString &text)
{
    for (int e = 0; e < bar->entryCount(); ++e) {
        if (bar->text(e).startsWith(text))
            return e;
    }
    return -1;
}

// As treeOf, with the kind of icon, and folded entries marked.
QStringList iconTreeOf(OutlineBar *bar)
{
    // Icons are told apart by comparing their 16 px renderings with these two resources; an icon
    // that matches neither shows as " [?]".
    const QImage classImage = QIcon(QStringLiteral(":/MainWindow/Resources/class.png")).pixmap(16).toImage();
    const QImage functionImage = QIcon(QStringLiteral(":/MainWindow/Resources/func.png")).pixmap(16).toImage();
    QStringList out;
    for (int e = 0; e < bar->entryCount(); ++e) {
        QString text = entryLine(bar, e);
        const QIcon icon = bar->data(e, Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) {
            const QImage image = icon.pixmap(16).toImage();
            text += image == classImage      ? QStringLiteral(" [class]")
                    : image == functionImage ? QStringLiteral(" [func]")
                                             : QStringLiteral(" [?]");
        }
        // Only entries that have children can be marked collapsed.
        if (bar->hasChildren(e) && !bar->isExpanded(e))
            text += QStringLiteral(" (collapsed)");
        out << text;
    }
    return out;
}

// The trailing numbers are the one-based lines the trees below expect: C at 6 with its members on
// 7 to 9, namespace n at 11, inside at 12, loose at 14.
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

// Each slot makes its own Fixture, so windows do not carry state from one test to the next; only
// m_settings lives for the whole run.
class TestMainWindowOutline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void cppTreeGroupsQualifiedNames();
    void sameTreeAsBefore_data();
    void sameTreeAsBefore();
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
    void longTextInBoundedSteps();
    void typingWhileParsedAside();
    void commandsAreEnabled();
    void headingFollowsSaveAs_data();
    void headingFollowsSaveAs();

private:
    // Settings directory handed to setUpProcess, kept alive for as long as the test object.
    QTemporaryDir m_settings;
};

void TestMainWindowOutline::cppTreeGroupsQualifiedNames()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), cppText)});
    // Builds at once instead of waiting for the refresh timer.
    w.updateOutline();
    // A appears twice because B::h lies between A::f and A::g, so the groups are not merged across
    // it. Free functions go under "~global", and inside() goes under n.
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
    // After the first build the title entry and the namespace are both expanded.
    QVERIFY(barOf(w)->isExpanded(0));
    QVERIFY(barOf(w)->isExpanded(findNode(barOf(w), QStringLiteral("n"))));
}

void TestMainWindowOutline::sameTreeAsBefore_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("aside");
    // Each row runs twice, the second time with parsing sent to the worker.
    for (const bool aside : {false, true}) {
        const char *where = aside ? " on the worker" : "";
        QTest::addRow("C++%s", where) << "fixture.cpp" << "" << aside;
        QTest::addRow("C++ filtered ka%s", where) << "fixture.cpp" << "ka" << aside;
        QTest::addRow("C++ filtered GE%s", where) << "fixture.cpp" << "GE" << aside;
        QTest::addRow("HTML%s", where) << "fixture.html" << "" << aside;
    }
}

// The outline of fixtures with every kind of entry shows the entries, icons, lines and nesting that the tree of
// separate entries showed (data/outline/*.tree), whether parsed and laid out at once or on the worker.
void TestMainWindowOutline::sameTreeAsBefore()
{
    QFETCH(QString, file);
    QFETCH(QString, filter);
    QFETCH(bool, aside);
    const QString dir = qEnvironmentVariable("TLN_TEST_DATA") + QStringLiteral("/outline/");
    QFile in(dir + file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Worked example: file "fixture.cpp" with filter "GE" reads "fixture.cpp.GE.tree", and an
    // empty filter reads "fixture.cpp.tree".
    QFile expected(dir + file + (filter.isEmpty() ? QString() : QLatin1Char('.') + filter) + QStringLiteral(".tree"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    Fixture f;
    MainWindow &w = f.makeShown({f.write(file, in.readAll())});
    OutlineSource *source = sourceOf(w);
    if (aside) {
        // Together with setAsyncItems(1), sets small limits so that this small fixture takes the
        // worker path.
        source->setAsyncThreshold(16);
        source->setAsyncItems(1);
    }
    auto *edit = w.findChild<QLineEdit *>(QStringLiteral("outlineFilter"));
    // The filter is typed before the build, so the layout has to pick it up whenever the parse
    // ends.
    edit->setFocus();
    QTest::keyClicks(edit, filter);
    w.updateOutline();
    // Waits until the worker is idle and the bar has caught up with the view's edit counter, so
    // the tree is that of the current text.
    QTRY_VERIFY(!source->isParsing() && barOf(w)->m_changeCount == f.view(0)->editCounter());
    // The layout's filter may be applied after the parse result arrives, so it is waited for on
    // its own.
    QTRY_COMPARE(barOf(w)->layout()->filter(), filter);
    // Joined with a trailing newline to match the file's last line break.
    QCOMPARE(iconTreeOf(barOf(w)).join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromUtf8(expected.readAll()));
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
    // "GE" in capitals matches getValue, Getter and get, so matching ignores case; setValue, run
    // and Other drop out.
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
    // Clearing brings back all 8 entries: the title, A, getValue, setValue, Getter, run, Other and
    // get.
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
    // C++-looking text in a .txt file still gives only the title, so the outline goes by file
    // type, not content.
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

    bar->setCurrentEntry(findNode(bar, QStringLiteral("loose")));
    QTest::keyClick(bar, Qt::Key_Return);
    QCOMPARE(jumps.count(), 1);
    // loose has LineRole 14 but jumps to 13: the signal and positionToLine count from zero, while
    // LineRole counts from one.
    QCOMPARE(jumps.at(0).at(0).toInt(), 13);
    QCOMPARE(view->positionToLine(view->cursorPosition()), 13);

    // The title node has no line and does nothing.
    bar->setCurrentEntry(0);
    // Key_Enter behaves like Key_Return; the count stays at 1 because the title has no line.
    QTest::keyClick(bar, Qt::Key_Enter);
    QCOMPARE(jumps.count(), 1);

    const int get = findNode(bar, QStringLiteral("get()"));
    bar->setCurrentEntry(get);
    // The entry is made current first, then double-clicked at the centre of its rectangle.
    QTest::mouseDClick(bar->viewport(), Qt::LeftButton, Qt::NoModifier, bar->entryRect(get).center());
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
    // Tab moves the focus from the tree to the filter edit.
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
    // Raising the Output tab leaves the outline dock visible but with an empty visible region;
    // QTRY is needed because that takes event processing.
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
    // A QPointer becomes null when the bar is deleted, so the check after destroy touches no freed
    // object.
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

    // The first timer run builds for the current view and records its edit counter.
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
    // start() marks a build as just done, so the timer holds back the change.
    bar->m_lastBuild.start();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses);
    bar->m_lastBuild.invalidate();
    w.onTimer();
    // With the gate off, the same change costs exactly one parse.
    QCOMPARE(source->parseCount(), parses + 1);
    QVERIFY(findNode(bar, QStringLiteral("first()")) >= 0);

    // A hidden dock is left alone, and catches up when it shows.
    dock->hide();
    view->insertTextAt(0, QStringLiteral("int second() { return 2; }\n"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses + 1);
    QVERIFY(findNode(bar, QStringLiteral("second()")) < 0);
    dock->show();
    // No onTimer call comes here, so showing the dock is itself what starts the build.
    QTRY_VERIFY(findNode(bar, QStringLiteral("second()")) >= 0);
    QCOMPARE(source->parseCount(), parses + 2);

    // So is one that lies behind the output's tab.
    w.outputDock()->show();
    w.raiseDockTab(QStringLiteral("Output"));
    // A dock behind another tab counts as hidden for refreshing.
    QTRY_VERIFY(dock->visibleRegion().isEmpty());
    view->insertTextAt(0, QStringLiteral("int third() { return 3; }\n"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QCOMPARE(source->parseCount(), parses + 2);
    w.raiseDockTab(QStringLiteral("Outline"));
    QTRY_VERIFY(findNode(bar, QStringLiteral("third()")) >= 0);
    QCOMPARE(source->parseCount(), parses + 3);
}

void TestMainWindowOutline::sameTextIsNotParsedAgain()
{
    Fixture f;
    // Two files with the same text, so the tree's first line tells which view it was built for.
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
    // Switching to the first tab and running the timer costs one parse.
    QCOMPARE(source->parseCount(), parses + 1);
    w.tabWidget()->setCurrentIndex(1);
    w.onTimer();
    w.tabWidget()->setCurrentIndex(0);
    w.onTimer();
    w.updateOutline();
    // Going to the second tab and back, by timer and by a direct update, adds no parse after that.
    QCOMPARE(source->parseCount(), parses + 1);
    QCOMPARE(treeOf(barOf(w)).first(), QStringLiteral("a.cpp"));
}

void TestMainWindowOutline::movedLinesKeepTheTree()
{
    Fixture f;
    MainWindow &w = f.make({f.write(QStringLiteral("a.cpp"), cppText)});
    OutlineBar *bar = barOf(w);
    w.updateOutline();
    const int loose = findNode(bar, QStringLiteral("loose"));
    QCOMPARE(bar->data(loose, OutlineBar::LineRole).toInt(), 14);
    bar->setCurrentEntry(loose);
    bar->setExpanded(findNode(bar, QStringLiteral("C")), false);
    // The layout is kept so that its table can be compared after the edit.
    const OutlineSource::Layout before = bar->layout();
    // Two blank lines at the top shift every line by two, so loose goes from 14 to 16.
    f.view(0)->insertTextAt(0, QStringLiteral("\n\n"));
    w.updateOutline();
    // The same entries, with their new lines: the names are those parsed before.
    QCOMPARE(findNode(bar, QStringLiteral("loose")), loose);
    QCOMPARE(bar->data(loose, OutlineBar::LineRole).toInt(), 16);
    QVERIFY(bar->layout()->table()->sharesNamesWith(*before->table()));
    QCOMPARE(bar->currentEntry(), loose);
    QVERIFY(!bar->isExpanded(findNode(bar, QStringLiteral("C"))));
    // A new entry: what stays keeps its state.
    f.view(0)->insertTextAt(0, QStringLiteral("void z() {}\n"));
    w.updateOutline();
    QCOMPARE(bar->data(findNode(bar, QStringLiteral("loose")), OutlineBar::LineRole).toInt(), 17);
    QVERIFY(findNode(bar, QStringLiteral("z()")) >= 0);
    QCOMPARE(bar->currentEntry(), findNode(bar, QStringLiteral("loose")));
    QVERIFY(!bar->isExpanded(findNode(bar, QStringLiteral("C"))));
}

void TestMainWindowOutline::longTextParsedAside()
{
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.cpp"), cppText)});
    OutlineBar *bar = barOf(w);
    OutlineSource *source = sourceOf(w);
    // A threshold of 16 sends the next file's parse to the worker.
    source->setAsyncThreshold(16);
    QSignalSpy parsed(source, &OutlineSource::parsed);

    EditView *view = w.openFile(f.write(QStringLiteral("b.cpp"), cppText));
    QVERIFY(view);
    w.updateOutline();
    // Nothing is at hand yet: the title alone until the worker reports.
    QCOMPARE(treeOf(bar), QStringList{QStringLiteral("b.cpp")});
    QVERIFY(source->isParsing());
    QVERIFY(parsed.wait(10000));
    QTRY_VERIFY(findNode(bar, QStringLiteral("loose")) >= 0);
    QCOMPARE(bar->m_changeCount, view->editCounter());

    // While the new text is parsed the older outline stays.
    view->insertTextAt(0, QStringLiteral("int added() { return 0; }\n"));
    bar->m_lastBuild.invalidate();
    // The timer starts a new parse; until it reports, the old tree stays and the change counter
    // lags the view's.
    w.onTimer();
    QVERIFY(findNode(bar, QStringLiteral("loose")) >= 0);
    QVERIFY(findNode(bar, QStringLiteral("added()")) < 0);
    QVERIFY(bar->m_changeCount != view->editCounter());
    QVERIFY(parsed.wait(10000));
    QTRY_VERIFY(findNode(bar, QStringLiteral("added()")) >= 0);
    QCOMPARE(bar->m_changeCount, view->editCounter());

    // The window may go while a worker parses.
    view->insertTextAt(0, QStringLiteral("\n"));
    bar->m_lastBuild.invalidate();
    w.onTimer();
    QVERIFY(source->isParsing());
    // The window is destroyed while the worker is still parsing.
    f.destroy();
    // Waiting for the global pool makes the worker end within this test.
    QThreadPool::globalInstance()->waitForDone();
    // Runs whatever the worker posted, with the window already gone.
    QCoreApplication::processEvents();
}

// A long C++ text in a shown window: its outline is parsed aside from pieces of the text, never from a copy of the
// whole, nothing of the text is held between parses, and the window's thread makes, lays out or draws a bounded
// number of entries at a time.
void TestMainWindowOutline::longTextInBoundedSteps()
{
    // Each block is 6 lines, 120000 lines in all.
    const int blocks = 20000;
    QString text;
    for (int i = 0; i < blocks; ++i)
        text += QStringLiteral("class C%1 {\n    int get() const { return 1; }\n};\nvoid C%1::set(int v)\n{\n}\n").arg(i);
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("big.cpp"), text.toUtf8())});
    OutlineSource *source = sourceOf(w);
    OutlineBar *bar = barOf(w);
    EditView *view = f.view(0);
    w.raiseDockTab(QStringLiteral("Outline"));
    QTRY_VERIFY(!bar->visibleRegion().isEmpty());
    // Parsing 20000 blocks may take long, hence the 120 s timeout.
    QTRY_VERIFY_WITH_TIMEOUT(bar->m_changeCount == view->editCounter() && !source->isParsing(), 120000);
    QStringList tree = treeOf(bar);
    QCOMPARE(tree.size(), 1 + 4 * blocks);
    QCOMPARE(tree[1], QStringLiteral("  C0 @1 [icon]"));
    QCOMPARE(tree.last(), QStringLiteral("    set(int v) : void  @%1 [icon]").arg(6 * blocks - 2));
    // The pieces given to the worker never exceed a quarter of the text, and none is kept once
    // parsing ends.
    QVERIFY2(source->largestTextHeld() <= text.size() / 4, QByteArray::number(source->largestTextHeld()).constData());
    QCOMPARE(source->textHeld(), 0);
    // The window's thread handles at most 4096 entries per batch.
    QVERIFY2(bar->largestBatch() <= 4096, QByteArray::number(bar->largestBatch()).constData());

    // A line break typed in the middle moves the entries below it.
    view->setFocus();
    view->textCursor()->setPosition(int(view->lineStartPosition(6 * blocks / 2)));
    QTest::keyClick(view, Qt::Key_Return);
    bar->m_lastBuild.invalidate();
    // With the gate invalidated, the timer starts a new parse at once.
    w.onTimer();
    QTRY_VERIFY_WITH_TIMEOUT(bar->m_changeCount == view->editCounter() && !source->isParsing(), 120000);
    tree = treeOf(bar);
    QCOMPARE(tree.size(), 1 + 4 * blocks);
    QCOMPARE(tree[1], QStringLiteral("  C0 @1 [icon]"));
    // Entries below the new line move by one, so the last set() goes from 119998 to 119999, while
    // C0 above stays at 1.
    QCOMPARE(tree.last(), QStringLiteral("    set(int v) : void  @%1 [icon]").arg(6 * blocks - 1));
    QVERIFY2(source->largestTextHeld() <= text.size() / 4, QByteArray::number(source->largestTextHeld()).constData());
    QCOMPARE(source->textHeld(), 0);
    QVERIFY2(bar->largestBatch() <= 4096, QByteArray::number(bar->largestBatch()).constData());
}

// Line breaks typed into the middle while the worker parses: once typing stops, the outline is that of the text
// as it is, the same as one parsed at once.
void TestMainWindowOutline::typingWhileParsedAside()
{
    QString text;
    // 3000 blocks of 14 lines each, with a brace inside a string literal and an apostrophe inside
    // a comment.
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("// C%1: a comment\nnamespace n%1 {\nclass C%1 : public Base {\npublic:\n"
                               "    int get() const { return 1; } /* it's */\n    void declared(int x);\n};\n"
                               "void C%1::set(int v)\n{\n    m = \"}\";\n}\n} // namespace\n"
                               "static double f%1(double v) { return v; }\n\n")
                    .arg(i);
    Fixture f;
    MainWindow &w = f.makeShown({f.write(QStringLiteral("big.cpp"), text.toUtf8())});
    OutlineSource *source = sourceOf(w);
    // A threshold of 1024 sends this text to the worker.
    source->setAsyncThreshold(1024);
    OutlineBar *bar = barOf(w);
    EditView *view = f.view(0);
    w.raiseDockTab(QStringLiteral("Outline"));
    QTRY_VERIFY(!bar->visibleRegion().isEmpty());
    view->setFocus();
    view->textCursor()->setPosition(int(view->lineStartPosition(14 * 1500)));
    int parses = 0;
    for (int key = 0; key < 300; ++key) {
        // Keys with key % 7 == 3 delete a character and all others break the line; every fifth key
        // also types a small function.
        QTest::keyClick(view, key % 7 == 3 ? Qt::Key_Backspace : Qt::Key_Return);
        if (key % 5 == 0)
            QTest::keyClicks(view, QStringLiteral("int g() {}"));
        // A new parse is only started when none is running, and each one started is counted.
        if (!source->isParsing()) {
            bar->m_lastBuild.invalidate();
            w.onTimer();
            parses += source->isParsing() ? 1 : 0;
        }
        QCoreApplication::processEvents();
    }
    // At least two parses started during typing, so some edits met a running worker.
    QVERIFY(parses > 1);
    bar->m_lastBuild.invalidate();
    w.onTimer();
    // One last parse for the final text, then a wait until it has been shown.
    QTRY_VERIFY_WITH_TIMEOUT(bar->m_changeCount == view->editCounter() && !source->isParsing(), 120000);
    const QStringList shown = treeOf(bar);

    Fixture g;
    MainWindow &at = g.make({g.write(QStringLiteral("big.cpp"), view->allText().toUtf8())});
    // A threshold of 2^40 is never reached, so this second window parses at once for comparison.
    sourceOf(at)->setAsyncThreshold(qint64(1) << 40);
    at.updateOutline();
    // Sizes first, so that a mismatch in length fails with a short message.
    QCOMPARE(shown.size(), treeOf(barOf(at)).size());
    QCOMPARE(shown, treeOf(barOf(at)));
}

void TestMainWindowOutline::headingFollowsSaveAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tree");
    // A .cpp name brings the C++ tree with f() under "~global"; a .txt name leaves only the title.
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
    // Before saving, the untitled text gives only its title, even though it holds a function.
    QCOMPARE(treeOf(bar), QStringList{QStringLiteral("Untitled-1")});
    QVERIFY(!w.isRefreshTimerActive());

    // The prompter answers the Save As file dialog with the chosen path.
    prompter.answerFile(f.path(name));
    AppTest::act(w, "action_SaveAs")->trigger();
    QCOMPARE(f.tabTexts(), QStringList{name});
    QVERIFY(w.windowTitle().startsWith(name));
    // No timer run comes between the save and this check, so the heading follows at once.
    QCOMPARE(treeOf(bar), tree);
}

void TestMainWindowOutline::commandsAreEnabled()
{
    Fixture f;
    MainWindow &w = f.make();
    // Six actions, checked on a window made without files.
    for (const char *name : {"action_Outline", "action_HTMLPreview", "action_TagJump", "action_JumpToDefinition",
                             "action_ReturnFromTagsJump", "action_CopyImplementationText"})
        QVERIFY2(w.findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
}

QTEST_MAIN(TestMainWindowOutline)
#include "test_MainWindowOutline.moc"
