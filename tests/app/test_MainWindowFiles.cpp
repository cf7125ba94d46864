#include "AppTestUtil.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QFileSystemModel>
#include <QScreen>
#include <QTreeView>
#include <QTabWidget>
#include <QtTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "Document.h"
#include "InPlaceFile.h"
#include "IsolatedChild.h"
#include "LineFlag.h"
#include "SaveBackupIndex.h"
#include "SaveInChild.h"
#include "TabWidget.h"
#include "TextCursor.h"
#include "TypeSettings.h"

using AppTest::Fixture;
using AppTest::focusLeavesAndComesBack;

// Documents and views of the main window with real files: new, open, save, save as, save all, reload and the
// questions before unsaved changes go, with every box answered from a script.
class TestMainWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }

    void startWithoutFilesGivesUntitled();
    void newNumbersNeverReused();
    void openShowsFileWithType();
    void openAlreadyOpenOnlySwitches();
    void pendingLineAppliesOnce();
    void openMissing_data();
    void openMissing();
    void openFolderIsRefused();
    void openUnreadableDeletesView();
    void untitledEmptyViewsClose();
    void saveWritesAndClearsMark();
    void saveAsksWhenChangedOnDisk();
    void saveUntitledAsksForName_data();
    void saveUntitledAsksForName();
    void proposedName_data();
    void proposedName();
    void ctrlSProposesANameTheFileSystemTakes();
    void saveAsChangesTypeBySuffix();
    void saveFilterFor();
    void saveAllWritesEveryFileWithoutAsking();
    void reloadAsksWhenModified_data();
    void reloadAsksWhenModified();
    void reloadWithCodecShowsIt();
    void declinedReloadIsNotAskedAgain();
    void reloadQuestionOverItsOwnTab();
    void deletedFileIsToldOnceAndKept_data();
    void deletedFileIsToldOnceAndKept();
    void filesNeverOnDiskAreNotTold();
    void closeTabAsks_data();
    void closeTabAsks();
    void closeWindowCancelKeepsItOpen();
    void closeWindowSavesAndWritesSettings();
    void maybeSaveEmptyUntitledDoesNotAsk();
    void cppH_data();
    void cppH();
    void fileSystemDockOpensFiles();
    void fileSystemDockStartsAtTheCurrentDirectory();
    void testViewMadeOnFirstUse();
    void lineFlagsUpToALimit_data();
    void lineFlagsUpToALimit();
    void refusedInPlaceSaveAsksNothingAfter();
    void interruptedSaveIsToldAtOpen_data();
    void interruptedSaveIsToldAtOpen();
    void tornSaveIsToldByEveryName_data();
    void tornSaveIsToldByEveryName();
    void deleteChoiceEndsTheQuestion();
    void unfinishedNewTextIsToldAtOpen();
    void renamedFileDoesNotClaimAnotherFilesCopy();
    void handMadeRecordsAreNotTrusted();
    void recordsOthersCouldWriteAreNotTrusted();
    void leftoverOfNewFileIsToldAtOpen_data();
    void leftoverOfNewFileIsToldAtOpen();
    void stalePartialCopyGoesAtOpenByAnyName();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowFiles::startWithoutFilesGivesUntitled()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("Untitled-1")});
    QVERIFY(f.view(0));
    QCOMPARE(f.view(0)->title(), QStringLiteral("Untitled-1"));
    QVERIFY(f.view(0)->fullPath().isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("Untitled-1 - TessolinEditor x64 0.6.058.Dev"));
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowFiles::newNumbersNeverReused()
{
    Fixture f;
    MainWindow &w = f.make();
    w.on_action_New_triggered();
    w.on_action_New_triggered();
    w.closeAllTabs();
    QCOMPARE(w.tabWidget()->count(), 0);
    w.on_action_New_triggered();
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("Untitled-4")});
}

void TestMainWindowFiles::openShowsFileWithType()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString path = f.write(QStringLiteral("src/a.cpp"), "int a;\nint b;\n");
    MainWindow &w = f.make();
    const int opened = w.dataWord(MainWindow::FilesOpened);
    EditView *view = w.openFile(path);
    QVERIFY(view);
    // The untouched Untitled-1 made way for the file.
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.cpp")});
    QCOMPARE(w.tabWidget()->tabToolTip(0), path);
    QCOMPARE(view->typeName(), QStringLiteral("CPP"));
    QCOMPARE(view->allText(), QStringLiteral("int a;\nint b;\n"));
    QCOMPARE(w.currentEditView(), view);
    QCOMPARE(w.windowTitle(), QStringLiteral("a.cpp - TessolinEditor x64 0.6.058.Dev - ") + path);
    QCOMPARE(w.dataWord(MainWindow::FilesOpened), opened + 1);
    QCOMPARE(QDir::currentPath(), QFileInfo(path).absolutePath());
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowFiles::openAlreadyOpenOnlySwitches()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
    const QString b = f.write(QStringLiteral("b.txt"), "b\n");
    MainWindow &w = f.make({a, b});
    QCOMPARE(w.tabWidget()->count(), 2);
    EditView *viewA = f.view(0);
    viewA->insertTextAt(0, QStringLiteral("edited "));

    w.m_pendingLine = 3;
    // Another spelling of the same absolute path.
    EditView *again = w.openFile(QFileInfo(a).absolutePath() + QStringLiteral("/sub/../a.txt"));
    QCOMPARE(again, viewA);
    QCOMPARE(w.tabWidget()->count(), 2);
    QCOMPARE(w.tabWidget()->currentIndex(), 0);
    // Nothing reloaded, the pending line neither applied nor used up.
    QVERIFY(viewA->allText().startsWith(QStringLiteral("edited one")));
    QCOMPARE(viewA->cursorLine(), 0);
    QCOMPARE(w.m_pendingLine, 3);
    // Letter case makes another file.
    QVERIFY(w.indexOfFile(a.toUpper()) < 0);
}

void TestMainWindowFiles::pendingLineAppliesOnce()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QByteArray lines = "1\n2\n3\n4\n5\n6\n";
    const QString a = f.write(QStringLiteral("a.txt"), lines);
    const QString b = f.write(QStringLiteral("b.txt"), lines);
    MainWindow &w = f.make();
    // A value left over after the last file of a hand-over waits for the next file opened by any means.
    w.m_pendingLine = 4;
    EditView *viewA = w.openFile(a);
    QVERIFY(viewA);
    QCOMPARE(viewA->cursorLine(), 3);
    QCOMPARE(w.m_pendingLine, 0);
    EditView *viewB = w.openFile(b);
    QCOMPARE(viewB->cursorLine(), 0);
}

void TestMainWindowFiles::openMissing_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("asked, yes") << false << int(Prompter::Yes) << true;
    QTest::newRow("asked, no") << false << int(Prompter::No) << false;
    QTest::newRow("forced") << true << int(Prompter::NoButton) << true;
}

void TestMainWindowFiles::openMissing()
{
    QFETCH(bool, forced);
    QFETCH(int, answer);
    QFETCH(bool, opened);
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    const QString path = f.path(QStringLiteral("new.py"));
    if (answer != Prompter::NoButton)
        prompter.answer(answer);
    EditView *view = w.openFile(path, forced);
    QCOMPARE(view != nullptr, opened);
    if (forced) {
        QVERIFY(prompter.texts().isEmpty());
    } else {
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("'%1'\nis not exists.\nNew Document ?").arg(path)});
        QCOMPARE(prompter.messages().first().title, QStringLiteral("TessolinEditor"));
    }
    QVERIFY(!QFileInfo::exists(path));
    if (opened) {
        QCOMPARE(view->fullPath(), path);
        QCOMPARE(view->typeName(), QStringLiteral("PYTHON"));
        QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("new.py")});
    } else {
        QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("Untitled-1")});
    }
}

void TestMainWindowFiles::openFolderIsRefused()
{
    ScriptedPrompter prompter;
    Fixture f;
    f.write(QStringLiteral("folder/inside.txt"), "x");
    MainWindow &w = f.make();
    QVERIFY(!w.openFile(f.path(QStringLiteral("folder"))));
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("'%1'\nis a folder, not a file.").arg(f.path(QStringLiteral("folder")))});
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("Untitled-1")});
}

void TestMainWindowFiles::openUnreadableDeletesView()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    // A pipe is no regular file: the document refuses it and the window drops the view it made.
    const QString pipe = f.path(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int documents = int(w.findChildren<Document *>().size());
    QVERIFY(!w.openFile(pipe));
    const QStringList texts = prompter.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).startsWith(QStringLiteral("Cannot read file ")));
    QCOMPARE(texts.at(1), QStringLiteral("%1 can't open.").arg(pipe));
    QCOMPARE(prompter.messages().at(1).icon, Prompter::Critical);
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("Untitled-1")});
    QCOMPARE(int(w.findChildren<Document *>().size()), documents);
}

void TestMainWindowFiles::untitledEmptyViewsClose()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    MainWindow &w = f.make();
    w.on_action_New_triggered(); // Untitled-2: typed into and emptied again
    f.view(1)->insertTextAt(0, QStringLiteral("x"));
    f.view(1)->deleteTextAt(0, 1);
    w.on_action_New_triggered(); // Untitled-3: holds text
    f.view(2)->insertTextAt(0, QStringLiteral("keep me"));
    QVERIFY(f.view(1)->isModified());
    w.openFile(a);
    // Emptiness decides, not the modified state.
    QCOMPARE(f.tabTexts(), (QStringList{QStringLiteral("Untitled-3"), QStringLiteral("a.txt")}));
}

void TestMainWindowFiles::saveWritesAndClearsMark()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "line\n");
    MainWindow &w = f.make({a});
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("new "));
    w.updateTabText(view);
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt *")});
    QAction *save = w.form().action(QStringLiteral("action_Save"));
    QVERIFY(save->isEnabled());
    save->trigger();
    QCOMPARE(Fixture::read(a), QByteArray("new line\n"));
    QVERIFY(!view->isModified());
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt")});
    QVERIFY(prompter.texts().isEmpty());
}

// Ctrl+S on a file another program rewrote meanwhile (and gave back an older time) asks first; Cancel is the
// default and leaves that program's text on disk and the edit in the tab.
void TestMainWindowFiles::saveAsksWhenChangedOnDisk()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "line\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(view, QStringLiteral("new "));
    f.write(QStringLiteral("a.txt"), "THEM\n");
    QFile file(a);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    file.close();

    const QString question = QStringLiteral("%1\nhas been changed on disk since it was opened or saved.\n"
                                            "Do you want to overwrite it?")
                                 .arg(a);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.takeTexts(), QStringList{question});
    QCOMPARE(Fixture::read(a), QByteArray("THEM\n"));
    QVERIFY(view->isModified());
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt *")});

    prompter.answer(Prompter::Overwrite);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.takeTexts(), QStringList{question});
    QCOMPARE(Fixture::read(a), QByteArray("new line\n"));
    QVERIFY(!view->isModified());
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt")});
    Q_UNUSED(w);
}

void TestMainWindowFiles::saveUntitledAsksForName_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("name chosen") << false;
    QTest::newRow("cancelled") << true;
}

void TestMainWindowFiles::saveUntitledAsksForName()
{
    QFETCH(bool, cancel);
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("hello\n"));
    const QString target = f.path(QStringLiteral("hello.md"));
    if (!cancel)
        prompter.answerFile(target);
    QCOMPARE(w.saveFile(view), !cancel);
    if (cancel) {
        QVERIFY(view->isModified());
        QVERIFY(view->fullPath().isEmpty());
        QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("Untitled-1")});
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    // New documents get no byte-order mark by default.
    QCOMPARE(Fixture::read(target), QByteArray("hello\n"));
    QCOMPARE(view->fullPath(), target);
    QCOMPARE(view->title(), QStringLiteral("hello.md"));
    QCOMPARE(view->typeName(), QStringLiteral("MARKDN"));
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("hello.md")});
    QCOMPARE(w.windowTitle(), QStringLiteral("hello.md - TessolinEditor x64 0.6.058.Dev - ") + target);
}

void TestMainWindowFiles::proposedName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first line") << "Default" << "  my:notes\tdraft  \r\nmore" << "mynotes draft";
    QTest::newRow("first line, all forbidden kept out") << "TXT" << "a\\b/c:d*e?f\"g<h>i|j" << "abcdefghij";
    // A name has 255 bytes at most; a character is never cut in two.
    QTest::newRow("first line of one huge word") << "Default" << QString(300000, u'x') + QStringLiteral("\nnext")
                                                 << QString(255, u'x');
    QTest::newRow("two-byte letters") << "TXT" << QString(200, u'é') << QString(127, u'é');
    QTest::newRow("surrogate pairs") << "TXT" << QStringLiteral("😀").repeated(100)
                                     << QStringLiteral("😀").repeated(63);
    QTest::newRow("NUL and control characters")
        << "Default" << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b\x01" "c\x7f" " d") << "abc d";
    QTest::newRow("dot") << "Default" << "." << "";
    QTest::newRow("dot dot") << "Default" << " .. \n" << "";
    QTest::newRow("three dots") << "Default" << "..." << "...";
    // Only the head of the text is read.
    QTest::newRow("first word far out") << "Default" << QString(0x10000, u' ') + QStringLiteral("late") << "";
    QTest::newRow("html title") << "HTML" << "<HTML><TITLE> a/b </TITLE></HTML>" << "ab";
    QTest::newRow("html without end tag") << "HTML" << "<title>x" << "";
    QTest::newRow("html huge title") << "HTML" << QStringLiteral("<title>%1</title>").arg(QString(1000, u't'))
                                     << QString(255, u't');
    QTest::newRow("html title with a line break") << "HTML" << "<title>two\nlines</title>" << "twolines";
    QTest::newRow("pascal") << "PASCAL" << "{ demo }\nprogram Demo;\nbegin end." << "Demo";
    QTest::newRow("pascal digit") << "PASCAL" << "program 1x;" << "";
    QTest::newRow("pascal upper case") << "PASCAL" << "PROGRAM Demo;" << "";
    QTest::newRow("pascal longer word") << "PASCAL" << "programme Demo;" << "";
    QTest::newRow("pascal no semicolon on the line") << "PASCAL" << "program Demo\n;" << "";
    QTest::newRow("other type") << "CPP" << "int main;" << "";
}

void TestMainWindowFiles::proposedName()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    w.setViewTypeSettings(view, w.typeSettings(type));
    view->insertTextAt(0, text);
    QCOMPARE(w.proposedSaveName(view), expected);
}

// Ctrl+S on a new document whose first line is one word of megabytes: the dialog starts with the word's head, cut
// to a name the file system takes.
void TestMainWindowFiles::ctrlSProposesANameTheFileSystemTakes()
{
    class StartNames : public ScriptedPrompter
    {
    public:
        QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override
        {
            starts << dir;
            return ScriptedPrompter::saveFileName(caption, dir, filter);
        }
        QStringList starts;
    };
    StartNames prompter;
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *view = f.view(0);
    view->insertTextAt(0, QString(8 << 20, u'w') + QStringLiteral("\nsecond line\n"));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.starts, QStringList {QString(255, u'w')});
    // Cancelled: nothing changed.
    QVERIFY(view->fullPath().isEmpty());
    QCOMPARE(w.tabWidget()->tabText(0), QStringLiteral("Untitled-1"));
}

void TestMainWindowFiles::saveAsChangesTypeBySuffix()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("int x;\n"));
    QCOMPARE(view->typeName(), QStringLiteral("Default"));
    const QString target = f.path(QStringLiteral("x.CPP"));
    prompter.answerFile(target);
    QVERIFY(w.saveFileAs(view));
    QCOMPARE(view->typeName(), QStringLiteral("CPP"));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("typeCombo"))->currentText(), QStringLiteral("CPP"));
    QCOMPARE(Fixture::read(target), QByteArray("int x;\n"));
}

void TestMainWindowFiles::saveFilterFor()
{
    QCOMPARE(MainWindow::saveFilterFor(QStringLiteral("cpp")), QStringLiteral("cpp files (*.cpp)"));
    QCOMPARE(MainWindow::saveFilterFor(QStringLiteral("PAS")), QStringLiteral("Pascal (*.pas)"));
    QCOMPARE(MainWindow::saveFilterFor(QStringLiteral("xyz")), QString());
    // Files without a dot show in the open dialog.
    QCOMPARE(MainWindow::openFilters().first(), QStringLiteral("all files (*)"));
    QCOMPARE(MainWindow::openFilters().size(), 23);
    QCOMPARE(MainWindow::saveFilters().size(), 22);
}

void TestMainWindowFiles::saveAllWritesEveryFileWithoutAsking()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    const QString b = f.write(QStringLiteral("b.txt"), "b\n");
    MainWindow &w = f.make({a, b});
    w.on_action_New_triggered();
    f.view(2)->insertTextAt(0, QStringLiteral("untitled"));
    f.view(1)->insertTextAt(0, QStringLiteral("more "));
    // a.txt is unchanged in its view but changed on disk: Save All writes it all the same, once the user said to
    // overwrite the other program's change.
    f.write(QStringLiteral("a.txt"), "changed behind the editor\n");
    prompter.answer(Prompter::Overwrite);
    w.form().action(QStringLiteral("action_SaveAll"))->trigger();
    QCOMPARE(Fixture::read(a), QByteArray("a\n"));
    QCOMPARE(Fixture::read(b), QByteArray("more b\n"));
    QVERIFY(f.view(2)->isModified());
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("%1\nhas been changed on disk since it was opened or saved.\n"
                                        "Do you want to overwrite it?")
                             .arg(a)});
}

void TestMainWindowFiles::reloadAsksWhenModified_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cancel keeps the edit") << int(Prompter::Cancel) << "edit disk\n";
    QTest::newRow("yes reloads") << int(Prompter::Yes) << "disk\n";
}

void TestMainWindowFiles::reloadAsksWhenModified()
{
    QFETCH(int, answer);
    QFETCH(QString, expected);
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "disk\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("edit "));
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt *")});
    prompter.answer(answer);
    w.form().action(QStringLiteral("action_Reload"))->trigger();
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("The 'a.txt' has been modified.\nDo you want to reload ?")});
    QCOMPARE(view->allText(), expected);
    QCOMPARE(view->isModified(), answer != Prompter::Yes);
    // The tab follows the document's state.
    QCOMPARE(f.tabTexts(), QStringList{answer == Prompter::Yes ? QStringLiteral("a.txt") : QStringLiteral("a.txt *")});
}

void TestMainWindowFiles::reloadWithCodecShowsIt()
{
    ScriptedPrompter prompter;
    Fixture f;
    // "あ" in Shift_JIS, read first as UTF-8.
    const QString a = f.write(QStringLiteral("a.txt"), "x\r\ny\r\nz \x82\xa0\r\n");
    MainWindow &w = f.make({a});
    EditView *view = f.view(0);
    auto *codecBox = w.findChild<QComboBox *>(QStringLiteral("codecCombo"));
    view->textCursor()->setPosition(view->lineStartPosition(2));
    w.reloadRequested(view, "UTF-8");
    QCOMPARE(codecBox->currentText(), QStringLiteral("UTF-8"));
    w.form().action(QStringLiteral("action_ReloadSJIS"))->trigger();
    QCOMPARE(view->lineText(2), QStringLiteral("z \u3042\r\n"));
    QCOMPARE(codecBox->currentText(), QStringLiteral("Shift_JIS"));
    QCOMPARE(view->cursorLine(), 2);
    QVERIFY(!view->isModified());
}

namespace {
void append(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

// A reload declined with Cancel keeps the edit and is not asked again when the focus comes back, nor after a save
// whose overwrite question was cancelled; the edit can still be saved over the other program's change, and the
// next change on disk asks again.
void TestMainWindowFiles::declinedReloadIsNotAskedAgain()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "one\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(view, QStringLiteral("BB"));
    append(a, "x\n");
    const QStringList reload{QStringLiteral("The 'a.txt' has been modified.\nDo you want to reload ?")};
    const QStringList overwrite{QStringLiteral("%1\nhas been changed on disk since it was opened or saved.\n"
                                               "Do you want to overwrite it?")
                                    .arg(a)};

    prompter.answer(Prompter::Cancel);
    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), reload);
    for (int i = 0; i < 3; ++i)
        focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList());
    QCOMPARE(view->allText(), QStringLiteral("BBone\n"));
    QVERIFY(view->isModified());

    // Cancel at the overwrite question keeps both texts, and the focus coming back asks nothing.
    prompter.answer(Prompter::Cancel);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.takeTexts(), overwrite);
    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList());
    QCOMPARE(Fixture::read(a), QByteArray("one\nx\n"));
    QCOMPARE(view->allText(), QStringLiteral("BBone\n"));

    prompter.answer(Prompter::Overwrite);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.takeTexts(), overwrite);
    QCOMPARE(Fixture::read(a), QByteArray("BBone\n"));
    QVERIFY(!view->isModified());
    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList());

    // A new change on disk is news again.
    QTest::keyClicks(view, QStringLiteral("C"));
    append(a, "y\n");
    prompter.answer(Prompter::Cancel);
    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), reload);
    QCOMPARE(view->allText(), QStringLiteral("BBCone\n"));
    QCOMPARE(prompter.unusedAnswers(), 0);
}

namespace {
// Answers from the script, and first looks at what the window shows on the screen while it asks.
class ScreenAtQuestion : public ScriptedPrompter
{
public:
    int message(Icon icon, const QString &title, const QString &text, int buttons, int defaultButton) override
    {
        if (onAsk)
            onAsk();
        return ScriptedPrompter::message(icon, title, text, buttons, defaultButton);
    }
    std::function<void()> onAsk;
};

// The share of a view's text area, as the window's pixels show it now, that is not its background.
double inkShare(MainWindow &w, EditView *view)
{
    const QImage shown = w.screen()->grabWindow(w.winId()).toImage();
    QWidget *area = view->viewport();
    const QRect r(area->mapTo(&w, QPoint(0, 0)), area->size());
    // The background is the colour seen most.
    QHash<QRgb, int> seen;
    int all = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        for (int x = r.left(); x <= r.right(); x += 2) {
            ++all;
            ++seen[shown.pixel(x, y)];
        }
    }
    int background = 0;
    for (int n : std::as_const(seen))
        background = std::max(background, n);
    return all ? double(all - background) / all : 0;
}
} // namespace

// The question about an edited file that changed on disk comes when its tab is brought to the front by keys: by
// then the tab is current and its text is on the screen, not the text of the tab that was in front before.
void TestMainWindowFiles::reloadQuestionOverItsOwnTab()
{
    ScreenAtQuestion prompter;
    Fixture f;
    QByteArray full;
    for (int i = 0; i < 60; ++i)
        full += QByteArray(120, 'M') + '\n';
    const QString a = f.write(QStringLiteral("a.txt"), full);
    const QString b = f.write(QStringLiteral("b.txt"), "");
    MainWindow &w = f.makeShown({a, b});
    EditView *va = f.view(0);
    EditView *vb = f.view(1);
    w.tabWidget()->setCurrentIndex(0);
    QTRY_VERIFY(va->hasFocus());
    QTest::keyClicks(va, QStringLiteral("MM"));
    // What each tab looks like on the screen, once painted.
    w.repaint();
    const double inkA = inkShare(w, va);
    QTest::keyClick(va, Qt::Key_Tab, Qt::ControlModifier);
    QTRY_VERIFY(vb->hasFocus());
    w.repaint();
    const double inkB = inkShare(w, vb);
    QVERIFY2(inkA > inkB + 0.2, qPrintable(QStringLiteral("%1 %2").arg(inkA).arg(inkB)));
    {
        QFile file(a);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("more\n") == 5);
    }

    int askedAt = -1;
    double inkAtQuestion = -1;
    prompter.onAsk = [&] {
        askedAt = w.tabWidget()->currentIndex();
        inkAtQuestion = inkShare(w, va);
    };
    prompter.answer(Prompter::Cancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(prompter.texts(),
                 QStringList{QStringLiteral("The 'a.txt' has been modified.\nDo you want to reload ?")});
    QCOMPARE(askedAt, 0);
    QVERIFY2(std::abs(inkAtQuestion - inkA) < 0.02, qPrintable(QStringLiteral("%1 %2").arg(inkAtQuestion).arg(inkA)));
    QTRY_VERIFY(va->hasFocus());
    QVERIFY(va->isModified());
    QVERIFY(va->allText().startsWith(QStringLiteral("MMMMMM")));
}

namespace {
QString goneText(const QString &path)
{
    return QStringLiteral("%1\nno longer exists on the disk.\nThe text stays open as a changed document: Save writes "
                          "the file again.")
        .arg(path);
}
} // namespace

// A file another program deleted: when its view gets the keyboard the user is told, once, and the text counts as
// changed whatever is typed and undone, so that closing asks and Save writes the file again.
void TestMainWindowFiles::deletedFileIsToldOnceAndKept_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Ctrl+W asks and saves") << true;
    QTest::newRow("Ctrl+S writes it again") << false;
}

void TestMainWindowFiles::deletedFileIsToldOnceAndKept()
{
    QFETCH(bool, close);
    ScriptedPrompter prompter;
    Fixture f;
    const QString t2 = f.write(QStringLiteral("t2.txt"), "keep me\n");
    MainWindow &w = f.makeShown({t2});
    EditView *view = f.view(0);
    QTRY_VERIFY(view->hasFocus());
    QVERIFY(QFile::remove(t2));
    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList{goneText(t2)});
    QVERIFY(view->isModified());
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("t2.txt *")});
    for (int i = 0; i < 2; ++i)
        focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList());
    // What is typed and undone again leaves it changed.
    QTest::keyClicks(view, QStringLiteral("x"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->allText(), QStringLiteral("keep me\n"));
    QVERIFY(view->isModified());
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("t2.txt *")});

    if (close) {
        prompter.answer(Prompter::Save);
        QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(prompter.takeTexts(),
                 QStringList{QStringLiteral("The 't2.txt' has been modified.\nDo you want to save your changes ?")});
        QVERIFY(!f.tabTexts().contains(QStringLiteral("t2.txt *")));
        QCOMPARE(Fixture::read(t2), QByteArray("keep me\n"));
        return;
    }
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.takeTexts(), QStringList());
    QCOMPARE(Fixture::read(t2), QByteArray("keep me\n"));
    QVERIFY(!view->isModified());
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("t2.txt")});
    // Written again, it is watched again: deleted once more, the user is told once more.
    QVERIFY(QFile::remove(t2));
    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList{goneText(t2)});
    QVERIFY(view->isModified());
}

// A document that never had a file, or whose file was never written, has nothing on the disk to lose.
void TestMainWindowFiles::filesNeverOnDiskAreNotTold()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.makeShown();
    EditView *untitled = f.view(0);
    QTRY_VERIFY(untitled->hasFocus());
    QTest::keyClicks(untitled, QStringLiteral("text"));
    focusLeavesAndComesBack(w, untitled);
    const QString fresh = f.path(QStringLiteral("fresh.txt"));
    prompter.answer(Prompter::Yes);
    EditView *view = w.openFile(fresh);
    QVERIFY(view);
    QCOMPARE(prompter.takeTexts().size(), 1); // the question whether to make it
    QTRY_VERIFY(view->hasFocus());
    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList());
    QVERIFY(!view->isModified());
}

void TestMainWindowFiles::closeTabAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("save") << int(Prompter::Save) << true << QByteArray("edit a\n");
    QTest::newRow("discard") << int(Prompter::Discard) << true << QByteArray("a\n");
    QTest::newRow("cancel") << int(Prompter::Cancel) << false << QByteArray("a\n");
}

void TestMainWindowFiles::closeTabAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QByteArray, onDisk);
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    MainWindow &w = f.make({a});
    f.view(0)->insertTextAt(0, QStringLiteral("edit "));
    QPointer<Document> doc = f.view(0)->document();
    prompter.answer(answer);
    w.form().action(QStringLiteral("action_Close"))->trigger();
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("The 'a.txt' has been modified.\nDo you want to save your changes ?")});
    QCOMPARE(w.tabWidget()->count(), closed ? 0 : 1);
    QCOMPARE(doc.isNull(), closed);
    QCOMPARE(Fixture::read(a), onDisk);
}

void TestMainWindowFiles::closeWindowCancelKeepsItOpen()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    const QString b = f.write(QStringLiteral("b.txt"), "b\n");
    MainWindow &w = f.makeShown({a, b});
    f.view(0)->insertTextAt(0, QStringLiteral("1"));
    f.view(1)->insertTextAt(0, QStringLiteral("2"));
    prompter.answer(Prompter::Save);
    prompter.answer(Prompter::Cancel);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(prompter.texts().size(), 2);
    // The first answer took effect; the second document stays as it was; nothing was written to the store.
    QCOMPARE(Fixture::read(a), QByteArray("1a\n"));
    QCOMPARE(Fixture::read(b), QByteArray("b\n"));
    QVERIFY(f.view(1)->isModified());
    QCOMPARE(w.tabWidget()->count(), 2);
    f.store().sync();
    QVERIFY(!f.store().contains(QStringLiteral("data")));
}

void TestMainWindowFiles::closeWindowSavesAndWritesSettings()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("a.txt"), "a\n");
    MainWindow &w = f.makeShown({a});
    f.view(0)->insertTextAt(0, QStringLiteral("1"));
    prompter.answer(Prompter::Discard);
    QVERIFY(w.close());
    QCOMPARE(Fixture::read(a), QByteArray("a\n"));
    f.store().sync();
    QVERIFY(f.store().contains(QStringLiteral("data")));
}

void TestMainWindowFiles::maybeSaveEmptyUntitledDoesNotAsk()
{
    ScriptedPrompter prompter;
    Fixture f;
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    view->insertTextAt(0, QStringLiteral("x"));
    view->deleteTextAt(0, 1);
    QVERIFY(view->isModified());
    QVERIFY(w.maybeSave(view));
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowFiles::cppH_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected"); // the file opened, or the one asked about
    QTest::addColumn<bool>("asked");
    QTest::newRow("upper-case source to header") << "a.CPP" << QStringList{"a.h"} << "a.h" << false;
    QTest::newRow("header to cpp") << "a.h" << QStringList{"a.cpp", "a.c"} << "a.cpp" << false;
    QTest::newRow("header to c") << "a.h" << QStringList{"a.c"} << "a.c" << false;
    QTest::newRow("header, neither: asks about cpp") << "a.h" << QStringList{} << "a.cpp" << true;
    QTest::newRow("other extension: nothing") << "a.hpp" << QStringList{"a.cpp"} << "" << false;
}

void TestMainWindowFiles::cppH()
{
    QFETCH(QString, from);
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QFETCH(bool, asked);
    ScriptedPrompter prompter;
    Fixture f;
    const QString source = f.write(from, "x\n");
    for (const QString &name : present)
        f.write(name, "y\n");
    MainWindow &w = f.make({source});
    prompter.answer(Prompter::No);
    w.form().action(QStringLiteral("action_CppH"))->trigger();
    if (asked) {
        QCOMPARE(prompter.texts(),
                 QStringList{QStringLiteral("'%1'\nis not exists.\nNew Document ?").arg(f.path(expected))});
        QCOMPARE(w.tabWidget()->count(), 1);
        return;
    }
    QVERIFY(prompter.texts().isEmpty());
    if (expected.isEmpty()) {
        QCOMPARE(w.tabWidget()->count(), 1);
        return;
    }
    QCOMPARE(w.tabWidget()->count(), 2);
    QCOMPARE(w.currentEditView()->fullPath(), f.path(expected));
}

void TestMainWindowFiles::fileSystemDockOpensFiles()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString a = f.write(QStringLiteral("dir/a.txt"), "a\n");
    MainWindow &w = f.make();
    auto *model = w.findChild<QFileSystemModel *>();
    QVERIFY(model);
    QVERIFY(QMetaObject::invokeMethod(&w, "fileSystemViewDoubleClicked",
                                      Q_ARG(QModelIndex, model->index(f.path(QStringLiteral("dir"))))));
    QCOMPARE(f.tabTexts(), QStringList{"Untitled-1"});
    QVERIFY(QMetaObject::invokeMethod(&w, "fileSystemViewDoubleClicked", Q_ARG(QModelIndex, model->index(a))));
    QCOMPARE(f.tabTexts(), QStringList{"a.txt"});
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowFiles::fileSystemDockStartsAtTheCurrentDirectory()
{
    Fixture f;
    f.write(QStringLiteral("start/b.txt"), "b\n");
    f.write(QStringLiteral("start/a.txt"), "a\n");
    f.write(QStringLiteral("start/zdir/x.txt"), "x\n");
    f.write(QStringLiteral("start/cdir/x.txt"), "x\n");
    const QString start = f.path(QStringLiteral("start"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(start));
    MainWindow &w = f.make();
    QDir::setCurrent(before);
    auto *model = w.findChild<QFileSystemModel *>();
    // Other docks hold trees too; this one shows the file system.
    QTreeView *tree = nullptr;
    for (QTreeView *t : w.findChildren<QTreeView *>())
        tree = t->model() == model ? t : tree;
    QVERIFY(model && tree);
    QCOMPARE(QFileInfo(model->filePath(tree->rootIndex())).canonicalFilePath(), QFileInfo(start).canonicalFilePath());
    QTRY_COMPARE(model->rowCount(tree->rootIndex()), 4);
    // The model sorts the rows it has fetched a moment after they arrive.
    auto names = [&] {
        QStringList list;
        for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row)
            list << tree->model()->index(row, 0, tree->rootIndex()).data().toString();
        return list;
    };
    QTRY_COMPARE(names(), (QStringList{"cdir", "zdir", "a.txt", "b.txt"}));
}

void TestMainWindowFiles::testViewMadeOnFirstUse()
{
    Fixture f;
    MainWindow &w = f.make();
    f.view(0)->insertTextAt(0, QStringLiteral("keep"));
    EditView *test = w.testView();
    QCOMPARE(w.testView(), test);
    QCOMPARE(f.tabTexts(), (QStringList{"Untitled-1", "Test"}));
    QVERIFY(test->fullPath().isEmpty());
    w.tabCloseRequested(1);
    EditView *again = w.testView();
    QVERIFY(again);
    QCOMPARE(f.tabTexts(), (QStringList{"Untitled-1", "Test"}));
}

void TestMainWindowFiles::lineFlagsUpToALimit_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("flagged");
    QTest::newRow("at the limit") << 0x100000 << true;
    QTest::newRow("one more") << 0x100001 << false;
}

// Large texts are shown without the comment line flags until edited, so that opening them stays quick.
void TestMainWindowFiles::lineFlagsUpToALimit()
{
    QFETCH(int, units);
    QFETCH(bool, flagged);
    Fixture f;
    const QByteArray text = "/*\n" + QByteArray(units - 3, 'x');
    const QString path = f.write(QStringLiteral("big.cpp"), text);
    MainWindow &w = f.make({path});
    EditView *view = f.view(w.tabWidget()->currentIndex());
    QVERIFY(view);
    QCOMPARE(view->textLength(), units);
    QCOMPARE(bool(view->lineFlags(1) & InBlockComment), flagged);
}


namespace {
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How the box about what interrupted saves left ends: with one copy, or with several.
QString oneCopyQuestion(bool one)
{
    return one ? QStringLiteral("\n\nThis copy stays until it is deleted. Open it, delete it, or keep it?")
               : QStringLiteral("\n\nThese copies stay until they are deleted. Open them, delete them, or keep them?");
}

// Saves path in a child process that is killed where a crash would leave something behind: with inPlace, after
// the first piece of the new text reached the file (more than one piece is written); otherwise just before the
// whole new text takes the file's name. setup runs in the child first. True when the child died so.
bool crashWhileSaving(const QString &path, bool inPlace, const std::function<void()> &setup = nullptr)
{
    const auto result = IsolatedChild::run({0, QString(), true}, setup, [&] {
        return SaveInChild::editAndSave(path, [&](Document &doc) {
            doc.insertText(0, inPlace ? QStringLiteral("new line\n").repeated(120000) : QStringLiteral("newer text\n"));
            if (inPlace)
                InPlaceFile::setWriteHook([] { ::raise(SIGKILL); });
            else
                AtomicFile::setRenameHook([] { ::raise(SIGKILL); });
            return QString();
        });
    });
    const bool died = SaveInChild::died(result);
    if (!died)
        qWarning("the save was not cut off: %s", qPrintable(SaveInChild::reportOf(result)));
    return died;
}

// Saves path in a child process that dies at the file size limit while it writes the copy of the old text that
// an in-place save makes first (the file is larger than the limit). True when the child died so.
bool crashWhileCopying(const QString &path)
{
    const auto result = IsolatedChild::run({0, QString(), true}, nullptr, [&] {
        return SaveInChild::editAndSave(path, [](Document &doc) {
            doc.deleteText(0, 1);
            SaveInChild::dieAtFileSizeLimit(64 * 1024);
            return QString();
        });
    });
    return SaveInChild::died(result);
}

bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Opens path as the user does: Ctrl+O and the name chosen in the file dialog.
void openByKeys(MainWindow &w, ScriptedPrompter &prompter, const QString &path)
{
    prompter.answerFile(path);
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
    QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
}

// a/t.txt, of a thousand old lines, with a second name b/t2.txt, torn by an in-place save killed between its writes;
// the copy of the old text lies beside it. True when all went so.
bool tornWithTwoNames(const Fixture &f, QString &file, QString &other)
{
    file = f.write(QStringLiteral("a/t.txt"), QByteArray("old line\n").repeated(1000));
    other = f.path(QStringLiteral("b/t2.txt"));
    return QDir().mkpath(f.path(QStringLiteral("b"))) && hardLink(file, other) && crashWhileSaving(file, true);
}

// The file's folder in the index of copies: the one that holds the record of copy; empty where none does.
QString recordsFolderOf(const QString &copy)
{
    QString records;
    const QDir index(SaveBackupIndex::folder());
    for (const QString &key : index.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(index.filePath(key));
        for (const QFileInfo &e : folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (e.isSymLink() && e.symLinkTarget() == copy)
                records = index.filePath(key);
        }
    }
    return records;
}

// Opens path by the keys, with answers ready that would delete a copy were anything asked: its tab comes, and nothing
// is asked.
void opensWithoutAWord(MainWindow &w, const Fixture &f, const QString &path)
{
    ScriptedPrompter deleting;
    deleting.answer(Prompter::Delete);
    deleting.answer(Prompter::Yes);
    openByKeys(w, deleting, path);
    QTRY_COMPARE(f.tabTexts(), QStringList{QFileInfo(path).fileName()});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(deleting.texts(), QStringList());
}

// Copies that a test left in the user's cache folder go, with their records.
struct CopiesGo
{
    QString file;
    QStringList copies;
    ~CopiesGo()
    {
        for (const QString &copy : copies) {
            QString errorText;
            InPlaceFile::discardBackup(file, copy, errorText);
        }
    }
};

// The folder's mode back for the clean-up.
struct WritableAgain
{
    QString folder;
    ~WritableAgain() { ::chmod(QFile::encodeName(folder).constData(), 0755); }
};
} // namespace

// A torn in-place save, by a process killed between its writes, of a file with two names: any name that opens
// the file tells of it (the other hard link, a path through a linked folder, a symbolic link), whether the copy
// of the old text lies beside the name saved under or, for a folder that takes no new file, in the cache folder.
void TestMainWindowFiles::tornSaveIsToldByEveryName_data()
{
    QTest::addColumn<QString>("openAs");
    QTest::addColumn<bool>("readOnlyFolder");
    for (const bool readOnly : {false, true}) {
        const char *where = readOnly ? "the copy in the cache folder" : "the copy beside";
        QTest::addRow("the name saved, %s", where) << QStringLiteral("a/t.txt") << readOnly;
        QTest::addRow("the other hard link, %s", where) << QStringLiteral("b/t2.txt") << readOnly;
        QTest::addRow("through a linked folder, %s", where) << QStringLiteral("linked/t.txt") << readOnly;
        QTest::addRow("a symbolic link, %s", where) << QStringLiteral("s.txt") << readOnly;
    }
}

void TestMainWindowFiles::tornSaveIsToldByEveryName()
{
    QFETCH(QString, openAs);
    QFETCH(bool, readOnlyFolder);
    ScriptedPrompter prompter;
    Fixture f;
    const QByteArray old = QByteArray("old line\n").repeated(1000);
    const QString file = f.write(QStringLiteral("a/t.txt"), old);
    QVERIFY(QDir().mkpath(f.path(QStringLiteral("b"))));
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(f.path(QStringLiteral("b/t2.txt"))).constData()), 0);
    QVERIFY(QFile::link(f.path(QStringLiteral("a")), f.path(QStringLiteral("linked"))));
    QVERIFY(QFile::link(file, f.path(QStringLiteral("s.txt"))));
    WritableAgain writable{f.path(QStringLiteral("a"))};
    QVERIFY(crashWhileSaving(file, true, [&] {
        if (readOnlyFolder)
            ::chmod(QFile::encodeName(f.path(QStringLiteral("a"))).constData(), 0555);
    }));
    const QByteArray torn = Fixture::read(file);
    QVERIFY(torn != old && torn.startsWith("new line\n"));
    const QString copy = readOnlyFolder
        ? InPlaceFile::backupFolder() + QLatin1Char('/') + QString(file).replace(QLatin1Char('/'), QLatin1String("%2F"))
              + InPlaceFile::backupSuffix()
        : file + InPlaceFile::backupSuffix();
    CopiesGo copiesGo{file, {copy}};
    QCOMPARE(Fixture::read(copy), old);

    MainWindow &w = f.makeShown();
    prompter.answer(Prompter::Keep);
    openByKeys(w, prompter, f.path(openAs));
    QTRY_COMPARE(prompter.messages().size(), 1);
    const ScriptedPrompter::Message box = prompter.messages().first();
    QCOMPARE(box.icon, Prompter::Warning);
    QCOMPARE(box.buttons, int(Prompter::Open | Prompter::Delete | Prompter::Keep));
    QVERIFY2(box.text.contains(QStringLiteral("interrupted")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QLatin1Char('\n') + copy + QLatin1Char('\n')), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(oneCopyQuestion(true)), qPrintable(box.text));
    QCOMPARE(f.tabTexts(), QStringList{QFileInfo(openAs).fileName()});
    QCOMPARE(f.view(0)->allText().toLatin1(), torn);
    // Kept: still there, whole.
    QCOMPARE(Fixture::read(copy), old);
    QCOMPARE(prompter.unusedAnswers(), 0);
}

// The box's Delete, once confirmed, removes exactly the copies the box named, whichever name of the file opened it,
// and then no open of the file asks again; what only looks like such a copy stays. Declined at the confirmation,
// nothing goes.
void TestMainWindowFiles::deleteChoiceEndsTheQuestion()
{
    ScriptedPrompter prompter;
    Fixture f;
    QString file;
    QString other;
    QVERIFY(tornWithTwoNames(f, file, other));
    const QString newText = f.write(QStringLiteral("a/t.txt.saving-Ab3dE9.tmp"), "newer text\n");
    const QStringList named{file + InPlaceFile::backupSuffix(), newText};
    CopiesGo copiesGo{file, {named[0]}};
    QStringList alike;
    for (const char *name : {"a/t.txt.save-backup.notes", "a/u.txt.save-backup", "a/t.txt.saving-short.tmp"})
        alike << f.write(QString::fromLatin1(name), "not a copy\n");
    MainWindow &w = f.makeShown();

    // By the other name: the copy of the old text (the new text left beside the name saved is that name's).
    prompter.answer(Prompter::Delete);
    prompter.answer(Prompter::No);
    openByKeys(w, prompter, other);
    QTRY_COMPARE(prompter.messages().size(), 2);
    QVERIFY2(prompter.messages()[0].text.contains(QLatin1Char('\n') + named[0] + QLatin1Char('\n')),
             qPrintable(prompter.messages()[0].text));
    QVERIFY2(prompter.messages()[0].text.endsWith(oneCopyQuestion(true)), qPrintable(prompter.messages()[0].text));
    QCOMPARE(prompter.messages()[1].buttons, int(Prompter::Yes | Prompter::No));
    QCOMPARE(prompter.messages()[1].text,
             QStringLiteral("Delete this file?\n%1\n\nIt cannot be brought back.").arg(named[0]));
    for (const QString &copy : named)
        QVERIFY(QFileInfo::exists(copy));

    // By the name saved: both.
    w.tabCloseRequested(0);
    prompter.answer(Prompter::Delete);
    prompter.answer(Prompter::Yes);
    openByKeys(w, prompter, file);
    QTRY_COMPARE(prompter.messages().size(), 4);
    QVERIFY2(prompter.messages()[2].text.endsWith(oneCopyQuestion(false)), qPrintable(prompter.messages()[2].text));
    QCOMPARE(prompter.messages()[3].text, QStringLiteral("Delete these files?\n%1\n\nThey cannot be brought back.")
                                              .arg(named.join(QLatin1Char('\n'))));
    QCoreApplication::processEvents();
    QCOMPARE(prompter.messages().size(), 4); // nothing failed
    for (const QString &copy : named)
        QVERIFY2(!QFileInfo::exists(copy), qPrintable(copy));
    for (const QString &name : std::as_const(alike))
        QVERIFY2(QFileInfo::exists(name), qPrintable(name));

    // Both names open without a word now.
    w.tabCloseRequested(0);
    openByKeys(w, prompter, other);
    openByKeys(w, prompter, file);
    QTRY_COMPARE(f.tabTexts(), (QStringList{QStringLiteral("t2.txt"), QStringLiteral("t.txt")}));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(prompter.messages().size(), 4);
    QCOMPARE(prompter.unusedAnswers(), 0);
}

// A process killed after the new text was written whole but before it took the file's name leaves the older text
// in the file and the newer one under NAME.saving-XXXXXX.tmp: the open says so and opens it when asked. A partial
// copy of old bytes, which holds nothing the file lacks, goes at the open without a word.
void TestMainWindowFiles::unfinishedNewTextIsToldAtOpen()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QByteArray old = QByteArray("old line\n").repeated(100);
    const QString file = f.write(QStringLiteral("f.txt"), old);
    QVERIFY(crashWhileSaving(file, false));
    QCOMPARE(Fixture::read(file), old);
    const QStringList left =
        QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("f.txt.saving-*.tmp")}, QDir::Files);
    QCOMPARE(left.size(), 1);
    const QString newText = f.path(left[0]);
    const QString partial = f.write(QStringLiteral("f.txt.save-backup.partial-Ab3dE9"), "old li");
    MainWindow &w = f.makeShown();

    prompter.answer(Prompter::Open);
    openByKeys(w, prompter, file);
    QTRY_COMPARE(prompter.messages().size(), 1);
    const ScriptedPrompter::Message box = prompter.messages().first();
    QCOMPARE(box.buttons, int(Prompter::Open | Prompter::Delete | Prompter::Keep));
    QCOMPARE(box.text, QStringLiteral("An earlier save of '%1' ended before its new text took the file's name.\n"
                                      "The file holds the older text; the newer text is kept in\n%2")
                               .arg(file, newText)
                           + oneCopyQuestion(true));
    QCoreApplication::processEvents();
    QCOMPARE(f.tabTexts(), (QStringList{QStringLiteral("f.txt"), left[0]}));
    QCOMPARE(f.view(1)->allText().toLatin1(), "newer text\n" + old);
    QVERIFY(!QFileInfo::exists(partial));
    QCOMPARE(Fixture::read(newText), "newer text\n" + old);
}

// A record of a copy stands for the very copy a save made. x, torn by a killed in-place save, is renamed to y and
// its copy removed by hand; a new x, torn the same way, gets a new copy under the old name. Opening y tells of
// nothing and deletes nothing; opening x tells of its own copy.
void TestMainWindowFiles::renamedFileDoesNotClaimAnotherFilesCopy()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QString x = f.write(QStringLiteral("a/x.txt"), QByteArray("first old line\n").repeated(1000));
    const QString y = f.path(QStringLiteral("a/y.txt"));
    const QString copy = x + InPlaceFile::backupSuffix();
    // A second name: the save goes in place, after a copy of the old text.
    QVERIFY(hardLink(x, f.path(QStringLiteral("a/x-link.txt"))));
    QVERIFY(crashWhileSaving(x, true));
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(QFile::rename(x, y));
    QVERIFY(QFile::remove(copy));
    const QByteArray second = QByteArray("second old line\n").repeated(1000);
    f.write(QStringLiteral("a/x.txt"), second);
    QVERIFY(hardLink(x, f.path(QStringLiteral("a/x-link2.txt"))));
    QVERIFY(crashWhileSaving(x, true));
    CopiesGo copiesGo{x, {copy}};
    QCOMPARE(Fixture::read(copy), second);
    MainWindow &w = f.makeShown();

    // Were it asked, the answers would delete the new x's only copy.
    opensWithoutAWord(w, f, y);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Fixture::read(copy), second);

    prompter.answer(Prompter::Keep);
    openByKeys(w, prompter, x);
    QTRY_COMPARE(prompter.messages().size(), 1);
    QVERIFY2(prompter.messages()[0].text.contains(QLatin1Char('\n') + copy + QLatin1Char('\n')),
             qPrintable(prompter.messages()[0].text));
    QVERIFY2(prompter.messages()[0].text.endsWith(oneCopyQuestion(true)), qPrintable(prompter.messages()[0].text));
    QCOMPARE(Fixture::read(copy), second);
}

// Only what a save made is told and deleted. Records put into the index by hand beside the file's real one, a link
// to any file and a link to a name like a copy's that no save made for it, are passed over and dropped; opened by
// its other name (which only the index links to the copy), the file tells of its own copy alone, and Delete removes
// that alone.
void TestMainWindowFiles::handMadeRecordsAreNotTrusted()
{
    ScriptedPrompter prompter;
    Fixture f;
    QString file;
    QString other;
    QVERIFY(tornWithTwoNames(f, file, other));
    const QString copy = file + InPlaceFile::backupSuffix();
    CopiesGo copiesGo{file, {copy}};
    QVERIFY(QFileInfo::exists(copy));

    const QString records = recordsFolderOf(copy);
    QVERIFY(!records.isEmpty());
    const QString precious = f.write(QStringLiteral("precious.txt"), "the only copy of something\n");
    const QString lookalike = f.write(QStringLiteral("c/u.txt.save-backup"), "the old text of another file\n");
    const QStringList planted{records + QStringLiteral("/0123456789abcdef"), records + QStringLiteral("/fedcba9876543210")};
    QVERIFY(QFile::link(precious, planted[0]));
    QVERIFY(QFile::link(lookalike, planted[1]));
    MainWindow &w = f.makeShown();

    prompter.answer(Prompter::Delete);
    prompter.answer(Prompter::Yes);
    openByKeys(w, prompter, other);
    QTRY_COMPARE(prompter.messages().size(), 2);
    QVERIFY2(prompter.messages()[0].text.endsWith(oneCopyQuestion(true)), qPrintable(prompter.messages()[0].text));
    QCOMPARE(prompter.messages()[1].text, QStringLiteral("Delete this file?\n%1\n\nIt cannot be brought back.").arg(copy));
    QCoreApplication::processEvents();
    QCOMPARE(prompter.messages().size(), 2);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(Fixture::read(precious), "the only copy of something\n");
    QCOMPARE(Fixture::read(lookalike), "the old text of another file\n");
    for (const QString &record : planted)
        QVERIFY2(!QFileInfo(record).isSymLink(), qPrintable(record));
}

// Records that another user could have written are not trusted: while the file's folder in the index is open to
// others' writes, opening the file by its other name (which only the index links to the copy) tells of nothing and
// deletes nothing; once it is the user's alone again, the copy is told.
void TestMainWindowFiles::recordsOthersCouldWriteAreNotTrusted()
{
    Fixture f;
    QString file;
    QString other;
    QVERIFY(tornWithTwoNames(f, file, other));
    const QString copy = file + InPlaceFile::backupSuffix();
    CopiesGo copiesGo{file, {copy}};
    const QString records = recordsFolderOf(copy);
    QVERIFY(!records.isEmpty());
    QCOMPARE(::chmod(QFile::encodeName(records).constData(), 0777), 0);
    MainWindow &w = f.makeShown();

    opensWithoutAWord(w, f, other);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(QFileInfo(records).isDir());

    QCOMPARE(::chmod(QFile::encodeName(records).constData(), 0700), 0);
    w.closeAllTabs();
    ScriptedPrompter prompter;
    prompter.answer(Prompter::Keep);
    openByKeys(w, prompter, other);
    QTRY_COMPARE(prompter.messages().size(), 1);
    QVERIFY2(prompter.messages()[0].text.contains(QLatin1Char('\n') + copy + QLatin1Char('\n')),
             qPrintable(prompter.messages()[0].text));
}

// A save of a new file killed before its new text took the file's name leaves that text beside it, under
// NAME.saving-XXXXXX.tmp, and no file. Opening the name tells of it first: Open (the default) opens the text left;
// Delete (confirmed) and Keep go on to the question about a new document. An open that makes the new document
// unasked (a hand-over's, once its question was answered) tells of it once the document is there.
void TestMainWindowFiles::leftoverOfNewFileIsToldAtOpen_data()
{
    QTest::addColumn<bool>("forced");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("leftKept");
    QTest::newRow("open") << false << QList<int>{Prompter::Open} << QStringList{QStringLiteral("*")} << true;
    QTest::newRow("delete, then a new document") << false << QList<int>{Prompter::Delete, Prompter::Yes, Prompter::Yes}
                                                 << QStringList{QStringLiteral("new.txt")} << false;
    QTest::newRow("keep, and no new document") << false << QList<int>{Prompter::Keep, Prompter::No}
                                               << QStringList{QStringLiteral("Untitled-1")} << true;
    QTest::newRow("new document made unasked, open") << true << QList<int>{Prompter::Open}
                                                     << QStringList{QStringLiteral("new.txt"), QStringLiteral("*")}
                                                     << true;
}

void TestMainWindowFiles::leftoverOfNewFileIsToldAtOpen()
{
    QFETCH(bool, forced);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, tabs);
    QFETCH(bool, leftKept);
    ScriptedPrompter prompter;
    Fixture f;
    const QString file = f.path(QStringLiteral("new.txt"));
    const auto crashed = IsolatedChild::run({}, nullptr, [&] {
        ScriptedPrompter childPrompter;
        Document doc;
        doc.setFullPath(file);
        doc.insertText(0, QStringLiteral("the text of a new file\n"));
        AtomicFile::setRenameHook([] { ::raise(SIGKILL); });
        return QStringList{QStringLiteral("saved=%1").arg(doc.save())} + childPrompter.texts();
    });
    QVERIFY2(SaveInChild::died(crashed), qPrintable(SaveInChild::reportOf(crashed)));
    QVERIFY(!QFileInfo::exists(file));
    const QStringList left = QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("new.txt.saving-*.tmp")}, QDir::Files);
    QCOMPARE(left.size(), 1);
    const QString newText = f.path(left[0]);
    tabs.replaceInStrings(QStringLiteral("*"), left[0]);
    MainWindow &w = f.makeShown();

    for (const int answer : answers)
        prompter.answer(answer);
    if (forced)
        QVERIFY(w.openFile(file, true));
    else
        openByKeys(w, prompter, file);
    QTRY_COMPARE(prompter.messages().size(), answers.size());
    const ScriptedPrompter::Message box = prompter.messages().first();
    QCOMPARE(box.icon, Prompter::Warning);
    QCOMPARE(box.buttons, int(Prompter::Open | Prompter::Delete | Prompter::Keep));
    QCOMPARE(box.text, QStringLiteral("An earlier save of '%1' ended before its new text took the file's name.\n"
                                      "The file does not exist; the newer text is kept in\n%2")
                               .arg(file, newText)
                           + oneCopyQuestion(true));
    if (answers.size() > 1)
        QCOMPARE(prompter.messages().last().text, QStringLiteral("'%1'\nis not exists.\nNew Document ?").arg(file));
    QCoreApplication::processEvents();
    QCOMPARE(prompter.messages().size(), answers.size());
    QCOMPARE(f.tabTexts(), tabs);
    if (tabs.last() == left[0])
        QCOMPARE(f.view(int(tabs.size()) - 1)->allText(), QStringLiteral("the text of a new file\n"));
    QCOMPARE(QFileInfo::exists(newText), leftKept);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(prompter.unusedAnswers(), 0);
}

// A copy of the old text cut short by a killed save holds nothing the file lacks: it goes when the file is opened by
// any of its names, found by the file as the whole copies are, and nothing is asked.
void TestMainWindowFiles::stalePartialCopyGoesAtOpenByAnyName()
{
    ScriptedPrompter prompter;
    Fixture f;
    const QByteArray old = QByteArray("old line\n").repeated(20000);
    const QString file = f.write(QStringLiteral("a/t.txt"), old);
    const QString other = f.path(QStringLiteral("b/t2.txt"));
    QVERIFY(QDir().mkpath(f.path(QStringLiteral("b"))));
    QVERIFY(hardLink(file, other));
    QVERIFY(crashWhileCopying(file));
    QCOMPARE(Fixture::read(file), old);
    const QDir folder(f.path(QStringLiteral("a")));
    QCOMPARE(folder.entryList({QStringLiteral("t.txt.save-backup.partial-*")}, QDir::Files).size(), 1);
    MainWindow &w = f.makeShown();

    openByKeys(w, prompter, other);
    QTRY_COMPARE(f.tabTexts(), QStringList{QStringLiteral("t2.txt")});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(folder.entryList(QDir::Files), QStringList{QStringLiteral("t.txt")});
}

// A save refused at the file size limit, of a file rewritten in place because a second name shares it, leaves the
// file as it was, times included: the focus coming back asks nothing about a reload, the edits stay, and the
// next save, without the limit, writes without a question about a change on disk.
void TestMainWindowFiles::refusedInPlaceSaveAsksNothingAfter()
{
    // As the program does: a write past the limit fails instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    ScriptedPrompter prompter;
    Fixture f;
    const QByteArray old = QByteArray(20000, 'x') + "\n";
    const QString a = f.write(QStringLiteral("linked.txt"), old);
    QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(a + ".link").constData()), 0);
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(view, QStringLiteral("ab"));
    const struct stat before = statOf(a);

    rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit small {10 * 1024, saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    const QStringList texts = prompter.takeTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file %1:\n").arg(a)), qPrintable(texts[0]));
    const struct stat after = statOf(a);
    QCOMPARE(Fixture::read(a), old);
    QVERIFY(sameTime(after.st_mtim, before.st_mtim));
    QVERIFY(sameTime(after.st_atim, before.st_atim));
    QVERIFY(sameTime(after.st_ctim, before.st_ctim));
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(view->isModified());

    focusLeavesAndComesBack(w, view);
    QCOMPARE(prompter.takeTexts(), QStringList());
    QVERIFY(view->allText().contains(QStringLiteral("ab")));
    QCOMPARE(view->allText().size(), old.size() + 2);

    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.takeTexts(), QStringList());
    QVERIFY(!view->isModified());
    QCOMPARE(Fixture::read(a + ".link"), view->allText().toLatin1());
}

// A file beside which an interrupted in-place save left the copy of its old content: opening it tells at once,
// naming every copy, says that they stay until deleted, and offers to open, delete or keep them; a copy in the
// cache folder (where it goes when the file's folder takes no new file) counts as well. Opened or kept, the copies
// are read, never changed or removed. Asked once per open: not when the open file is opened again, not when the
// focus comes back, again after the tab was closed.
void TestMainWindowFiles::interruptedSaveIsToldAtOpen_data()
{
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<bool>("inCache");
    QTest::addColumn<int>("answer");
    QTest::newRow("beside") << QStringList{QStringLiteral("f.txt.save-backup")} << false << int(Prompter::Open);
    QTest::newRow("beside, two") << QStringList{QStringLiteral("f.txt.save-backup"),
                                                QStringLiteral("f.txt.save-backup-2")}
                                 << false << int(Prompter::Open);
    QTest::newRow("in the cache folder") << QStringList() << true << int(Prompter::Open);
    QTest::newRow("kept") << QStringList{QStringLiteral("f.txt.save-backup")} << false << int(Prompter::Keep);
}

void TestMainWindowFiles::interruptedSaveIsToldAtOpen()
{
    QFETCH(QStringList, beside);
    QFETCH(bool, inCache);
    QFETCH(int, answer);
    ScriptedPrompter prompter;
    Fixture f;
    const QString file = f.write(QStringLiteral("f.txt"), "half new, half old\n");
    QStringList backups;
    for (const QString &name : beside)
        backups << f.write(name, "the whole old text " + name.toUtf8() + "\n");
    struct CacheCopy
    {
        QString path;
        ~CacheCopy()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cacheCopy;
    if (inCache) {
        QString escaped = file;
        escaped.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('/'), QLatin1String("%2F"));
        const QString folder = InPlaceFile::backupFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(QDir().mkpath(folder));
        cacheCopy.path = folder + QLatin1Char('/') + escaped + InPlaceFile::backupSuffix();
        QVERIFY(TestFiles::write(cacheCopy.path, "the whole old text in the cache\n"));
        backups << cacheCopy.path;
    }
    QList<struct stat> before;
    QList<QByteArray> contents;
    for (const QString &b : backups) {
        before << statOf(b);
        contents << Fixture::read(b);
    }

    MainWindow &w = f.makeShown();
    prompter.answer(answer);
    EditView *view = w.openFile(file);
    QVERIFY(view);
    QTRY_COMPARE(prompter.messages().size(), 1);
    const ScriptedPrompter::Message box = prompter.messages().first();
    QCOMPARE(box.icon, Prompter::Warning);
    QCOMPARE(box.title, QStringLiteral("TessolinEditor"));
    QCOMPARE(box.buttons, int(Prompter::Open | Prompter::Delete | Prompter::Keep));
    QVERIFY2(box.text.contains(QStringLiteral("interrupted")), qPrintable(box.text));
    QVERIFY2(box.text.contains(file), qPrintable(box.text));
    for (const QString &b : backups)
        QVERIFY2(box.text.contains(QLatin1Char('\n') + b + QLatin1Char('\n')), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(oneCopyQuestion(backups.size() == 1)), qPrintable(box.text));
    QCoreApplication::processEvents();

    QStringList tabs{QStringLiteral("f.txt")};
    if (answer == Prompter::Open) {
        for (const QString &b : backups)
            tabs << QFileInfo(b).fileName();
    }
    QCOMPARE(f.tabTexts(), tabs);
    if (answer == Prompter::Open) {
        QCOMPARE(f.view(int(tabs.size()) - 1)->allText().toUtf8(), contents.last());
        QCOMPARE(f.view(int(tabs.size()) - 1)->fullPath(), backups.last());
    }

    // The open file again, the focus back: nothing more.
    QCOMPARE(w.openFile(file), view);
    focusLeavesAndComesBack(w, view);
    QCoreApplication::processEvents();
    QCOMPARE(prompter.messages().size(), 1);
    // A new open asks again.
    w.tabCloseRequested(0);
    prompter.answer(Prompter::Keep);
    QVERIFY(w.openFile(file));
    QTRY_COMPARE(prompter.messages().size(), 2);
    QCOMPARE(prompter.messages().last().text, box.text);

    for (int i = 0; i < backups.size(); ++i) {
        QCOMPARE(Fixture::read(backups[i]), contents[i]);
        const struct stat now = statOf(backups[i]);
        QVERIFY(sameTime(now.st_mtim, before[i].st_mtim));
        QCOMPARE(now.st_size, before[i].st_size);
    }
    QCOMPARE(prompter.unusedAnswers(), 0);
}

QTEST_MAIN(TestMainWindowFiles)
#include "test_MainWindowFiles.moc"
