#include "AppTestUtil.h"
#include "ScriptedPrompter.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBlock>
#include <QtTest>

#include "DialogRunner.h"
#include "ExtCommandDlg.h"
#include "GlobalSettings.h"
#include "Buffer.h"
#include "OutputLine.h"
#include "OutputTail.h"
#include "OutputView.h"
#include "TextCursor.h"
#include "ToolProcess.h"

using AppTest::act;
using AppTest::Fixture;

namespace {
QString statusText(MainWindow &w)
{
    return w.statusBar()->currentMessage();
}

// Fills the external-command dialog in as a user would and closes it.
void runExtCommand(MainWindow &w, const std::function<void(ExtCommandDlg &)> &fill, bool accept = true)
{
    DialogRunner::set([&](QDialog &d) {
        auto *dlg = qobject_cast<ExtCommandDlg *>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        fill(*dlg);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    act(w, "action_ExternalCommand")->trigger();
    DialogRunner::set(nullptr);
}

void setCommand(ExtCommandDlg &dlg, const QString &text)
{
    dlg.findChild<QComboBox *>(QStringLiteral("cmdText"))->setEditText(text);
}

// One text's tag fields: name, file and address, as the tag lookup reads them.
QStringList tagFields(const QString &line)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() < 3)
        return {};
    // The address ends at the ;" that starts the extension fields.
    QString address = f.mid(2).join(QLatin1Char('\t'));
    const qsizetype ext = address.indexOf(QLatin1String(";\"\t"));
    if (ext >= 0)
        address.truncate(ext + 2);
    return {f[0], f[1], address};
}
} // namespace

// The output pane, the "Output" view and the tool process in the main window, with real processes.
class TestMainWindowOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTest::setUpProcess(m_settings.path()); }
    void cleanup() { DialogRunner::set(nullptr); }

    void outputGoesToTheDock()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        w.outputDock()->hide();
        w.doOutput(QStringLiteral("one\n"));
        w.doOutput(QStringLiteral("two\r\nthree\r"));
        QVERIFY(w.outputDock()->isVisible());
        QCOMPARE(w.outputView()->toPlainText(), QStringLiteral("one\ntwo\nthree\n"));
        QVERIFY(act(w, "action_Output")->isChecked());
        QCOMPARE(f.tabTexts(), QStringList {QStringLiteral("Untitled-1")});
    }

    void outputGoesToTheOutputViewWhenAsked()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        w.globalSettings()->setFlag(GlobalSettings::Flag::grepView, true);
        w.doOutput(QStringLiteral("one\n"));
        w.doOutput(QStringLiteral("two\n"));
        QCOMPARE(f.tabTexts(), (QStringList {QStringLiteral("Untitled-1"), QStringLiteral("Output")}));
        EditView *out = f.view(1);
        QCOMPARE(out->allText(), QStringLiteral("one\ntwo\n"));
        QVERIFY(!out->isModified());
        QVERIFY(out->m_outputView);
        QCOMPARE(w.outputView()->toPlainText(), QString());
        // Esc in it brings back the view that was current when it was made.
        QCOMPARE(w.tabWidget()->currentIndex(), 1);
        out->setFocus();
        QTest::keyClick(out, Qt::Key_Escape);
        QCOMPARE(w.tabWidget()->currentIndex(), 0);
        // Closed, it is made again on the next output.
        w.tabCloseRequested(1);
        w.doOutput(QStringLiteral("three\n"));
        QCOMPARE(f.view(1)->allText(), QStringLiteral("three\n"));
    }

    // The pane shows the whole output of the newest command, however many pieces it came in.
    void commandOutputReplacesTheLastCommandsOnly()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        ToolProcess *process = w.findChild<ToolProcess *>();
        w.doOutput(QStringLiteral("before\n"));
        w.startShellProcess(QStringLiteral("printf one; sleep 0.3; printf 'two\\r\\n'"));
        QTRY_VERIFY_WITH_TIMEOUT(!process->isRunning(), 20000);
        QCOMPARE(w.outputView()->toPlainText(), QStringLiteral("onetwo\n"));
        w.startProcess(QStringLiteral("echo three"));
        QTRY_VERIFY_WITH_TIMEOUT(!process->isRunning(), 20000);
        QCOMPARE(w.outputView()->toPlainText(), QStringLiteral("three\n"));

        w.globalSettings()->setFlag(GlobalSettings::Flag::grepView, true);
        w.startShellProcess(QStringLiteral("printf a; sleep 0.3; printf b"));
        QTRY_VERIFY_WITH_TIMEOUT(!process->isRunning(), 20000);
        QCOMPARE(f.view(1)->allText(), QStringLiteral("ab"));
        w.startShellProcess(QStringLiteral("printf c"));
        QTRY_COMPARE_WITH_TIMEOUT(f.view(1)->allText(), QStringLiteral("abc"), 20000);
    }

    // A command that never ends: the pane keeps the newest part of its output under a line that says how much
    // went, and the next command asks whether to stop it (No keeps it, Yes stops it and runs the new one).
    void endlessCommandStaysBoundedAndCanBeStopped()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        ScriptedPrompter prompter;
        ToolProcess *process = w.findChild<ToolProcess *>();
        runExtCommand(w, [](ExtCommandDlg &d) { setCommand(d, QStringLiteral("yes")); });
        OutputView *pane = w.outputView();
        QTextDocument *doc = pane->document();
        constexpr int maxLines = OutputTail::DefaultMaxLines;
        // Several times what the pane keeps has gone through it; the first line tells how much.
        const QRegularExpression noticeForm(
            QStringLiteral("^\\* (\\d+) lines?, \\d+ characters? of earlier output dropped\\.$"));
        QTRY_VERIFY_WITH_TIMEOUT(noticeForm.match(doc->firstBlock().text()).captured(1).toLongLong() > 3 * maxLines,
                                 120000);
        QVERIFY(process->isRunning());
        QVERIFY2(doc->blockCount() <= maxLines + maxLines / 8 + 2, qPrintable(QString::number(doc->blockCount())));
        QCOMPARE(doc->firstBlock().next().text(), QStringLiteral("y"));

        prompter.answer(Prompter::No);
        runExtCommand(w, [](ExtCommandDlg &d) { setCommand(d, QStringLiteral("echo after")); });
        QCOMPARE(prompter.takeTexts(), QStringList {QStringLiteral("\"yes\" is still running.\nStop it and run \"echo after\" ?")});
        QVERIFY(process->isRunning());
        QCOMPARE(statusText(w), QStringLiteral("\"yes\" is still running; \"echo after\" was not started."));

        prompter.answer(Prompter::Yes);
        runExtCommand(w, [](ExtCommandDlg &d) { setCommand(d, QStringLiteral("echo after")); });
        QCOMPARE(prompter.takeTexts().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pane->toPlainText(), QStringLiteral("after\n"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!process->isRunning(), 20000);
    }

    // The same in the "Output" view, where long lines meet the limit of characters; the shell command of the ex
    // line runs there too.
    void endlessOutputInTheOutputViewStaysBounded()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        w.globalSettings()->setFlag(GlobalSettings::Flag::grepView, true);
        ToolProcess *process = w.findChild<ToolProcess *>();
        const QString line(999, QLatin1Char('x'));
        w.startShellProcess(QStringLiteral("yes ") + line);
        QTRY_COMPARE_WITH_TIMEOUT(f.tabTexts().size(), 2, 20000);
        EditView *out = f.view(1);
        constexpr qsizetype maxUnits = OutputTail::DefaultMaxUnits;
        QTRY_VERIFY_WITH_TIMEOUT(getLineText(*out->buffer(), 0).startsWith(QStringLiteral("* ")), 120000);
        const QString first = getLineText(*out->buffer(), 0);
        const qint64 dropped = first.section(QLatin1Char(' '), 3, 3).toLongLong();
        QVERIFY2(dropped > 0, qPrintable(first));
        // More than twice the limit, then a look at what stays.
        QTRY_VERIFY_WITH_TIMEOUT(getLineText(*out->buffer(), 0).section(QLatin1Char(' '), 3, 3).toLongLong()
                                     > 2 * maxUnits,
                                 120000);
        QVERIFY(process->isRunning());
        QVERIFY2(out->textLength() <= maxUnits + maxUnits / 8 + first.size() + 1000,
                 qPrintable(QString::number(out->textLength())));
        // Whole lines under the notice.
        QCOMPARE(getLineText(*out->buffer(), 1), line + QLatin1Char('\n'));
        QVERIFY(!out->isModified());
    }

    void failuresReachTheStatusBar()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        w.startProcess(QStringLiteral("no-such-program-tln-19"));
        QTRY_VERIFY_WITH_TIMEOUT(statusText(w).startsWith(QStringLiteral("Cannot start \"no-such-program-tln-19\"")),
                                 20000);
        w.startProcess(QStringLiteral("sleep 30"));
        w.startProcess(QStringLiteral("echo second"));
        QCOMPARE(statusText(w), QStringLiteral("\"sleep 30\" is still running; \"echo second\" was not started."));
    }

    // ctags runs in the highest folder above that holds a tags file, and says "updated" only when it worked.
    void ctagsRunsAtTheTopTagsFolder()
    {
        QTemporaryDir dir;
        const QString top = dir.filePath(QStringLiteral("g"));
        const QString parent = top + QStringLiteral("/p");
        const QString here = parent + QStringLiteral("/c");
        QVERIFY(QDir().mkpath(here));
        Fixture f;
        auto put = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // ctags rewrites only what looks like a tags file.
        const QByteArray old = "!_TAG_FILE_FORMAT\t2\t/extended format/\nold\tx.c\t1;\"\tv\n";
        put(top + QStringLiteral("/tags"), old);
        put(parent + QStringLiteral("/tags"), old);
        put(here + QStringLiteral("/a.c"), "#define MAX_ITEMS 10\nint myFunction(int x)\n{\n    return x;\n}\n");
        const QString cwd = QDir::tempPath();
        QVERIFY(QDir::setCurrent(here));
        MainWindow &w = f.makeShown();
        act(w, "action_ExecCtagsR")->trigger();
        QVERIFY(QDir::setCurrent(cwd));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(w), QStringLiteral("'%1/tags' updated.").arg(top), 20000);
        QCOMPARE(Fixture::read(parent + QStringLiteral("/tags")), old);

        // What ctags wrote has the fields of a hand-written tags file, and reads back through a "tag: " line.
        QFile fixture(qEnvironmentVariable("TLN_TEST_DATA") + QStringLiteral("/tags"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QStringList expected;
        for (const QByteArray &line : fixture.readAll().split('\n')) {
            if (!line.isEmpty()) {
                QStringList fields = tagFields(QString::fromUtf8(line));
                fields[1] = QStringLiteral("p/c/a.c");
                expected << fields.join(QLatin1Char('|'));
            }
        }
        QStringList written;
        for (const QByteArray &line : Fixture::read(top + QStringLiteral("/tags")).split('\n')) {
            if (!line.isEmpty() && !line.startsWith("!_"))
                written << tagFields(QString::fromUtf8(line)).join(QLatin1Char('|'));
        }
        QCOMPARE(written, expected);
        const QStringList first = written.first().split(QLatin1Char('|'));
        const OutputLine tag = OutputLine::parse([&](int) { return OutputLine::tagLine(first[0], first[1], first[2]); },
                                                 0, true);
        QCOMPARE(tag.kind, OutputLine::Kind::Tag);
        QCOMPARE(tag.address, first[2]);

        // A failing ctags is no update: a tags file that ctags does not take for one is left alone.
        put(top + QStringLiteral("/tags"), "not a tags file\n");
        QVERIFY(QDir::setCurrent(here));
        act(w, "action_ExecCtagsR")->trigger();
        QVERIFY(QDir::setCurrent(cwd));
        QTRY_VERIFY_WITH_TIMEOUT(statusText(w).startsWith(QStringLiteral("\"ctags -R\" ended with exit code")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<ToolProcess *>()->isRunning(), 20000);
        QVERIFY(!statusText(w).contains(QStringLiteral("updated")));
        QCOMPARE(Fixture::read(top + QStringLiteral("/tags")), QByteArray("not a tags file\n"));
    }

    void ctagsThatCannotRunIsNoUpdate()
    {
        QTemporaryDir dir;
        Fixture f;
        MainWindow &w = f.makeShown();
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        act(w, "action_ExecCtagsR")->trigger();
        qputenv("PATH", path);
        QTRY_VERIFY_WITH_TIMEOUT(statusText(w).startsWith(QStringLiteral("Cannot start \"ctags -R\"")), 20000);
        QTest::qWait(50);
        QVERIFY(!statusText(w).contains(QStringLiteral("updated")));
        // Nor is the next command that works, whenever the failure to start was told.
        w.startProcess(QStringLiteral("true"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<ToolProcess *>()->isRunning(), 20000);
        QVERIFY2(!statusText(w).contains(QStringLiteral("updated")), qPrintable(statusText(w)));
    }

    void externalCommandHistory()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        for (int i = 0; i < 33; ++i) {
            runExtCommand(w, [i](ExtCommandDlg &d) { setCommand(d, QStringLiteral("true %1").arg(i)); });
            QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<ToolProcess *>()->isRunning(), 20000);
        }
        QStringList stored = f.store().value(QStringLiteral("extCommands")).toStringList();
        QCOMPARE(stored.size(), 32);
        QCOMPARE(stored.first(), QStringLiteral("true 32"));
        QCOMPARE(stored.last(), QStringLiteral("true 1"));
        // The dialog offers them newest first; one used again moves to the front.
        QStringList offered;
        runExtCommand(w, [&offered](ExtCommandDlg &d) {
            auto *box = d.findChild<QComboBox *>(QStringLiteral("cmdText"));
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
            QCOMPARE(box->currentText(), QStringLiteral("true 32"));
            QCOMPARE(box->lineEdit()->selectedText(), QStringLiteral("true 32"));
            setCommand(d, QStringLiteral("true 5"));
        });
        QCOMPARE(offered, stored);
        stored = f.store().value(QStringLiteral("extCommands")).toStringList();
        QCOMPARE(stored.size(), 32);
        QCOMPARE(stored.first(), QStringLiteral("true 5"));
        QCOMPARE(stored.count(QStringLiteral("true 5")), 1);
        // Cancelled: nothing stored, nothing run.
        runExtCommand(w, [](ExtCommandDlg &d) { setCommand(d, QStringLiteral("echo never")); }, false);
        QCOMPARE(f.store().value(QStringLiteral("extCommands")).toStringList(), stored);
    }

    // PasteFullPath quotes the path, so that a name with blanks and quotes is one argument.
    void pasteFullPathKeepsOneArgument()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("my \"odd\" file.txt"), "x\n");
        MainWindow &w = f.makeShown({path});
        runExtCommand(w, [](ExtCommandDlg &d) {
            setCommand(d, QStringLiteral("printf %s "));
            d.findChild<QLineEdit *>()->end(false);
            d.pasteFullPath();
        });
        QTRY_COMPARE_WITH_TIMEOUT(w.outputView()->toPlainText(), path, 20000);
    }

    void outputLinesLeadWhereTheyName()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a b.txt"), "1\n2\n3\n4\n5\n");
        MainWindow &w = f.makeShown();
        EditView *untitled = f.view(0);
        untitled->insertTextAt(0, QStringLiteral("a\nb\nc\nd\n"));
        OutputView *out = w.outputView();
        out->setPlainText(QStringLiteral("3 lines\n") + OutputLine::heading(path) + OutputLine::hitPrefix(4)
                          + QStringLiteral("4\n"));
        auto pressOn = [out](int block, Qt::Key key) {
            QTextCursor c(out->document()->findBlockByNumber(block));
            out->setTextCursor(c);
            out->setFocus();
            QTest::keyClick(out, key);
        };
        // A number alone: a line of the current view.
        pressOn(0, Qt::Key_Return);
        QCOMPARE(untitled->cursorLine(), 2);
        QCOMPARE(out->toPlainText().count(QLatin1Char('\n')), 4); // Return inserts nothing
        // A hit under its heading: the file at that line.
        pressOn(3, Qt::Key_Enter);
        QCOMPARE(w.currentEditView()->fullPath(), path);
        QCOMPARE(w.currentEditView()->cursorLine(), 3);
        // Esc gives the focus back to the current view.
        pressOn(0, Qt::Key_Escape);
        QTRY_VERIFY(w.currentEditView()->hasFocus());
        // A double click follows the line it lands on.
        w.tabWidget()->setCurrentIndex(0);
        QSignalSpy jumps(out, &OutputView::tagJump);
        const QRect r = out->cursorRect(QTextCursor(out->document()->findBlockByNumber(2)));
        QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(out->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.first().at(0).toString(), path);
        QCOMPARE(jumps.first().at(1).toInt(), -1);
    }

    void focusOutputAndTheOutputAction()
    {
        Fixture f;
        MainWindow &w = f.makeShown();
        act(w, "action_Output")->setChecked(false);
        act(w, "action_Output")->trigger(); // checks it again: shown
        QVERIFY(w.outputDock()->isVisible());
        act(w, "action_Output")->trigger();
        QVERIFY(!w.outputDock()->isVisible());
        QVERIFY(!act(w, "action_Output")->isChecked());
        act(w, "action_FocusOutput")->trigger();
        QVERIFY(w.outputDock()->isVisible());
        QTRY_VERIFY(w.outputView()->hasFocus());
        QVERIFY(act(w, "action_Output")->isChecked());

        w.globalSettings()->setFlag(GlobalSettings::Flag::grepView, true);
        act(w, "action_FocusOutput")->trigger();
        QCOMPARE(w.tabWidget()->tabText(w.tabWidget()->currentIndex()), QStringLiteral("Output"));
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestMainWindowOutput)
#include "test_MainWindowOutput.moc"
