// vi in the main window: the parser's signals reach the current view, modes swap shortcuts and the input method,
// '/' and '?' open the command line, a self-replaying register stops with a message, ZZ saves and closes.
#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QtTest>

#include "AppTestUtil.h"
#include "CommandLine.h"
#include "GlobalSettings.h"
#include "InputMethodControl.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"
#include "ViEngine.h"

using AppTest::Fixture;

namespace {

// Records what the window asks of the input method.
class FakeInputMethod : public InputMethodControl
{
public:
    // Keeps a pointer to a list the test owns and appends to it; the fake owns nothing.
    explicit FakeInputMethod(QStringList *log)
        : m_log(log)
    {
    }
    // Each request becomes one entry made of the widget's class name and "open" or "closed", for
    // example "EditView open", so a test can compare the whole sequence of requests at once.
    void setOpen(QObject *widget, bool open) override
    {
        m_log->append(QStringLiteral("%1 %2").arg(widget->metaObject()->className(), open ? "open" : "closed"));
    }

private:
    QStringList *m_log;
};

QAction *act(MainWindow &w, const char *name)
{
    return w.form().action(QString::fromLatin1(name));
}

// Scans every QLabel in the status bar and returns the first whose text is one of the four mode
// names INS, REP, vi or ex. It returns an empty string when no label shows a mode.
QString modeLabel(MainWindow &w)
{
    const QList<QLabel *> labels = w.statusBar()->findChildren<QLabel *>();
    for (QLabel *l : labels) {
        const QString t = l->text();
        if (t == QLatin1String("INS") || t == QLatin1String("REP") || t == QLatin1String("vi")
            || t == QLatin1String("ex"))
            return t;
    }
    return QString();
}

// Writes the viCommand flag straight into the fixture's store. Tests call it before making the
// window, so the window starts with that value.
void setViCommand(Fixture &f, bool on)
{
    GlobalSettings stored(&f.store());
    stored.setFlag(GlobalSettings::Flag::viCommand, on);
    stored.write();
}

} // namespace

// Each test builds its own Fixture and window. The class itself only keeps the settings directory,
// which initTestCase hands to the process once before any test runs.
class TestMainWindowVi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }
    void viOnStartsInCommandMode();
    void viOffStartsInInsertMode();
    void modesSwapShortcutsAndInputMethod();
    void keysRunCommandsOnTheCurrentView();
    void operatorsAtTheEdgesByKeys();
    void searchLineFindsAndRepeats();
    void searchLineWithOperatorAndEsc();
    void emptyMatchesByKeys();
    void nestedLookBehindByKeys();
    void exLineGoesToTheSeamAndRestoresTheMode();
    void selfReplayingRegisterStopsWithAMessage();
    void insertionIsRecordedForRepeat();
    void viCommandActionRoutesTheKeys();
    void viCommandOffLeavesCommandModeInEveryView_data();
    void viCommandOffLeavesCommandModeInEveryView();
    void inputMethodSwitchedOnLeavesCommandMode();
    void zzSavesAllAndCloses();
    void countsThatWouldBuildTooMuchAreRefused_data();
    void countsThatWouldBuildTooMuchAreRefused();
    void escLeavesInsertModeWithThePopupOpen();
    void menuCommandEndsThePendingCommand_data();
    void menuCommandEndsThePendingCommand();

private:
    QTemporaryDir m_settings;
};

// With vi stored on, the window starts in command mode. Ctrl+F scrolls a page instead of
// searching, and Search has no shortcut left.
void TestMainWindowVi::viOnStartsInCommandMode()
{
    Fixture f;
    setViCommand(f, true);
    MainWindow &w = f.make();
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    QCOMPARE(modeLabel(w), QStringLiteral("vi"));
    QCOMPARE(act(w, "action_ScrollDownPage")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QVERIFY(act(w, "action_Search")->shortcut().isEmpty());
    // Command mode keeps the input method of every view closed, new views included.
    QVERIFY(!f.view(0)->testAttribute(Qt::WA_InputMethodEnabled));
    // A view made after start-up must also get the closed input method, not only the view that
    // existed when the mode was set.
    w.on_action_New_triggered();
    QVERIFY(!f.view(1)->testAttribute(Qt::WA_InputMethodEnabled));
}

// Without the stored flag the window starts in insert mode with the usual shortcuts, so "dd" is
// plain text rather than a delete.
void TestMainWindowVi::viOffStartsInInsertMode()
{
    Fixture f;
    MainWindow &w = f.make();
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    QCOMPARE(modeLabel(w), QStringLiteral("INS"));
    QCOMPARE(act(w, "action_Search")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    // Typing inserts as always.
    QTest::keyClicks(f.view(0), QStringLiteral("dd"));
    QCOMPARE(f.view(0)->allText(), QStringLiteral("dd"));
}

// The cursor starts on b (position 1). 'a' appends after it, so the cursor lands at 2 and exactly
// one "open" request reaches the input method. Esc steps back to 1 and sends exactly one "closed"
// request.
void TestMainWindowVi::modesSwapShortcutsAndInputMethod()
{
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "abc\n");
    MainWindow &w = f.make({a});
    QStringList log;
    // From here on every open or close request lands in log; requests made while the window was
    // built are not in it.
    w.setInputMethodControl(std::make_unique<FakeInputMethod>(&log));
    EditView *view = f.view(0);
    view->textCursor()->setPosition(1);

    QTest::keyClick(view, 'a');
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    QCOMPARE(modeLabel(w), QStringLiteral("INS"));
    QCOMPARE(act(w, "action_Search")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(act(w, "action_Decrement")->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    QCOMPARE(log, QStringList{QStringLiteral("EditView open")});
    QCOMPARE(view->cursorPosition(), 2);

    log.clear();
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    QCOMPARE(modeLabel(w), QStringLiteral("vi"));
    QCOMPARE(act(w, "action_ExposeBottomOfScreen")->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    QVERIFY(act(w, "action_InputPrevLineChar")->shortcut().isEmpty());
    QCOMPARE(log, QStringList{QStringLiteral("EditView closed")});
    // Leaving insert mode steps one character back.
    QCOMPARE(view->cursorPosition(), 1);

    // R overwrites from position 1: X replaces b and Y replaces c, giving "aXY\n". Esc then steps
    // back from 3 to 2.
    QTest::keyClick(view, 'R');
    QCOMPARE(modeLabel(w), QStringLiteral("REP"));
    QTest::keyClicks(view, QStringLiteral("XY"));
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(view->allText(), QStringLiteral("aXY\n"));
    QCOMPARE(view->cursorPosition(), 2);
}

// The files open as b then a, so view 1 holds a and is the current view. The keys must act on it
// alone, while view 0 keeps "x\n".
void TestMainWindowVi::keysRunCommandsOnTheCurrentView()
{
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "one two\nthree\nfour\n");
    const QString b = f.write(QStringLiteral("b.txt"), "x\n");
    MainWindow &w = f.make({b, a});
    EditView *view = f.view(1);
    QCOMPARE(w.currentEditView(), view);
    QTest::keyClicks(view, QStringLiteral("dd"));
    QCOMPARE(view->allText(), QStringLiteral("three\nfour\n"));
    QVERIFY(view->isModified());
    QTest::keyClicks(view, QStringLiteral("u"));
    QCOMPARE(view->allText(), QStringLiteral("one two\nthree\nfour\n"));
    // After u, U brings the deleted line back. yy yanks "three\n", j moves to "four" and p puts
    // the yank below it. The message counts 1 line of 6 characters, "three" plus its line break.
    QTest::keyClicks(view, QStringLiteral("U"));
    QCOMPARE(view->allText(), QStringLiteral("three\nfour\n"));
    QTest::keyClicks(view, QStringLiteral("yyjp"));
    QCOMPARE(view->allText(), QStringLiteral("three\nfour\nthree\n"));
    QCOMPARE(f.view(0)->allText(), QStringLiteral("x\n"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("1 lines, 6 characters are yanked."));
}

// In the shown window: a counted yank that runs out of words leaves the line break, and c with a motion that
// selects nothing takes the typed text.
void TestMainWindowVi::operatorsAtTheEdgesByKeys()
{
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "abc\n");
    const QString b = f.write(QStringLiteral("b.txt"), "ab\n\ncd\n");
    MainWindow &w = f.makeShown({a, b});
    EditView *view = f.view(1);
    QCOMPARE(w.currentEditView(), view);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // j moves to the empty second line. There c$ selects nothing but still enters insert mode, so
    // "new" fills the empty line.
    QTest::keyClicks(view, QStringLiteral("jc$new"));
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    QCOMPARE(modeLabel(w), QStringLiteral("INS"));
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(view->allText(), QStringLiteral("ab\nnew\ncd\n"));
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // One u takes back both the empty change and the typed text.
    QTest::keyClicks(view, QStringLiteral("u"));
    QCOMPARE(view->allText(), QStringLiteral("ab\n\ncd\n"));

    w.tabWidget()->setCurrentIndex(0);
    view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // "abc\n" has one word, so y2w stops at the line break and yanks the 3 characters "abc". P
    // puts them before the cursor at 0, giving "abcabc\n".
    QTest::keyClicks(view, QStringLiteral("y2wP"));
    QCOMPARE(view->allText(), QStringLiteral("abcabc\n"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("3 characters are yanked."));
}

void TestMainWindowVi::searchLineFindsAndRepeats()
{
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "alpha beta\ngamma beta\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    view->setFocus();
    // '/' opens the line already holding "/" and switches regular expressions on, so "be.a" below
    // is a pattern.
    QTest::keyClick(view, '/');
    QCOMPARE(w.viMode(), int(ViEngine::CommandLine));
    QCOMPARE(modeLabel(w), QStringLiteral("ex"));
    CommandLine *line = w.cmdLineEdit();
    QVERIFY(line);
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("/"));
    QVERIFY(act(w, "action_RegExp")->isChecked());
    QTRY_VERIFY(line->hasFocus());
    // From position 0, "be.a" matches "beta" at 6. n finds the second beta at 17, since the second
    // line starts at 11 and "gamma " is 6 characters. N goes back to 6.
    QTest::keyClicks(line, QStringLiteral("be.a"));
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(!line->isVisible());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    QCOMPARE(view->cursorPosition(), 6);
    QCOMPARE(w.findString(), QStringLiteral("be.a"));
    QTRY_VERIFY(view->hasFocus());
    // n repeats the find string.
    QTest::keyClick(view, 'n');
    QCOMPARE(view->cursorPosition(), 17);
    QTest::keyClick(view, 'N');
    QCOMPARE(view->cursorPosition(), 6);
    // '?' backward; Backspace over the opening character cancels the line.
    QTest::keyClick(view, '?');
    QTRY_VERIFY(line->hasFocus());
    QTest::keyClicks(line, QStringLiteral("alpha"));
    QTest::keyClick(line, Qt::Key_Return);
    // '?' searches backward from 6, so the only alpha is the one at 0.
    QCOMPARE(view->cursorPosition(), 0);
    QTest::keyClick(view, '/');
    QTest::keyClick(line, Qt::Key_Backspace);
    QVERIFY(!line->isVisible());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // Keys typed into the view while the line is open go to the line, not to ex.
    QTest::keyClick(view, ':');
    QTest::keyClicks(view, QStringLiteral("wq"));
    QCOMPARE(line->text(), QStringLiteral(":wq"));
    QCOMPARE(w.viMode(), int(ViEngine::CommandLine));
    QTest::keyClick(line, Qt::Key_Escape);
    // Esc on the line dropped ":wq", so nothing was written or closed and the text is unchanged.
    QCOMPARE(view->allText(), QStringLiteral("alpha beta\ngamma beta\n"));
}

// Typed as a user types them: :%s/$/;/ ends every line and one u takes it back; /^$ and n walk the empty lines.
void TestMainWindowVi::emptyMatchesByKeys()
{
    Fixture f;
    setViCommand(f, true);
    const QString text = QStringLiteral("a\n\nb\n\nc\n");
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), text.toUtf8())});
    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    CommandLine *line = nullptr;
    // typeLine opens the line with its first key, types the rest and presses Return. It then waits
    // until the focus is back in the view, so the next keys reach the view.
    auto typeLine = [&](char first, const QString &rest) {
        QTest::keyClick(view, first);
        line = w.cmdLineEdit();
        QVERIFY(line);
        QTRY_VERIFY(line->hasFocus());
        QTest::keyClicks(line, rest);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(view->hasFocus());
    };
    typeLine(':', QStringLiteral("%s/$/;/"));
    // The text has five lines, so $ matches five times, once at each line end, even on the two
    // empty ones.
    QCOMPARE(view->allText(), QStringLiteral("a;\n;\nb;\n;\nc;\n"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("5 replaced."));
    QTest::keyClick(view, 'u');
    QCOMPARE(view->allText(), text);
    // In "a\n\nb\n\nc\n" the empty lines start at 2 and 5. From gg, /^$ stops at 2 and selects
    // nothing. n goes to 5 and then wraps to 2, and N from 2 wraps backward to 5.
    QTest::keyClicks(view, QStringLiteral("gg"));
    typeLine('/', QStringLiteral("^$"));
    QCOMPARE(view->cursorPosition(), 2);
    QVERIFY(!view->hasSelection());
    QTest::keyClick(view, 'n');
    QCOMPARE(view->cursorPosition(), 5);
    QTest::keyClick(view, 'n');
    QCOMPARE(view->cursorPosition(), 2);
    QTest::keyClick(view, 'N');
    QCOMPARE(view->cursorPosition(), 5);
    // From the last empty line the next one is the first, found by wrapping round.
    typeLine(':', QStringLiteral("/^$/d"));
    QCOMPARE(view->allText(), QStringLiteral("a\nb\n\nc\n"));
}

// From the e of abcdefg, /(?<=(?<=abc)def)g finds the g: the search sees the line back to where the inner
// look-behind reaches; n and :s the same.
void TestMainWindowVi::nestedLookBehindByKeys()
{
    Fixture f;
    setViCommand(f, true);
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "abcdefg\nabcdefg\n")});
    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // 4l puts the cursor on e at 4. The match g at 6 needs "def" before it and "abc" before the d,
    // so the search must see the line back to 0, behind the cursor.
    QTest::keyClicks(view, QStringLiteral("4l"));
    QCOMPARE(view->cursorPosition(), 4);
    QTest::keyClick(view, '/');
    CommandLine *line = w.cmdLineEdit();
    QVERIFY(line);
    QTRY_VERIFY(line->hasFocus());
    QTest::keyClicks(line, QStringLiteral("(?<=(?<=abc)def)g"));
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(view->cursorPosition(), 6);
    QVERIFY(!w.statusBar()->currentMessage().contains(QLatin1String("not found")));
    // The next one from the e of the second line.
    QTest::keyClicks(view, QStringLiteral("j0"));
    QTest::keyClicks(view, QStringLiteral("4l"));
    QCOMPARE(view->cursorPosition(), 12);
    QTest::keyClick(view, 'n');
    QCOMPARE(view->cursorPosition(), 14);
    QTest::keyClick(view, ':');
    QTRY_VERIFY(line->hasFocus());
    // The alternation "|e" adds both e's to both g's, which gives the four replacements checked
    // below.
    QTest::keyClicks(line, QStringLiteral("%s/(?<=(?<=abc)def)g|e/X/g"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(view->allText(), QStringLiteral("abcdXfX\nabcdXfX\n"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("4 replaced."));
}

void TestMainWindowVi::searchLineWithOperatorAndEsc()
{
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "one two three\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    // d/ waits with the operator pending until the line is closed. "thr" first matches at 8, so d
    // deletes "one two " and leaves "three\n".
    QTest::keyClicks(view, QStringLiteral("d/"));
    CommandLine *line = w.cmdLineEdit();
    QTest::keyClicks(line, QStringLiteral("thr"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(view->allText(), QStringLiteral("three\n"));
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // c/ enters insert mode and stays there.
    QTest::keyClicks(view, QStringLiteral("c/"));
    QTest::keyClicks(line, QStringLiteral("ee"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    QCOMPARE(view->allText(), QStringLiteral("ee\n"));
    QTest::keyClick(view, Qt::Key_Escape);
    // Esc on the line drops the waiting operator too.
    QTest::keyClicks(view, QStringLiteral("d/"));
    QTest::keyClick(line, Qt::Key_Escape);
    QVERIFY(!line->isVisible());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // The pending operator must be cleared; a leftover d would join the next command typed.
    QCOMPARE(w.viEngine()->m_operator, char16_t(0));
    QCOMPARE(view->allText(), QStringLiteral("ee\n"));
}

void TestMainWindowVi::exLineGoesToTheSeamAndRestoresTheMode()
{
    Fixture f;
    setViCommand(f, true);
    MainWindow &w = f.makeShown();
    QTest::keyClick(f.view(0), ':');
    QCOMPARE(w.viMode(), int(ViEngine::CommandLine));
    // An ex command ends back in command mode, the mode the line was opened from.
    QTest::keyClicks(w.cmdLineEdit(), QStringLiteral("set"));
    QTest::keyClick(w.cmdLineEdit(), Qt::Key_Return);
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // Opened from insert mode, the line returns to insert mode.
    QTest::keyClick(f.view(0), 'i');
    // Insert mode has no key that opens the line, so the test opens it by setting the opening
    // character and the mode directly on the engine.
    w.viEngine()->m_cmdLineChar = ':';
    w.viEngine()->setMode(ViEngine::CommandLine);
    QVERIFY(w.cmdLineEdit()->isVisible());
    QTest::keyClick(w.cmdLineEdit(), Qt::Key_Escape);
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    // A ':' line inside replayed keys closes the line it opened.
    QTest::keyClick(f.view(0), Qt::Key_Escape);
    // The ':' opens the line, "w" and the carriage return run it, and x runs in command mode. The
    // line must not stay open after the replay.
    w.viEngine()->processKeys(QStringLiteral(":w\rx"), false);
    QVERIFY(!w.cmdLineEdit()->isVisible());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
}

void TestMainWindowVi::selfReplayingRegisterStopsWithAMessage()
{
    Fixture f;
    setViCommand(f, true);
    // The file has 300 characters, and the size check below assumes MaxReplayDepth is smaller than
    // that, so the deletions stop at the cap and not at the end of the text.
    const QString a = f.write(QStringLiteral("a.txt"), QByteArray(300, 'z'));
    MainWindow &w = f.make({a});
    ViEngine *vi = w.viEngine();
    // m_regName chooses the register setRegister fills, here q with "x@q". Each replay deletes one
    // character and replays q again. Setting m_regName back to 0 leaves no register chosen for the
    // keys that follow.
    vi->m_regName = 'q';
    vi->setRegister(QStringLiteral("x@q"), false);
    vi->m_regName = 0;
    QTest::keyClicks(f.view(0), QStringLiteral("@q"));
    QCOMPARE(f.view(0)->allText().size(), 300 - ViEngine::MaxReplayDepth);
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("The register replays itself too deeply; the replay stopped."));
    // The next command runs normally.
    QTest::keyClick(f.view(0), 'x');
    QCOMPARE(f.view(0)->allText().size(), 300 - ViEngine::MaxReplayDepth - 1);
}

void TestMainWindowVi::insertionIsRecordedForRepeat()
{
    Fixture f;
    setViCommand(f, true);
    MainWindow &w = f.make();
    EditView *view = f.view(0);
    // "ihi" records "hi" as the text inserted so far, even before Esc ends the insertion.
    QTest::keyClicks(view, QStringLiteral("ihi"));
    QCOMPARE(w.viEngine()->insertedText(), QStringLiteral("hi"));
    QTest::keyClick(view, Qt::Key_Escape);
    // After Esc the cursor sits on the i at 1. '.' inserts "hi" before it: "h" + "hi" + "i" gives
    // "hhii".
    QTest::keyClicks(view, QStringLiteral("."));
    QCOMPARE(view->allText(), QStringLiteral("hhii"));
    // A completion takes back the prefix it replaces.
    QTest::keyClicks(view, QStringLiteral("Axy"));
    // Taking back "y" from the recorded "xy" leaves "x", the text a repeat would insert.
    w.viChopInsertedText(QStringLiteral("y"));
    QCOMPARE(w.viInsertedText(), QStringLiteral("x"));
}

void TestMainWindowVi::viCommandActionRoutesTheKeys()
{
    Fixture f;
    MainWindow &w = f.make();
    // The action turns the flag on in the window and in the store, but the mode stays insert, so
    // typing goes on as before.
    act(w, "action_viCommand")->trigger();
    QVERIFY(w.globalSettings()->flag(GlobalSettings::Flag::viCommand));
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    {
        GlobalSettings stored(&f.store());
        QVERIFY(stored.flag(GlobalSettings::Flag::viCommand));
    }
    // Typed text now goes through the parser, which records it.
    QTest::keyClicks(f.view(0), QStringLiteral("ab"));
    QCOMPARE(f.view(0)->allText(), QStringLiteral("ab"));
    // Esc leaves the cursor on b at 1, so after vi is switched off the x is inserted before b:
    // "axb".
    QTest::keyClick(f.view(0), Qt::Key_Escape);
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // Off again in command mode: there is no command mode without vi, so typing inserts again.
    act(w, "action_viCommand")->trigger();
    QVERIFY(!w.globalSettings()->flag(GlobalSettings::Flag::viCommand));
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    QTest::keyClick(f.view(0), 'x');
    QCOMPARE(f.view(0)->allText(), QStringLiteral("axb"));
}

void TestMainWindowVi::viCommandOffLeavesCommandModeInEveryView_data()
{
    QTest::addColumn<bool>("game");
    QTest::newRow("untitled view") << false;
    QTest::newRow("game view") << true;
}

// In both rows, switching vi off must put the current view back in insert mode with Ctrl+F on
// Search. The 'a' typed then lands at the cursor, at the start of the view's text.
void TestMainWindowVi::viCommandOffLeavesCommandModeInEveryView()
{
    QFETCH(bool, game);
    ScriptedPrompter prompter;
    Fixture f;
    setViCommand(f, true);
    MainWindow &w = f.makeShown();
    if (game) {
        // The Yes and Ok answers are meant for the prompts that starting the lesson raises, so no
        // dialog waits for a user.
        prompter.answer(Prompter::Yes);
        prompter.answer(Prompter::Ok);
        act(w, "action_Lesson1")->trigger();
    }
    EditView *view = w.currentEditView();
    QVERIFY(view);
    QCOMPARE(bool(view->m_gameView), game);
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(modeLabel(w), QStringLiteral("vi"));
    const QString before = view->allText();

    act(w, "action_viCommand")->trigger();
    QCOMPARE(modeLabel(w), QStringLiteral("INS"));
    QCOMPARE(act(w, "action_Search")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QTest::keyClick(view, 'a');
    QCOMPARE(view->allText(), QStringLiteral("a") + before);
}

void TestMainWindowVi::inputMethodSwitchedOnLeavesCommandMode()
{
    Fixture f;
    setViCommand(f, true);
    MainWindow &w = f.make();
    // Each call leaves the window in insert mode, so a second change of the input-method state
    // does not bring command mode back.
    w.imeOpenStatusChanged();
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
    w.imeOpenStatusChanged();
    QCOMPARE(w.viMode(), int(ViEngine::Insert));
}

void TestMainWindowVi::zzSavesAllAndCloses()
{
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "abc\n");
    MainWindow &w = f.makeShown({a});
    // x deletes a, and ZZ saves the file with "bc\n" and hides the window.
    QTest::keyClicks(f.view(0), QStringLiteral("xZZ"));
    QCOMPARE(Fixture::read(a), QByteArray("bc\n"));
    QVERIFY(!w.isVisible());
}

// r, an insertion repeated by Esc and p: a count whose text would pass the cap is refused before anything is
// built, with a message; the text keeps what it had (the insertion its one typed copy).
void TestMainWindowVi::countsThatWouldBuildTooMuchAreRefused_data()
{
    // Each row gives the keys typed and the text that must be left afterwards. In the insert row
    // only the one typed a stays, so "abc\n" becomes "aabc\n". The \x1b character stands for Esc
    // in the key string.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::newRow("999999999rx") << "999999999rx" << "abc\n";
    QTest::newRow("99999999ia Esc") << "99999999ia\x1b" << "aabc\n";
    QTest::newRow("yl999999999p") << "yl999999999p" << "abc\n";
}

void TestMainWindowVi::countsThatWouldBuildTooMuchAreRefused()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "abc\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    view->setFocus();
    // Each character is sent as its own key, and character 27 is sent as the Escape key.
    for (const QChar k : keys) {
        if (k == QChar(27))
            QTest::keyClick(view, Qt::Key_Escape);
        else
            QTest::keyClick(view, k.toLatin1());
    }
    QCOMPARE(view->allText(), text);
    // (After Esc has shown the current folder.)
    QTRY_COMPARE(w.statusBar()->currentMessage(), ViEngine::countTooLargeText());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // The next command runs as usual.
    QTest::keyClicks(view, QStringLiteral("0x"));
    QCOMPARE(view->allText(), text.mid(1));
}

void TestMainWindowVi::escLeavesInsertModeWithThePopupOpen()
{
    Fixture f;
    setViCommand(f, true);
    const QString a = f.write(QStringLiteral("a.txt"), "alpha alphabet\n");
    MainWindow &w = f.makeShown({a});
    EditView *view = f.view(0);
    view->setFocus();
    // o opens a new line below and enters insert mode. "alp" there opens the completion popup,
    // since the text already holds alpha and alphabet.
    QTest::keyClicks(view, QStringLiteral("oalp"));
    QVERIFY(view->isAutoCmplOpen());
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!view->isAutoCmplOpen());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // The keys after Esc are commands again, not text.
    QTest::keyClicks(view, QStringLiteral("dd"));
    QCOMPARE(view->allText(), QStringLiteral("alpha alphabet\n"));
}

void TestMainWindowVi::menuCommandEndsThePendingCommand_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("text");
    // Each row gives keys typed before the command, the command's key, keys typed after it, and
    // the text that must remain. For example, on "abcd\n", x and u leave "abcd"; 2 then Ctrl+R
    // redoes the delete to "bcd", and the x after it deletes one more, giving "cd". If the count
    // were kept, 2x would leave "d".
    QTest::newRow("a count before Redo") << "xu2" << QKeySequence(QStringLiteral("Ctrl+R")) << "x" << "cd\n";
    QTest::newRow("a count before Undo") << "x3" << QKeySequence(QStringLiteral("Ctrl+Z")) << "x" << "bcd\n";
    QTest::newRow("an operator before Redo") << "xud" << QKeySequence(QStringLiteral("Ctrl+R")) << "$x" << "bc\n";
    // l moves onto b, and "a picks a register that Ctrl+Z must drop. x then deletes b and $p puts
    // it after d, giving "acdb".
    QTest::newRow("a register before Undo") << "l\"a" << QKeySequence(QStringLiteral("Ctrl+Z")) << "x$p"
                                            << "acdb\n";
    // A cursor key is such a command too.
    QTest::newRow("a count before Right") << "2" << QKeySequence(Qt::Key_Right) << "x" << "acd\n";
    // The d is dropped, so Right only moves to b and x deletes it.
    QTest::newRow("an operator before Right") << "d" << QKeySequence(Qt::Key_Right) << "x" << "acd\n";
}

// A menu command or a cursor key takes no count, register or operator: one typed before it goes with it, so that
// it does not double or redirect the next command.
void TestMainWindowVi::menuCommandEndsThePendingCommand()
{
    QFETCH(QString, before);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, after);
    QFETCH(QString, text);
    Fixture f;
    setViCommand(f, true);
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), "abcd\n")});
    EditView *view = f.view(0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(view, before);
    // Only the sequence's first key is sent, together with its modifiers; every row uses a one-key
    // sequence.
    QTest::keyClick(view, shortcut[0].key(), shortcut[0].keyboardModifiers());
    QTest::keyClicks(view, after);
    QCOMPARE(view->allText(), text);
    QCOMPARE(w.viMode(), int(ViEngine::Command));
}

QTEST_MAIN(TestMainWindowVi)
#include "test_MainWindowVi.moc"
