// Ex command lines in the real window: ranges and line commands on a file, :g and :v walking their marked lines,
// the refusals inside :g, the files a test script opens, saves and closes, the tab :q closes, the history, the
// command line's keys, and the command tester on scripts that must fail or cannot be read.
#include <QAction>
#include <QDir>
#include <QShortcutEvent>
#include <QStatusBar>
#include <QtTest>

#include <sys/stat.h>

#include "AppTestUtil.h"
#include "CommandLine.h"
#include "GlobalSettings.h"
#include "HangWatchdog.h"
#include "OutputView.h"
#include "ScriptedPrompter.h"
#include "TextCursor.h"
#include "ViEngine.h"
#include "ViTestRunner.h"

using AppTest::Fixture;

namespace {

void setViCommand(Fixture &f)
{
    GlobalSettings stored(&f.store());
    stored.setFlag(GlobalSettings::Flag::viCommand, true);
    stored.write();
}

QString lines(int n)
{
    QString s;
    for (int i = 1; i <= n; ++i)
        s += QStringLiteral("line %1\n").arg(i);
    return s;
}

QString message(MainWindow &w)
{
    return w.statusBar()->currentMessage();
}

struct RunResult
{
    QString output;
    int tested = 0;
    int failed = 0;
};

// Keys as the user types them: to the view, and after ':', '/' or '?' to the command line, where a line break is
// the Return that runs the line.
void typeKeys(MainWindow &w, EditView *view, const QString &keys)
{
    for (const QChar c : keys) {
        // The line is made when it is first opened.
        CommandLine *line = w.cmdLineEdit();
        QWidget *target = line && line->isVisible() ? static_cast<QWidget *>(line) : view;
        if (c == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == QChar(0x21e4)) // Shift+Tab, which types no text
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClicks(target, QString(c));
    }
}

// The row's keys typed in vi command mode into its text give its result, with no selection left over.
void keysLeaveNoSelection()
{
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    Fixture f;
    setViCommand(f);
    MainWindow &w = f.makeShown({f.write(QStringLiteral("s.txt"), text.toUtf8())});
    EditView *v = f.view(0);
    QTRY_VERIFY(v->hasFocus());
    typeKeys(w, v, keys);
    QCOMPARE(v->allText(), result);
    QVERIFY(!v->hasSelection());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
}

RunResult runScript(MainWindow &w, const QString &path)
{
    RunResult r;
    ViTestRunner runner(&w, w.viEngine(), path);
    runner.setOutput([&r](const QString &text) { r.output += text; });
    runner.run();
    r.tested = runner.testedCount();
    r.failed = runner.failedCount();
    return r;
}

} // namespace

class TestMainWindowEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }
    void lineCommandsOnAFile_data();
    void lineCommandsOnAFile();
    void globalWalksTheMarkedLines_data();
    void globalWalksTheMarkedLines();
    void globalIsOneUndoStep();
    void refusedInsideGlobal();
    void errorsChangeNothing_data();
    void errorsChangeNothing();
    void quitClosesTheTabOfItsView();
    void testScriptOpensSavesAndClosesFiles();
    void editWithoutNameOpensTheEmptyName();
    void testerRefusesWhatIsNoScript_data();
    void testerRefusesWhatIsNoScript();
    void testerCatchesWrongScripts_data();
    void testerCatchesWrongScripts();
    void testerReadsScriptsAsUtf8();
    void testerFeedsTheSelectionState();
    void historyIsBoundedAndStored();
    void commandLineKeys();
    void colonColonOverASelection();
    void emptyMatchesTheLibraryShouldRefuse_data();
    void emptyMatchesTheLibraryShouldRefuse();
    void shiftLeavesNoSelection_data();
    void shiftLeavesNoSelection();
    void visualCommandsLeaveNoSelection_data();
    void visualCommandsLeaveNoSelection();
    void shellAndTestReportToTheOutputPane();

private:
    QTemporaryDir m_settings;
};

void TestMainWindowEx::lineCommandsOnAFile_data()
{
    QTest::addColumn<int>("cursorLine");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3,5d") << 0 << "3,5d" << "line 1\nline 2\nline 6\n";
    QTest::newRow("3;+1d counts from the cursor") << 4 << "3;+1d" << "line 1\nline 2\n";
    QTest::newRow("3,+1d counts from 3") << 4 << "3,+1d" << "line 1\nline 2\nline 5\nline 6\n";
    QTest::newRow("bare + is one") << 1 << "+d" << "line 1\nline 2\nline 4\nline 5\nline 6\n";
    QTest::newRow("bare - is one") << 2 << "-d" << "line 1\nline 3\nline 4\nline 5\nline 6\n";
    QTest::newRow("%s with g") << 0 << "%s/i/I/g" << "lIne 1\nlIne 2\nlIne 3\nlIne 4\nlIne 5\nlIne 6\n";
    QTest::newRow("s back-reference") << 1 << "s/(l)(i)/\\2\\1/" << "line 1\nilne 2\nline 3\nline 4\nline 5\nline 6\n";
    QTest::newRow("3,5mo0") << 0 << "3,5mo0" << "line 3\nline 4\nline 5\nline 1\nline 2\nline 6\n";
    QTest::newRow("2mo 0") << 0 << "2mo 0" << "line 2\nline 1\nline 3\nline 4\nline 5\nline 6\n";
    QTest::newRow("1,3mo 3 changes nothing") << 0 << "1,3mo 3" << lines(6);
    QTest::newRow("1,2co 5") << 0 << "1,2co 5" << "line 1\nline 2\nline 3\nline 4\nline 5\nline 1\nline 2\nline 6\n";
    QTest::newRow("1,2co$") << 0 << "1,2co$" << lines(6) + "line 1\nline 2\n";
    QTest::newRow("2,3>") << 0 << "2,3>" << "line 1\n\tline 2\n\tline 3\nline 4\nline 5\nline 6\n";
    QTest::newRow("v keeps the matches") << 0 << "v/[24]/d" << "line 2\nline 4\n";
    QTest::newRow("g with a range") << 0 << "4,$g/line/d" << "line 1\nline 2\nline 3\n";
}

void TestMainWindowEx::lineCommandsOnAFile()
{
    QFETCH(int, cursorLine);
    QFETCH(QString, cmd);
    QFETCH(QString, expected);
    Fixture f;
    setViCommand(f);
    const QString path = f.write(QStringLiteral("a.txt"), lines(6).toUtf8());
    MainWindow &w = f.make({path});
    EditView *v = f.view(0);
    v->jumpToLine(cursorLine);
    w.doExCommand(cmd);
    QCOMPARE(v->allText(), expected);
}

void TestMainWindowEx::globalWalksTheMarkedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("expected");
    // Each command moves or adds lines around the ones still to come; a walk by fixed index would miss them.
    QTest::newRow("mo0 reverses") << "x1\na\nx2\nx3\nb\n" << "g/x/mo0" << "x3\nx2\nx1\na\nb\n";
    QTest::newRow("co0 copies each once") << "x1\na\nx2\n" << "g/x/co0" << "x2\nx1\nx1\na\nx2\n";
    QTest::newRow("co$ copies each once") << "x1\na\nx2\n" << "g/x/co$" << "x1\na\nx2\nx1\nx2\n";
    QTest::newRow("deletes the line above") << "a\nx1\nb\nx2\nc\n" << "g/x/-1d" << "x1\nx2\nc\n";
    QTest::newRow("deletes itself and the next") << "x1\na\nx2\nb\nc\n" << "g/x/.,+1d" << "c\n";
    QTest::newRow("v with a command") << "x1\na\nx2\nb\n" << "v/x/mo0" << "b\na\nx1\nx2\n";
    QTest::newRow("s on each") << "ax\nb\ncx\n" << "g/x/s/x/y/" << "ay\nb\ncy\n";
}

void TestMainWindowEx::globalWalksTheMarkedLines()
{
    QFETCH(QString, text);
    QFETCH(QString, cmd);
    QFETCH(QString, expected);
    Fixture f;
    setViCommand(f);
    const QString path = f.write(QStringLiteral("g.txt"), text.toUtf8());
    MainWindow &w = f.make({path});
    w.doExCommand(cmd);
    QCOMPARE(f.view(0)->allText(), expected);
}

void TestMainWindowEx::globalIsOneUndoStep()
{
    Fixture f;
    setViCommand(f);
    const QString path = f.write(QStringLiteral("u.txt"), QByteArray("x1\na\nx2\nb\nx3\n"));
    MainWindow &w = f.make({path});
    EditView *v = f.view(0);
    w.doExCommand(QStringLiteral("g/x/d"));
    QCOMPARE(v->allText(), QStringLiteral("a\nb\n"));
    w.viEngine()->processKeys(QStringLiteral("u"), false);
    QCOMPARE(v->allText(), QStringLiteral("x1\na\nx2\nb\nx3\n"));
    w.doExCommand(QStringLiteral("g/x/mo$"));
    QCOMPARE(v->allText(), QStringLiteral("a\nb\nx1\nx2\nx3\n"));
    w.viEngine()->processKeys(QStringLiteral("u"), false);
    QCOMPARE(v->allText(), QStringLiteral("x1\na\nx2\nb\nx3\n"));
}

void TestMainWindowEx::refusedInsideGlobal()
{
    ScriptedPrompter prompter;
    Fixture f;
    setViCommand(f);
    const QString a = f.write(QStringLiteral("a.txt"), QByteArray("x\ny\nx\n"));
    const QString b = f.write(QStringLiteral("b.txt"), QByteArray("b\n"));
    MainWindow &w = f.make({a, b});
    w.tabWidget()->setCurrentIndex(0);
    const QString script = f.write(QStringLiteral("s.vit"), QByteArray("<abc\n>abc\n"));
    for (const QString &cmd : {QStringLiteral("g/x/n"), QStringLiteral("g/x/pr"), QStringLiteral("g/x/g/y/d"),
                               QStringLiteral("g/x/v/y/d"), QStringLiteral("g/x/test ") + script,
                               QStringLiteral("g/x/q!"), QStringLiteral("g/x/e ") + b}) {
        w.doExCommand(cmd);
        QCOMPARE(w.tabWidget()->currentIndex(), 0);
        QCOMPARE(w.tabWidget()->count(), 2);
        QCOMPARE(f.view(0)->allText(), QStringLiteral("x\ny\nx\n"));
        QVERIFY2(message(w).contains(QLatin1String("cannot run inside g or v")), qPrintable(cmd));
    }
    QVERIFY(prompter.texts().isEmpty());
}

void TestMainWindowEx::errorsChangeNothing_data()
{
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("message");
    QTest::newRow("reversed range") << "5,3d" << "Range Syntax Error, or Out of range.";
    QTest::newRow("past the end") << "9" << "Range Syntax Error, or Out of range.";
    QTest::newRow("missing mark") << "'qd" << "Range Syntax Error, or Out of range.";
    QTest::newRow("mo to a word") << "2mo x" << "Syntax Error. usage: {range}mo[ve]{dest}";
    QTest::newRow("co to nothing") << "2co" << "Syntax Error. usage: {range}mo[ve]{dest}";
    QTest::newRow("mo into itself") << "1,3mo 2" << "illegal linenumbers.";
    QTest::newRow("dest out of range") << "1mo 9" << "dest line-number is Out of Range.";
    QTest::newRow("s without argument") << "s" << "Syntax Error. usage: {range}s/pat/rep/opt";
    QTest::newRow("g without argument") << "g" << "Syntax Error. usage: g[lobal]/pat/command";
    QTest::newRow("unknown") << "zz" << "illegal command:zz";
    QTest::newRow("w with a name") << "w other" << "illegal command:w";
    QTest::newRow("wq with an argument") << "wq x" << "illegal argument.";
    QTest::newRow("cd nowhere") << "cd /no/such/dir" << "/no/such/dir is not proper directory";
}

void TestMainWindowEx::errorsChangeNothing()
{
    QFETCH(QString, cmd);
    QFETCH(QString, message);
    Fixture f;
    setViCommand(f);
    const QString path = f.write(QStringLiteral("e.txt"), lines(6).toUtf8());
    MainWindow &w = f.make({path});
    const QString cwd = QDir::currentPath();
    w.doExCommand(cmd);
    QCOMPARE(::message(w), message);
    QCOMPARE(f.view(0)->allText(), lines(6));
    QVERIFY(!f.view(0)->isModified());
    QCOMPARE(w.tabWidget()->count(), 1);
    QCOMPARE(QDir::currentPath(), cwd);
}

void TestMainWindowEx::quitClosesTheTabOfItsView()
{
    ScriptedPrompter prompter;
    Fixture f;
    setViCommand(f);
    const QString a = f.write(QStringLiteral("a.txt"), QByteArray("a\n"));
    const QString b = f.write(QStringLiteral("b.txt"), QByteArray("b\n"));
    const QString c = f.write(QStringLiteral("c.txt"), QByteArray("c\n"));
    MainWindow &w = f.makeShown({a, b, c});
    // The middle tab split: its second pane has the focus and is the target.
    w.tabWidget()->setCurrentIndex(1);
    w.on_action_SplitVertical_triggered();
    EditView *target = qobject_cast<EditView *>(w.currentView());
    QVERIFY(target);
    target->setFocus();
    target->insertText(QStringLiteral("x"));
    w.doExCommand(QStringLiteral("wq"));
    QCOMPARE(f.tabTexts(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    QCOMPARE(Fixture::read(b), QByteArray("xb\n"));
    // q! drops the changes of the view it closes, without a question.
    w.tabWidget()->setCurrentIndex(0);
    f.view(0)->insertText(QStringLiteral("y"));
    w.doExCommand(QStringLiteral("q!"));
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("c.txt")});
    QCOMPARE(Fixture::read(a), QByteArray("a\n"));
    QVERIFY(prompter.texts().isEmpty());
}

// A script may open, save and close files; a command that would close the Test view is a failed line of the
// script, and the run goes on to its end. Folders, processes and nested runs stay out of reach.
void TestMainWindowEx::testScriptOpensSavesAndClosesFiles()
{
    ScriptedPrompter prompter;
    prompter.answer(Prompter::Yes); // the new file of :e
    Fixture f;
    setViCommand(f);
    const QString a = f.write(QStringLiteral("a.txt"), QByteArray("keep\n"));
    MainWindow &w = f.make({a});
    f.view(0)->insertText(QStringLiteral("un"));
    const QString other = f.write(QStringLiteral("other.txt"), QByteArray("other\n"));
    const QString fresh = f.path(QStringLiteral("fresh.txt"));
    const QString inner = f.write(QStringLiteral("inner.vit"), QByteArray("<inner\n>inner\n"));
    const QString cwd = QDir::currentPath();
    // The Test view is empty when the file opens: it stays all the same.
    const QByteArray script = QStringLiteral("<abc\n"
                                             "\"dd\"\n"
                                             ":e %1\n"
                                             ":w\n"
                                             ":q\n"
                                             "\"ix\" 27\n"
                                             ":q\n"
                                             ":wq\n"
                                             ":x\n"
                                             "\"ZZ\"\n"
                                             ":e %2\n"
                                             ":q!\n"
                                             ":e!\n"
                                             ":cd /\n"
                                             ":!true\n"
                                             ":test %3\n"
                                             ">x\n")
                                  .arg(fresh, other, inner)
                                  .toUtf8();
    const QString path = f.write(QStringLiteral("files.vit"), script);
    const RunResult r = runScript(w, path);
    QCOMPARE(r.tested, 5);
    QCOMPARE(r.failed, 4);
    QVERIFY2(r.output.startsWith(QStringLiteral("FFFF.\n4 failed / 5 tested.\n")), qPrintable(r.output));
    QVERIFY(r.output.contains(QStringLiteral("\"%1\"(7):':q' would close the Test view.").arg(path)));
    QVERIFY(r.output.contains(QStringLiteral("\"%1\"(8):':wq' would close the Test view.").arg(path)));
    QVERIFY(r.output.contains(QStringLiteral("\"%1\"(10):'ZZ' would close the Test view.").arg(path)));
    // :w wrote the file :e made, :q and :q! closed the tabs of the files.
    QVERIFY(QFileInfo(fresh).isFile());
    QVERIFY(!Fixture::read(fresh).contains('x'));
    // (:e! dropped the Test view's modified mark: it has no file to reload.)
    QCOMPARE(f.tabTexts(), (QStringList{QStringLiteral("a.txt *"), QStringLiteral("Test")}));
    QCOMPARE(f.view(0)->allText(), QStringLiteral("unkeep\n"));
    QCOMPARE(Fixture::read(a), QByteArray("keep\n"));
    QCOMPARE(Fixture::read(other), QByteArray("other\n"));
    QCOMPARE(QDir::currentPath(), cwd);
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY(prompter.texts().front().contains(QLatin1String("New Document")));
    // After the run the current tab is the target again, and a new run makes a new Test tab.
    w.tabWidget()->setCurrentIndex(0);
    w.doExCommand(QStringLiteral("s/un/UN/"));
    QCOMPARE(f.view(0)->allText(), QStringLiteral("UNkeep\n"));
    runScript(w, inner);
    QCOMPARE(w.tabWidget()->count(), 3);
}

// :e with no name opens the empty name as any open does: here the current folder, which is refused.
void TestMainWindowEx::editWithoutNameOpensTheEmptyName()
{
    ScriptedPrompter prompter;
    Fixture f;
    setViCommand(f);
    const QString a = f.write(QStringLiteral("a.txt"), QByteArray("a\n"));
    MainWindow &w = f.make({a});
    w.doExCommand(QStringLiteral("e"));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("'%1'\nis a folder, not a file.").arg(QDir::currentPath())});
    QVERIFY(!message(w).contains(QLatin1String("illegal")));
    QCOMPARE(f.tabTexts(), QStringList{QStringLiteral("a.txt")});
}

// Only a regular file of a bounded size is read as a script; anything else is refused at once.
void TestMainWindowEx::testerRefusesWhatIsNoScript_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    QTest::newRow("FIFO") << "fifo" << "not a regular file";
    QTest::newRow("device") << "/dev/zero" << "not a regular file";
    QTest::newRow("folder") << "." << "not a regular file";
    QTest::newRow("too large") << "large.vit" << "it is larger than 4194304 bytes";
    QTest::newRow("missing") << "missing.vit" << "No such file or directory";
    QTest::newRow("endless system file") << "/proc/self/pagemap" << "it gives more than 4194304 bytes";
}

void TestMainWindowEx::testerRefusesWhatIsNoScript()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    Fixture f;
    setViCommand(f);
    const QString a = f.write(QStringLiteral("a.txt"), QByteArray("abc\n"));
    MainWindow &w = f.make({a});
    QString path = name.startsWith(QLatin1Char('/')) ? name : f.path(name);
    if (name == QLatin1String("fifo")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (name == QLatin1String(".")) {
        path = f.path(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(path));
    } else if (name == QLatin1String("large.vit")) {
        QByteArray big("<abc\n>abc\n");
        big += QByteArray(ViTestRunner::MaxScriptBytes, ';');
        f.write(name, big);
    }
    w.doExCommand(QStringLiteral("test ") + path);
    QCOMPARE(w.outputView()->toPlainText(), QStringLiteral("can't open '%1': %2.\n").arg(path, why));
    // Nothing ran, and the keys work on the current tab again.
    QCOMPARE(f.tabTexts(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("Test")}));
    w.tabWidget()->setCurrentIndex(0);
    w.viEngine()->processKeys(QStringLiteral("x"), false);
    QCOMPARE(f.view(0)->allText(), QStringLiteral("bc\n"));
}

void TestMainWindowEx::testerCatchesWrongScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("tested");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("firstFailure");
    QTest::newRow("passes") << "<abc\n\"x\"\n>bc\n=1 0\n" << 2 << 0 << "";
    QTest::newRow("wrong line") << "<abc\n\"x\"\n>abc\n" << 1 << 1 << "'abc' expected, but 'bc'.";
    QTest::newRow("trailing blank expected") << "<abc\n>abc \n" << 1 << 1 << "'abc ' expected, but 'abc'.";
    QTest::newRow("extra document line") << "<a\n<b\n>a\n" << 2 << 1 << "'b\n' is NOT expected.";
    QTest::newRow("wrong cursor") << "<abc\n\"l\"\n=1 2\n" << 1 << 1
                                  << "cursor pos 1 2 expected, but 1 1 actually.";
    // Each expected line beyond the text is a failure of its own.
    QTest::newRow("lines past the end") << "<a\n>a\n>b\n>c\n" << 3 << 2
                                        << "'b' expected, but the text has no line 2.";
    QTest::newRow("key codes") << "<abc\n\"ihello\" 27 =1 4\n\"0x\" 0x1b\n>elloabc\n" << 2 << 0 << "";
    QTest::newRow("doubled quote") << "<abc\n\"r\"\"\"\n>\"bc\n" << 1 << 0 << "";
    QTest::newRow("command after a block at the end") << "<abc\n>abc\n\"x\"" << 1 << 0 << "";
}

void TestMainWindowEx::testerCatchesWrongScripts()
{
    QFETCH(QString, script);
    QFETCH(int, tested);
    QFETCH(int, failed);
    QFETCH(QString, firstFailure);
    Fixture f;
    setViCommand(f);
    MainWindow &w = f.make();
    const QString path = f.write(QStringLiteral("t.vit"), script.toUtf8());
    ViTestRunner runner(&w, w.viEngine(), path);
    QString out;
    runner.setOutput([&out](const QString &text) { out += text; });
    runner.run();
    QCOMPARE(runner.testedCount(), tested);
    QCOMPARE(runner.failedCount(), failed);
    QCOMPARE(out.count(QLatin1Char('F')) >= failed, true);
    if (failed > 0)
        QCOMPARE(runner.failures().front().message, firstFailure);
    QVERIFY(out.contains(QStringLiteral("%1 failed / %2 tested.\n").arg(failed).arg(tested)));
}

void TestMainWindowEx::testerReadsScriptsAsUtf8()
{
    Fixture f;
    setViCommand(f);
    MainWindow &w = f.make();
    // The Left arrow and a non-ASCII text line, in UTF-8.
    const QString script = QStringLiteral("<h\u00e9llo\n\"$\" \u2190 \u2190 =1 2\n>h\u00e9llo\n");
    const RunResult r = runScript(w, f.write(QStringLiteral("u.vit"), script.toUtf8()));
    QCOMPARE(r.output.left(2), QStringLiteral(".."));
    QCOMPARE(r.failed, 0);
    QCOMPARE(r.tested, 2);
}

void TestMainWindowEx::testerFeedsTheSelectionState()
{
    Fixture f;
    setViCommand(f);
    MainWindow &w = f.make();
    // v selects; the key code for x then deletes the selection, as typed keys do.
    const QString script = QStringLiteral("<abcdef\n\"vll\" 120\n>def\n=1 0\n");
    const RunResult r = runScript(w, f.write(QStringLiteral("v.vit"), script.toUtf8()));
    QCOMPARE(r.failed, 0);
    QCOMPARE(r.tested, 2);
}

void TestMainWindowEx::historyIsBoundedAndStored()
{
    Fixture f;
    setViCommand(f);
    {
        MainWindow &w = f.make();
        for (int i = 0; i < 70; ++i)
            w.addExHistory(QStringLiteral("c%1").arg(i));
        w.doExCommand(QStringLiteral("c10"));
        w.doExCommand(QStringLiteral("c69"));
        QCOMPARE(w.exCmdHist().size(), MainWindow::ExHistoryMax);
        QCOMPARE(w.exCmdHist().front(), QStringLiteral("c6"));
        QCOMPARE(w.exCmdHist().mid(62), (QStringList{QStringLiteral("c10"), QStringLiteral("c69")}));
        QCOMPARE(w.exCmdHist().count(QStringLiteral("c69")), 1);
        w.close();
    }
    f.destroy();
    QCOMPARE(f.store().value(QStringLiteral("exCmdHist")).toStringList().size(), MainWindow::ExHistoryMax);
    MainWindow &again = f.make();
    QCOMPARE(again.exCmdHist().back(), QStringLiteral("c69"));
}

void TestMainWindowEx::commandLineKeys()
{
    Fixture f;
    setViCommand(f);
    MainWindow &w = f.makeShown();
    w.addExHistory(QStringLiteral("s/a/b/"));
    w.addExHistory(QStringLiteral("set"));
    w.addExHistory(QStringLiteral("e foo"));
    QTest::keyClick(f.view(0), ':');
    CommandLine *line = w.cmdLineEdit();
    QVERIFY(line->isVisible());
    QTest::keyClick(line, 's');
    QTest::keyClick(line, Qt::Key_Up);
    QCOMPARE(line->text(), QStringLiteral(":set"));
    QTest::keyClick(line, Qt::Key_Up);
    QCOMPARE(line->text(), QStringLiteral(":s/a/b/"));
    QTest::keyClick(line, Qt::Key_Up);
    QCOMPARE(line->text(), QStringLiteral(":s"));
    QTest::keyClick(line, Qt::Key_Down);
    QCOMPARE(line->text(), QStringLiteral(":s/a/b/"));
    // Home and Left never pass the opening character; Backspace there closes the line like Esc.
    QTest::keyClick(line, Qt::Key_Home);
    QCOMPARE(line->cursorPosition(), 1);
    QTest::keyClick(line, Qt::Key_Left);
    QCOMPARE(line->cursorPosition(), 1);
    QTest::keyClick(line, Qt::Key_Backspace);
    QVERIFY(!line->isVisible());
    QCOMPARE(w.viMode(), int(ViEngine::Command));
    // The menu command opens the line too.
    w.form().action(QStringLiteral("action_ExCommand"))->trigger();
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral(":"));
    QTest::keyClick(line, Qt::Key_Escape);
    QVERIFY(!line->isVisible());
    // Where one key press matches both of its keys, the shortcut map finds them ambiguous; the line opens anyway.
    QAction *ex = w.form().action(QStringLiteral("action_ExCommand"));
    QVERIFY(ex->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+;"))));
    QShortcutEvent ambiguous(QKeySequence(QStringLiteral("Ctrl+:")), 0, true);
    QCoreApplication::sendEvent(ex, &ambiguous);
    QVERIFY(line->isVisible());
    QTest::keyClick(line, Qt::Key_Escape);
}

// Behind a look-ahead, (*ACCEPT) makes the library's JIT give an empty match right where the one before ended: :s,
// with g and without, inside :g and :v, ends at once with what perl gives, and / and ? stop on the empty hits.
void TestMainWindowEx::emptyMatchesTheLibraryShouldRefuse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("cursor");

    const QString accept = QStringLiteral("(?=a)(?:x|(*ACCEPT))y");
    const QString blank = QStringLiteral("(?=\\W)(?:x|(*ACCEPT))\\*");
    QTest::newRow(":%s g") << "a\n" << ":%s/" + accept + "/X/g\n" << "Xa\n" << 0;
    QTest::newRow(":s g on a blank") << " \n" << ":s/" + blank + "/X/g\n" << "X \n" << 0;
    QTest::newRow(":%s") << "aa\nba\n" << ":%s/" + accept + "/X/\n" << "Xaa\nbXa\n" << 5;
    QTest::newRow(":g") << "aa\nb\nba\n" << ":g/a/s/" + accept + "/X/g\n" << "XaXa\nb\nbXa\n" << 8;
    QTest::newRow(":v") << "aa\nb\nba\n" << ":v/b/s/" + accept + "/X/g\n" << "XaXa\nb\nba\n" << 2;
    QTest::newRow("/ and n") << "xa\nba\n" << "/" + accept + "\nn" << "xa\nba\n" << 4;
    QTest::newRow("?") << "xa\nba\n" << "j$?" + accept + "\n" << "xa\nba\n" << 1;
}

void TestMainWindowEx::emptyMatchesTheLibraryShouldRefuse()
{
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    QFETCH(int, cursor);
    HangWatchdog watchdog("ex lines on empty matches the library should refuse");
    Fixture f;
    setViCommand(f);
    MainWindow &w = f.makeShown({f.write(QStringLiteral("a.txt"), text.toUtf8())});
    EditView *v = f.view(0);
    QTRY_VERIFY(v->hasFocus());
    typeKeys(w, v, keys);
    QCOMPARE(v->allText(), result);
    QCOMPARE(v->cursorPosition(), cursor);
    if (result != text) {
        typeKeys(w, v, QStringLiteral("u"));
        QCOMPARE(v->allText(), text);
    }
}

// Like vim, :> and :< leave no selection behind: the cursor rests on the first non-blank of the last line shifted,
// and the next x or dd acts there alone. A shift over a visual selection ends visual mode the same way, with the
// cursor on the first non-blank of the first line shifted.
void TestMainWindowEx::shiftLeavesNoSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");

    const QString plain = QStringLiteral("a1\nb2\nc3\nd4\n");
    const QString shifted = QStringLiteral("a1\n\tb2\n\tc3\nd4\n");
    QTest::newRow(":> x") << plain << "j:2,3>\nx" << "a1\n\tb2\n\t3\nd4\n";
    QTest::newRow(":> dd") << plain << "j:2,3>\ndd" << "a1\n\tb2\nd4\n";
    QTest::newRow(":< x") << shifted << "j:2,3<\nx" << "a1\nb2\n3\nd4\n";
    QTest::newRow(":> without a range, x") << plain << "j:>\nx" << "a1\n\t2\nc3\nd4\n";
    QTest::newRow(":g/[bc]/> x") << plain << ":g/[bc]/>\nx" << "a1\n\tb2\n\t3\nd4\n";
    QTest::newRow("V> x") << plain << "jVj>x" << "a1\n\t2\n\tc3\nd4\n";
    QTest::newRow("V> from below, dd") << plain << "jjVk>dd" << "a1\n\tc3\nd4\n";
    QTest::newRow("V< x") << shifted << "jVj<x" << "a1\n2\nc3\nd4\n";
    QTest::newRow("v> x") << plain << "jlvj>x" << "a1\n\t2\n\tc3\nd4\n";
    QTest::newRow("V Tab x") << plain << "jVj\tx" << "a1\n\t2\n\tc3\nd4\n";
    QTest::newRow("V Shift+Tab x") << shifted << QStringLiteral("jVj\u21e4x") << "a1\n2\nc3\nd4\n";
}

void TestMainWindowEx::shiftLeavesNoSelection()
{
    keysLeaveNoSelection();
}

// A command that works on a visual selection ends visual mode, whether or not it found anything to do; so does an
// ex line, run or cancelled. The next x or dd acts on one place.
void TestMainWindowEx::visualCommandsLeaveNoSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");

    const QString plain = QStringLiteral("a1\nb2\nc3\nd4\n");
    QTest::newRow("VY x") << plain << "jVjYx" << "a1\n2\nc3\nd4\n";
    QTest::newRow("VY dd") << plain << "jVjYdd" << "a1\nc3\nd4\n";
    QTest::newRow("v~ x") << plain << "jlvj~x" << "a1\nb\nC3\nd4\n";
    QTest::newRow("V~ over no letter, x") << "a1\n12\n34\nd4\n" << "jVj~x" << "a1\n2\n34\nd4\n";
    QTest::newRow("V#! over no true or false, x") << plain << "jVj#!x" << "a1\nb2\n3\nd4\n";
    QTest::newRow("Vp from an empty register, x") << plain << "jVj\"qpx" << "a1\nb2\n3\nd4\n";
    QTest::newRow("Vu with nothing to undo, x") << plain << "jVjux" << "a1\nb2\n3\nd4\n";
    QTest::newRow("V:s x") << plain << "jVj:s/c/X/\nx" << "a1\nb2\n3\nd4\n";
    QTest::newRow("V: Esc x") << plain << "jVj:\x1bx" << "a1\nb2\n3\nd4\n";
}

void TestMainWindowEx::visualCommandsLeaveNoSelection()
{
    keysLeaveNoSelection();
}

void TestMainWindowEx::colonColonOverASelection()
{
    Fixture f;
    setViCommand(f);
    const QString path = f.write(QStringLiteral("r.txt"), lines(9).toUtf8());
    MainWindow &w = f.makeShown({path});
    EditView *v = f.view(0);
    v->setCursorPosition(int(v->lineStartPosition(2)), false);
    v->setCursorPosition(int(v->lineStartPosition(6)) + 2, true);
    QTest::keyClick(v, ':');
    CommandLine *line = w.cmdLineEdit();
    QTest::keyClick(line, ':');
    QCOMPARE(line->text(), QStringLiteral(":3,7"));
    QTest::keyClicks(line, QStringLiteral("d"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(v->allText(), QStringLiteral("line 1\nline 2\nline 8\nline 9\n"));
    QCOMPARE(w.exCmdHist().back(), QStringLiteral("3,7d"));
}

void TestMainWindowEx::shellAndTestReportToTheOutputPane()
{
    Fixture f;
    setViCommand(f);
    MainWindow &w = f.makeShown();
    w.doExCommand(QStringLiteral("!echo hi there | tr h H"));
    QTRY_VERIFY_WITH_TIMEOUT(w.outputView()->toPlainText().contains(QLatin1String("Hi tHere")), 20000);
    const QString script = f.write(QStringLiteral("ok.vit"), QByteArray("<abc\n\"x\"\n>bc\n"));
    w.doExCommand(QStringLiteral("test ") + script);
    QVERIFY(w.outputView()->toPlainText().contains(QLatin1String(".\n0 failed / 1 tested.")));
    // Without a name the script shipped with the program runs, and passes.
    w.doExCommand(QStringLiteral("test"));
    const QString out = w.outputView()->toPlainText();
    const QRegularExpression passed(QStringLiteral("\\n0 failed / [1-9][0-9]* tested\\.\\n"));
    QVERIFY2(out.contains(passed), qPrintable(out));
    QVERIFY(!out.contains(QLatin1String("need fileName")));
    QVERIFY(!out.contains(QLatin1String("can't open")));
}

QTEST_MAIN(TestMainWindowEx)
#include "test_MainWindowEx.moc"
