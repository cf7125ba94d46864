#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

#include "CommandLine.h"
#include "Document.h"
#include "FileMemory.h"
#include "TestFiles.h"
#include "TextCursor.h"
#include "TypeSettingsManager.h"
#include "UnwritablePath.h"
#include "ViEngine.h"

using AppTest::Fixture;
using AppTest::focusLeavesAndComesBack;
using AppTest::act;

namespace {
QByteArray lines(int n)
{
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    return text;
}

std::map<char, int64_t> marksOf(EditView *view)
{
    std::vector<Mark> marks;
    view->document()->getMarks(marks);
    std::map<char, int64_t> byName;
    for (const Mark &m : marks)
        byName[m.name] = m.pos;
    return byName;
}

void drop(MainWindow &w, QMimeData *data)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// The first second whose line values have twenty digits.
constexpr qint64 twentyDigitSecond = 2328306437;
} // namespace

// What the window keeps in the store between runs, the close with its questions, dropped files and the ":" key of
// an empty window.
class TestMainWindowWindowState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void firstStartDefaults();
    void roundTripThroughTwoWindows();
    void outputDockSurvivesRestarts();
    void closeAsksEachModifiedDocument();
    void storedMapsAreCutToTheNewest();
    void brokenRememberedMarksAreSkipped();
    void reloadSetsRememberedMarks();
    void reloadKeepsMarksOnTheirLines_data();
    void reloadKeepsMarksOnTheirLines();
    void dropOpensFiles_data();
    void dropOpensFiles();
    void colonOpensCommandLineWithoutTabs();
    void userTypeSurvivesTabSwitches();
    void unwritableStoreIsToldOnce_data();
    void unwritableStoreIsToldOnce();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowWindowState::firstStartDefaults()
{
    Fixture f;
    MainWindow &w = f.make();
    QVERIFY(act(w, "action_LineNumber")->isChecked());
    QVERIFY(act(w, "action_Output")->isChecked());
    QVERIFY(act(w, "action_DeletedCharAnimation")->isChecked());
    QVERIFY(w.m_deletedCharAnimation);
    QVERIFY(act(w, "action_Tessolin")->isChecked());
    QVERIFY(w.fileMemory().lineEntries().isEmpty());
}

// Geometry, a hidden tool bar, the view switches, the recent list, a file's line and marks: written by closing one
// window and read by the next.
void TestMainWindowWindowState::roundTripThroughTwoWindows()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), lines(40));
    const QString b = f.write(QStringLiteral("b.cpp"), "int b;\n");
    {
        MainWindow &w = f.makeShown({a, b});
        w.resize(911, 577);
        w.form().toolBar(QStringLiteral("searchToolBar"))->hide();
        act(w, "action_LineNumber")->setChecked(false);
        act(w, "action_DeletedCharAnimation")->trigger();
        QVERIFY(!w.m_deletedCharAnimation);
        EditView *va = f.view(0);
        va->textCursor()->setPosition(va->lineStartPosition(27) + 2);
        QVERIFY(va->setMark(10, 'a'));
        QVERIFY(va->setMark(99, 'c'));
        QVERIFY(w.close());
        f.destroy();
    }
    f.store().sync();
    QCOMPARE(f.store().value(QStringLiteral("recentFileList")).toStringList(), (QStringList{b, a}));
    // The tab change sets the action from the view's type at once, so the key is seen in the store.
    QCOMPARE(f.store().value(QStringLiteral("viewLineNumber")), QVariant(false));

    MainWindow &w = f.makeShown({a});
    QTRY_COMPARE(w.size(), QSize(911, 577));
    QVERIFY(w.form().toolBar(QStringLiteral("searchToolBar"))->isHidden());
    QVERIFY(!w.form().toolBar(QStringLiteral("editToolBar"))->isHidden());
    QVERIFY(!act(w, "action_DeletedCharAnimation")->isChecked());
    QVERIFY(!w.m_deletedCharAnimation);
    EditView *va = f.view(0);
    QCOMPARE(va->positionToLine(va->cursorPosition()), 27);
    QCOMPARE(marksOf(va), (std::map<char, int64_t>{{'a', 10}, {'c', 99}}));
    // The recent menu shows the list, newest first, after the file just opened moved to its head.
    QCOMPARE(w.recentFileActions().at(0)->data().toString(), a);
    QCOMPARE(w.recentFileActions().at(1)->data().toString(), b);
    QVERIFY(w.recentFileActions().at(1)->isVisible());
    QVERIFY(!w.recentFileActions().at(2)->isVisible());

    // Clearing the marks and closing the tab leaves no entry of the file.
    va->document()->toggleMark(10);
    va->document()->toggleMark(99);
    QVERIFY(marksOf(va).empty());
    w.on_action_Close_triggered();
    QVERIFY(w.fileMemory().marks(a).isEmpty());
    QVERIFY(w.fileMemory().markEntries().isEmpty());
}

// A shown window whose Output dock sits behind the Outline tab: the switch and the stored key say the dock is
// there, so it is there again after two restarts from an empty store.
void TestMainWindowWindowState::outputDockSurvivesRestarts()
{
    Fixture f;
    for (int start = 0; start < 3; ++start) {
        MainWindow &w = f.makeShown();
        QVERIFY2(!w.outputDock()->isHidden(), qPrintable(QString::number(start)));
        QVERIFY2(act(w, "action_Output")->isChecked(), qPrintable(QString::number(start)));
        QVERIFY(w.close());
        f.destroy();
        QCOMPARE(f.store().value(QStringLiteral("viewOutput")), QVariant(true));
    }
    // Hidden by the user, it stays hidden.
    MainWindow &w = f.makeShown();
    act(w, "action_Output")->trigger();
    QVERIFY(w.outputDock()->isHidden());
    QVERIFY(!act(w, "action_Output")->isChecked());
    QVERIFY(w.close());
    f.destroy();
    MainWindow &again = f.makeShown();
    QVERIFY(again.outputDock()->isHidden());
    QVERIFY(!act(again, "action_Output")->isChecked());
}

// Save, Discard, Cancel: the window stays, the first document is saved, nothing is written to the store, and the
// lines of every tab asked so far are remembered. The next close without Cancel writes.
void TestMainWindowWindowState::closeAsksEachModifiedDocument()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), lines(5));
    const QString b = f.write(QStringLiteral("b.txt"), lines(5));
    const QString c = f.write(QStringLiteral("c.txt"), lines(5));
    MainWindow &w = f.makeShown({a, b, c});
    for (int i = 0; i < 3; ++i) {
        f.view(i)->insertTextAt(0, QStringLiteral("x"));
        f.view(i)->textCursor()->setPosition(f.view(i)->lineStartPosition(i + 1));
    }
    prompter.answer(Prompter::Save);
    prompter.answer(Prompter::Discard);
    prompter.answer(Prompter::Cancel);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(prompter.takeTexts().size(), 3);
    QCOMPARE(Fixture::read(a), "x" + lines(5));
    QCOMPARE(Fixture::read(b), lines(5));
    QCOMPARE(Fixture::read(c), lines(5));
    QVERIFY(f.view(1)->isModified());
    QVERIFY(f.view(2)->isModified());
    QCOMPARE(w.fileMemory().line(a), std::optional<int>(1));
    QCOMPARE(w.fileMemory().line(b), std::optional<int>(2));
    QCOMPARE(w.fileMemory().line(c), std::optional<int>(3));
    f.store().sync();
    for (const char *key : {"geometry", "windowState", "mapFilePathToLine", "viewOutput", "data"})
        QVERIFY2(!f.store().contains(QString::fromLatin1(key)), key);

    // a is saved now: only b and c are asked about.
    prompter.answer(Prompter::Discard);
    prompter.answer(Prompter::Discard);
    QVERIFY(w.close());
    QCOMPARE(prompter.takeTexts().size(), 2);
    f.store().sync();
    QCOMPARE(f.store().value(QStringLiteral("mapFilePathToLine")).toStringList().size(), 3);
    QVERIFY(f.store().contains(QStringLiteral("geometry")));
}

// Entries on both sides of the second from which values have twenty digits: the newest 256 stay.
void TestMainWindowWindowState::storedMapsAreCutToTheNewest()
{
    Fixture f;
    QStringList stored;
    for (int i = 0; i < 300; ++i) {
        stored << QString::number(FileMemory::lineValue(twentyDigitSecond - 150 + i, i)) + QStringLiteral("\t/f%1").arg(i);
    }
    // Stored lists are read in any order.
    std::reverse(stored.begin(), stored.end());
    f.store().setValue(QStringLiteral("mapFilePathToLine"), stored);
    f.store().sync();
    {
        MainWindow &w = f.make();
        QVERIFY(w.close());
        f.destroy();
    }
    f.store().sync();
    const QStringList written = f.store().value(QStringLiteral("mapFilePathToLine")).toStringList();
    QCOMPARE(written.size(), 256);
    QVERIFY(written.first().endsWith(QStringLiteral("\t/f44")));
    QVERIFY(written.last().endsWith(QStringLiteral("\t/f299")));
}

// Marks beyond the end of a file shortened elsewhere, a letter byte of 0 and broken entries set nothing; the rest
// still come back.
void TestMainWindowWindowState::brokenRememberedMarksAreSkipped()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "short\n");
    const qint64 now = 1700000000;
    f.store().setValue(QStringLiteral("mapFilePathToMarks"),
                       QStringList{QString::number(FileMemory::markValue(now, 'a', 3)) + QLatin1Char('\t') + a,
                                   QString::number(FileMemory::markValue(now, 'b', 500)) + QLatin1Char('\t') + a,
                                   QString::number(FileMemory::markValue(now, 0, 4)) + QLatin1Char('\t') + a,
                                   QStringLiteral("abc\t") + a,
                                   QStringLiteral("5 ") + a,
                                   QString::number(FileMemory::markValue(now, 'd', 6)) + QLatin1Char('\t') + a});
    f.store().setValue(QStringLiteral("mapFilePathToLine"),
                       QStringList{QString::number(FileMemory::lineValue(now, 4000)) + QLatin1Char('\t') + a});
    f.store().sync();
    f.make({a});
    EditView *view = f.view(0);
    QCOMPARE(marksOf(view), (std::map<char, int64_t>{{'a', 3}, {'d', 6}}));
    // A remembered line past the end lands on the last line.
    QCOMPARE(view->positionToLine(view->cursorPosition()), view->positionToLine(view->textLength()));
}

void TestMainWindowWindowState::reloadSetsRememberedMarks()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), lines(10));
    MainWindow &w = f.make({a});
    f.view(0)->setMark(12, 'e');
    w.on_action_Close_triggered();
    QCOMPARE(w.fileMemory().marks(a).size(), 1);
    w.openFile(a);
    EditView *view = f.view(0);
    QCOMPARE(marksOf(view), (std::map<char, int64_t>{{'e', 12}}));
    view->document()->toggleMark(12);
    QVERIFY(marksOf(view).empty());
    w.on_action_Reload_triggered();
    QCOMPARE(marksOf(view), (std::map<char, int64_t>{{'e', 12}}));
}

namespace {
// Ctrl+K, Ctrl+K at line and column (from 0), typed to the focused view.
void toggleMarkByKeys(EditView *view, int line, int column)
{
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < line; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    for (int i = 0; i < column; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
}

// Marks as "line:column" by letter.
QStringList markPlaces(EditView *view)
{
    QStringList places;
    for (const auto &[letter, pos] : marksOf(view)) {
        const int line = view->positionToLine(int(pos));
        places << QStringLiteral("%1 %2:%3").arg(QLatin1Char(letter)).arg(line).arg(pos - view->lineStartPosition(line));
    }
    return places;
}
} // namespace

// Marks set in this session stay on their lines when another program changes the unedited file and the focus
// coming back reloads it, beside the marks remembered from an earlier close; lines gone take their marks with
// them. What is left is remembered at exit.
void TestMainWindowWindowState::reloadKeepsMarksOnTheirLines_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // the file after the other program
    QTest::addColumn<QStringList>("kept");
    const QStringList all{"a 1:0", "b 2:4", "c 7:3"};
    QTest::newRow("line appended") << lines(10) + "x\n" << all;
    QTest::newRow("lines changed") << QByteArray("l0\nl1\nl2 is longer\n\n\n\n\nl7 end\nl8\n") << all;
    // Columns beyond a shorter line land at its end.
    QTest::newRow("line shortened") << QByteArray("l0\nl1\nl2\n\n\n\n\nl7 end\n") << QStringList{"a 1:0", "b 2:2", "c 7:3"};
    QTest::newRow("lines cut") << QByteArray("l0\nl1\nl2 and more\n") << QStringList{"a 1:0", "b 2:4"};
}

void TestMainWindowWindowState::reloadKeepsMarksOnTheirLines()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, kept);
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), lines(10));
    // 'a' remembered from an earlier close, at the start of line 1.
    f.store().setValue(QStringLiteral("mapFilePathToMarks"),
                       QStringList{QString::number(FileMemory::markValue(1700000000, 'a', 7)) + QLatin1Char('\t') + a});
    f.store().sync();
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    QTRY_VERIFY(view->hasFocus());
    toggleMarkByKeys(view, 2, 4);
    toggleMarkByKeys(view, 7, 3);
    QCOMPARE(markPlaces(view), (QStringList{"a 1:0", "b 2:4", "c 7:3"}));

    // Another program rewrites the file; the view has no edits, so the focus coming back reloads it unasked.
    QFile file(a);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(onDisk), onDisk.size());
    file.close();
    focusLeavesAndComesBack(w, view);
    QCOMPARE(view->allText(), QString::fromUtf8(onDisk));
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(markPlaces(view), kept);

    // The same through the Reload command.
    w.on_action_Reload_triggered();
    QCOMPARE(markPlaces(view), kept);

    // And at exit, so that they come back with the file.
    QVERIFY(w.close());
    f.destroy();
    f.make({a});
    QCOMPARE(markPlaces(f.view(0)), kept);
}

void TestMainWindowWindowState::dropOpensFiles_data()
{
    QTest::addColumn<QStringList>("urls"); // "file:" names in the files folder, anything else as it stands
    QTest::addColumn<bool>("withText");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("message");
    QTest::newRow("two files") << QStringList{"file:b.txt", "file:a.txt"} << false
                               << QStringList{"b.txt", "a.txt"} << false;
    QTest::newRow("files with their paths as text") << QStringList{"file:a.txt", "file:b.txt"} << true
                                                    << QStringList{"a.txt", "b.txt"} << false;
    QTest::newRow("text alone") << QStringList{} << true << QStringList{} << false;
    QTest::newRow("web address") << QStringList{"http://127.0.0.1/x.txt", "file:a.txt"} << false
                                 << QStringList{"a.txt"} << true;
    QTest::newRow("folder") << QStringList{"file:sub"} << false << QStringList{} << true;
}

void TestMainWindowWindowState::dropOpensFiles()
{
    QFETCH(QStringList, urls);
    QFETCH(bool, withText);
    QFETCH(QStringList, opened);
    QFETCH(bool, message);
    ScriptedPrompter prompter;
    Fixture f;
    f.write(QStringLiteral("a.txt"), "a\n");
    f.write(QStringLiteral("b.txt"), "b\n");
    f.write(QStringLiteral("sub/c.txt"), "c\n");
    MainWindow &w = f.make();
    w.statusBar()->clearMessage();
    w.closeAllTabs();

    auto *data = new QMimeData;
    QList<QUrl> list;
    for (const QString &u : urls)
        list << (u.startsWith(QStringLiteral("file:")) ? QUrl::fromLocalFile(f.path(u.mid(5))) : QUrl(u));
    if (!list.isEmpty())
        data->setUrls(list);
    if (withText) {
        QStringList paths;
        for (const QUrl &u : list)
            paths << u.toLocalFile();
        data->setText(paths.isEmpty() ? QStringLiteral("some dragged text") : paths.join(QLatin1Char('\n')));
    }
    drop(w, data);
    delete data;

    QStringList tabs = f.tabTexts();
    QCOMPARE(tabs, opened);
    // No box asks about what is skipped.
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(w.statusBar()->currentMessage().startsWith(QStringLiteral("Not a file")), message);
}

void TestMainWindowWindowState::colonOpensCommandLineWithoutTabs()
{
    Fixture f;
    MainWindow &w = f.makeShown();
    // With a tab the key belongs to the view, never to the window.
    QTest::keyClick(&w, Qt::Key_Colon, Qt::NoModifier);
    QVERIFY(!w.cmdLineEdit() || !w.cmdLineEdit()->isVisible());

    w.closeAllTabs();
    QCOMPARE(w.tabWidget()->count(), 0);
    // The key goes where the keyboard focus went when the last tab closed, and reaches the window from there.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Colon, Qt::NoModifier);
    QVERIFY(w.cmdLineEdit());
    QVERIFY(w.cmdLineEdit()->isVisible());
    QCOMPARE(w.cmdLineEdit()->text(), QStringLiteral(":"));
    QCOMPARE(w.viMode(), int(ViEngine::CommandLine));
    // Already in the command line: the key is not taken again.
    w.cmdLineEdit()->setText(QStringLiteral(":set"));
    QTest::keyClick(&w, Qt::Key_Colon, Qt::NoModifier);
    QCOMPARE(w.cmdLineEdit()->text(), QStringLiteral(":set"));
}

// A type that the user's type map adds is not in the status-bar box; switching tabs must not turn its views into
// "Default".
void TestMainWindowWindowState::userTypeSurvivesTabSwitches()
{
    ScriptedPrompter prompter;
    Fixture f;
    f.store().setValue(QStringLiteral("typeMap"),
                       TypeSettingsManager::defaultTypeMap() << QStringLiteral("MYTYPE = xyz"));
    f.store().sync();
    const QString a = f.write(QStringLiteral("a.xyz"), "a\n");
    const QString b = f.write(QStringLiteral("b.txt"), "b\n");
    MainWindow &w = f.make({a, b});
    auto *box = w.findChild<QComboBox *>(QStringLiteral("typeCombo"));
    QVERIFY(box);
    for (int round = 0; round < 2; ++round) {
        w.tabWidget()->setCurrentIndex(0);
        QCOMPARE(f.view(0)->typeName(), QStringLiteral("MYTYPE"));
        QCOMPARE(box->currentText(), QStringLiteral("MYTYPE"));
        w.tabWidget()->setCurrentIndex(1);
        QCOMPARE(f.view(1)->typeName(), QStringLiteral("TXT"));
        QCOMPARE(box->currentText(), QStringLiteral("TXT"));
    }
    QCOMPARE(f.view(0)->typeName(), QStringLiteral("MYTYPE"));
    // Listed once, however often it is shown.
    QCOMPARE(box->findText(QStringLiteral("MYTYPE")), box->count() - 1);
    QCOMPARE(box->count(), 19);
}

void TestMainWindowWindowState::unwritableStoreIsToldOnce_data()
{
    QTest::addColumn<bool>("readOnlyFile"); // else a folder of its path is a file
    QTest::addColumn<bool>("openFile");     // a file opened at the start writes the recent list at once
    QTest::newRow("read-only file, told at the exit") << true << false;
    QTest::newRow("read-only file, told at the first write") << true << true;
    QTest::newRow("folder is a file, told at the exit") << false << false;
    QTest::newRow("folder is a file, told at the first write") << false << true;
}

// A store that cannot be written, through a session and a real close (Alt+F4) of a shown window: one message, with
// the store's file and the reason, at the first write that fails; the window works on and closes as usual.
void TestMainWindowWindowState::unwritableStoreIsToldOnce()
{
    QFETCH(bool, readOnlyFile);
    QFETCH(bool, openFile);
    QTemporaryDir dir;
    const QByteArray old = "[General]\nsearchAlgorithm=2\n";
    QString storeFile;
    QString reason;
    std::unique_ptr<UnwritablePath> readOnly;
    if (readOnlyFile) {
        storeFile = dir.filePath(QStringLiteral("settings.ini"));
        QVERIFY(TestFiles::write(storeFile, old));
        readOnly = std::make_unique<UnwritablePath>(storeFile);
        if (!readOnly->isSet())
            QSKIP(qPrintable(readOnly->why()));
        reason = qt_error_string(::geteuid() == 0 ? EPERM : EACCES);
    } else {
        QVERIFY(TestFiles::write(dir.filePath(QStringLiteral("blocker")), "a file\n"));
        storeFile = dir.filePath(QStringLiteral("blocker/settings.ini"));
        reason = qt_error_string(ENOTDIR);
    }
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    QVERIFY(TestFiles::write(a, lines(3)));

    ScriptedPrompter prompter;
    QSettings store(storeFile, QSettings::IniFormat);
    MainWindow w(openFile ? QStringList{a} : QStringList(), &store);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.searchAlgorithm(), readOnlyFile ? 2 : 3);
    QCOMPARE(prompter.messages().size(), openFile ? 1 : 0);
    if (openFile) {
        // Told, and the file is open and editable all the same.
        EditView *view = qobject_cast<EditView *>(w.viewAt(0));
        QVERIFY(view);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClicks(view, QStringLiteral("x"));
        QCOMPARE(view->allText(), QStringLiteral("x") + QString::fromLatin1(lines(3)));
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!view->isModified());
    }
    act(w, "action_DeletedCharAnimation")->trigger();

    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &w, Qt::Key_F4, Qt::AltModifier);
    QTRY_VERIFY(!w.isVisible());
    const QList<ScriptedPrompter::Message> told = prompter.messages();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].title, QStringLiteral("TessolinEditor"));
    QVERIFY2(told[0].text.contains(storeFile), qPrintable(told[0].text));
    QVERIFY2(told[0].text.contains(reason), qPrintable(told[0].text));
    if (readOnlyFile)
        QCOMPARE(Fixture::read(storeFile), old);
}

QTEST_MAIN(TestMainWindowWindowState)
#include "test_MainWindowWindowState.moc"
