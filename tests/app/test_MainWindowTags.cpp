/*
 * Tests the tag jump and its return stack on four small C++ files plus a hand-written tags file in
 * the fixture's folder. Jumps are started from the action, from tagJumpCommand(name, folder), from
 * tagsJump(name, file, address) and from an EditView's tagsJump signal. After each jump, placeOf
 * reads where the current view stands, as a file name, a zero-based line and a column. A tags file
 * in a folder above would be found first, so each slot writes its tree through WRITE_TREE_OR_SKIP.
 * RecordingWindow keeps the window's output, so a list of several matches can be compared whole.
 */
#include "AppTestUtil.h"

#include <QAction>
#include <QProcess>
#include <QStatusBar>
#include <QtTest>

#include "AncestorTags.h"

#include "OutputView.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"

using AppTest::Fixture;

namespace {

// A window that keeps what it writes to the output.
class RecordingWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    // Appends every text the window writes, so several writes can be compared as one string.
    void doOutput(const QString &text) override { output += text; }
    QString output;
};

const QByteArray aText = "// a\n"
                         "int main()\n"
                         "{\n"
                         "    return bravo(1);\n"
                         "}\n";
const QByteArray bText = "int unused;\n"
                         "int bravo(int x)\n"
                         "{\n"
                         "    return charlie(x);\n"
                         "}\n";
// On its only line, delta first appears at column 28.
const QByteArray cText = "int charlie(int x) { return delta(x); }\n";
const QByteArray dText = "\n"
                         "int delta(int x) { return x / 2; }\n";
// As ctags writes it: sorted, '/' escaped in the patterns.
const QByteArray tagsText = "!_TAG_FILE_FORMAT\t2\t/extended format/\n"
                            "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
                            "bravo\tb.cpp\t/^int bravo(int x)$/;\"\tf\n"
                            "charlie\tc.cpp\t/^int charlie(int x) { return delta(x); }$/;\"\tf\n"
                            "cut\tb.cpp\t/^int bra/;\"\tf\n"
                            "delta\td.cpp\t/^int delta(int x) { return x \\/ 2; }$/;\"\tf\n"
                            "dup\tb.cpp\t/^int unused;$/;\"\tv\n"
                            "dup\tc.cpp\t1;\"\tf\n"
                            "elsewhere\tb.cpp\t/^int nowhere$/;\"\tf\n"
                            "seven\tb.cpp\t3;\"\tf\n";

QAction *act(MainWindow &w, const char *name)
{
    // Searches all children by object name; gives null when no action has that name.
    return w.findChild<QAction *>(QLatin1String(name));
}

// The cursor onto the first occurrence of word in the view's line.
void placeOn(EditView *view, int line, const QString &word)
{
    // A failed QVERIFY returns from placeOn only; the failure is recorded and the calling slot
    // carries on.
    const qsizetype column = view->lineText(line).indexOf(word);
    QVERIFY(column >= 0);
    view->textCursor()->setPosition(view->lineStartPosition(line) + int(column));
}

// File name without folder, zero-based line, and column counted from the line's start.
struct Place
{
    QString file;
    int line;
    int column;
};

Place placeOf(MainWindow &w)
{
    EditView *view = w.currentEditView();
    // With no current edit view the place is an empty name at -1, -1, which matches no expected
    // place.
    if (!view)
        return {QString(), -1, -1};
    const int pos = view->cursorPosition();
    const int line = view->positionToLine(pos);
    return {QFileInfo(view->fullPath()).fileName(), line, pos - view->lineStartPosition(line)};
}

} // namespace

// The do/while makes the macro one statement; a failing QCOMPARE inside returns from the calling
// slot.
#define QCOMPARE_PLACE(w, f, l, c)                                                                                   \
    do {                                                                                                             \
        const Place p = placeOf(w);                                                                                  \
        QCOMPARE(p.file, QStringLiteral(f));                                                                         \
        QCOMPARE(p.line, l);                                                                                         \
        QCOMPARE(p.column, c);                                                                                       \
    } while (false)

// The fixture's files and tags file; a test is of no use where a folder above it holds a tags file of its own.
#define WRITE_TREE_OR_SKIP(f)                                                                                        \
    do {                                                                                                             \
        if (!writeTree(f))                                                                                           \
            QSKIP("a folder above the temporary folder holds a tags file");                                          \
    } while (false)

class TestMainWindowTags : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTest::setUpProcess(m_settings.path());
        // m_empty holds no tags file; it is used to check the silence when no tags are found.
        QVERIFY(m_empty.isValid());
    }

    void returnStackOverThreeJumps();
    void untitledPlacesAreDropped();
    void returnReopensAClosedFile();
    void severalEntriesAreListed();
    void listedEntryIsFollowedFromTheOutput();
    void missingNameIsReported();
    void addressForms();
    void viewSignalJumps();
    void realCtagsFile();

private:
    // False when a folder above the temporary folder holds a tags file, which would win.
    bool writeTree(Fixture &f);
    QTemporaryDir m_settings;
    QTemporaryDir m_empty;
};

bool TestMainWindowTags::writeTree(Fixture &f)
{
    // f.path(QString()) is the fixture's folder; the check runs before any file is written there.
    if (ancestorsHaveTags(f.path(QString())))
        return false;
    f.write(QStringLiteral("a.cpp"), aText);
    f.write(QStringLiteral("b.cpp"), bText);
    f.write(QStringLiteral("c.cpp"), cText);
    f.write(QStringLiteral("d.cpp"), dText);
    f.write(QStringLiteral("tags"), tagsText);
    return true;
}

void TestMainWindowTags::returnStackOverThreeJumps()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    MainWindow &w = f.makeShown({f.path(QStringLiteral("a.cpp"))});
    placeOn(w.currentEditView(), 3, QStringLiteral("bravo"));
    act(w, "action_JumpToDefinition")->trigger();
    // A jump lands on the name in the definition line, after "int ", at column 4.
    QCOMPARE_PLACE(w, "b.cpp", 1, 4);

    placeOn(w.currentEditView(), 3, QStringLiteral("charlie"));
    act(w, "action_JumpToDefinition")->trigger();
    QCOMPARE_PLACE(w, "c.cpp", 0, 4);

    // The line holds a '/', written "\/" in the tags file.
    placeOn(w.currentEditView(), 0, QStringLiteral("delta"));
    act(w, "action_JumpToDefinition")->trigger();
    QCOMPARE_PLACE(w, "d.cpp", 1, 4);

    act(w, "action_ReturnFromTagsJump")->trigger();
    // Each return goes to the start of the line jumped from, column 0, not to the column the
    // cursor had there.
    QCOMPARE_PLACE(w, "c.cpp", 0, 0);
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "b.cpp", 3, 0);
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "a.cpp", 3, 0);
    // After the last return the editor has the focus again; it arrives through events, hence
    // QTRY_VERIFY.
    QTRY_VERIFY(w.currentEditView()->hasFocus());
    // An empty stack does nothing.
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "a.cpp", 3, 0);
}

void TestMainWindowTags::untitledPlacesAreDropped()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    MainWindow &w = f.makeShown({f.path(QStringLiteral("a.cpp"))});
    placeOn(w.currentEditView(), 3, QStringLiteral("bravo"));
    act(w, "action_JumpToDefinition")->trigger();
    QCOMPARE_PLACE(w, "b.cpp", 1, 4);

    w.on_action_New_triggered();
    EditView *untitled = w.currentEditView();
    untitled->insertTextAt(0, QStringLiteral("bravo"));
    // Position 1 is inside the word, which is enough for it to be taken as the name.
    untitled->textCursor()->setPosition(1);
    // Looked up from the current folder; the untitled place is remembered without a line.
    act(w, "action_JumpToDefinition")->trigger();
    QCOMPARE_PLACE(w, "b.cpp", 1, 4);
    QVERIFY(w.currentEditView() != untitled);
    // Returning from it does not move and drops the entry; the next return goes to the place before.
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "b.cpp", 1, 4);
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "a.cpp", 3, 0);

    // A word that starts with a digit is not looked up; the place is remembered all the same.
    placeOn(w.currentEditView(), 3, QStringLiteral("1"));
    act(w, "action_JumpToDefinition")->trigger();
    // Column 17 is the 1 of bravo(1); the cursor stays there, yet a place is still pushed.
    QCOMPARE_PLACE(w, "a.cpp", 3, 17);
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "a.cpp", 3, 0);
}

void TestMainWindowTags::returnReopensAClosedFile()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    MainWindow &w = f.makeShown({f.path(QStringLiteral("a.cpp"))});
    placeOn(w.currentEditView(), 3, QStringLiteral("bravo"));
    act(w, "action_JumpToDefinition")->trigger();
    QCOMPARE_PLACE(w, "b.cpp", 1, 4);
    // Closes a.cpp, the file the jump started from; the return must open it again.
    w.tabCloseRequested(w.indexOfFile(f.path(QStringLiteral("a.cpp"))));
    QCOMPARE(w.indexOfFile(f.path(QStringLiteral("a.cpp"))), -1);
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "a.cpp", 3, 0);
}

void TestMainWindowTags::severalEntriesAreListed()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    RecordingWindow &w = f.makeAs<RecordingWindow>({f.path(QStringLiteral("a.cpp"))});
    // With two matches the window lists them instead of jumping. Each line starts with "tag: ",
    // and the file is given with the folder of the tags file before it.
    w.tagJumpCommand(QStringLiteral("dup"), f.path(QString()));
    const QString dir = QFileInfo(f.path(QStringLiteral("a.cpp"))).absolutePath();
    QCOMPARE(w.output, QStringLiteral("\ntag: dup\t%1/b.cpp\t/^int unused;$/;\"\tv\n"
                                      "tag: dup\t%1/c.cpp\t1;\"\tf\n")
                           .arg(dir));
    // Nothing was opened.
    QCOMPARE_PLACE(w, "a.cpp", 0, 0);
}

void TestMainWindowTags::listedEntryIsFollowedFromTheOutput()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    MainWindow &w = f.makeShown({f.path(QStringLiteral("a.cpp"))});
    auto *output = w.findChild<OutputView *>();
    QVERIFY(output);
    w.tagJumpCommand(QStringLiteral("dup"), f.path(QString()));
    // The list is where the user picks from: the pane has the focus.
    QTRY_VERIFY(output->hasFocus());
    QVERIFY(output->toPlainText().contains(QStringLiteral("tag: dup\t")));
    // F9 there follows the pane's line, not the editor's.
    QTextCursor cursor = output->document()->find(QStringLiteral("c.cpp"));
    QVERIFY(!cursor.isNull());
    output->setTextCursor(cursor);
    act(w, "action_TagJump")->trigger();
    QCOMPARE_PLACE(w, "c.cpp", 0, 0);
}

void TestMainWindowTags::missingNameIsReported()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    RecordingWindow &w = f.makeAs<RecordingWindow>({f.path(QStringLiteral("a.cpp"))});
    w.tagJumpCommand(QStringLiteral("zulu"), f.path(QString()));
    // The name is not in the tags file: only the status bar tells, and nothing is written to the
    // output.
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("'zulu' not found."));
    QVERIFY(w.output.isEmpty());

    // Without a tags file nothing is said.
    w.statusBar()->clearMessage();
    // The same name looked up from a folder without a tags file leaves the status bar empty.
    w.tagJumpCommand(QStringLiteral("zulu"), m_empty.path());
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
}

void TestMainWindowTags::addressForms()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    MainWindow &w = f.makeShown({f.path(QStringLiteral("a.cpp"))});
    const QString dir = f.path(QString());
    w.tagJumpCommand(QStringLiteral("seven"), dir);
    QCOMPARE_PLACE(w, "b.cpp", 2, 0);

    // A cut pattern or one that is not in the file opens the file and leaves the cursor.
    EditView *b = w.currentEditView();
    b->textCursor()->setPosition(b->lineStartPosition(4));
    w.tagJumpCommand(QStringLiteral("cut"), dir);
    QCOMPARE_PLACE(w, "b.cpp", 4, 0);
    w.tagJumpCommand(QStringLiteral("elsewhere"), dir);
    QCOMPARE_PLACE(w, "b.cpp", 4, 0);

    // A file that is not there is asked about by the open command.
    ScriptedPrompter prompter;
    prompter.answer(Prompter::No);
    // The open command asks about the missing file; answering No leaves the current place
    // unchanged.
    w.tagsJump(QStringLiteral("x"), f.path(QStringLiteral("gone.cpp")), QStringLiteral("1;\""));
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE_PLACE(w, "b.cpp", 4, 0);
}

void TestMainWindowTags::viewSignalJumps()
{
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    MainWindow &w = f.makeShown({f.path(QStringLiteral("a.cpp"))});
    // The view's signal carries the address with its trailing kind field, as it appears in the
    // tags file.
    emit w.currentEditView()->tagsJump(QStringLiteral("charlie"), f.path(QStringLiteral("c.cpp")),
                                       QStringLiteral("/^int charlie(int x) { return delta(x); }$/;\"\tf"));
    QCOMPARE_PLACE(w, "c.cpp", 0, 4);
}

void TestMainWindowTags::realCtagsFile()
{
    const QString ctags = QStandardPaths::findExecutable(QStringLiteral("ctags"));
    if (ctags.isEmpty())
        QSKIP("ctags is not installed (scripts/deps.sh installs universal-ctags)");
    Fixture f;
    WRITE_TREE_OR_SKIP(f);
    // Removes the hand-written tags file, so only the one ctags writes below is read.
    QFile::remove(f.path(QStringLiteral("tags")));
    QProcess p;
    p.setWorkingDirectory(f.path(QString()));
    p.start(ctags, {QStringLiteral("-R")});
    // Gives ctags 30 seconds to index the fixture's folder recursively.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);

    MainWindow &w = f.makeShown({f.path(QStringLiteral("c.cpp"))});
    placeOn(w.currentEditView(), 0, QStringLiteral("delta"));
    act(w, "action_JumpToDefinition")->trigger();
    QCOMPARE_PLACE(w, "d.cpp", 1, 4);
    act(w, "action_ReturnFromTagsJump")->trigger();
    QCOMPARE_PLACE(w, "c.cpp", 0, 0);
}

QTEST_MAIN(TestMainWindowTags)
#include "test_MainWindowTags.moc"
