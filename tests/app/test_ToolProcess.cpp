/*
 * Runs real programs and shell lines through ToolProcess and checks what its output, message and
 * finished signals report. Capture records every signal of one ToolProcess in arrival order, and
 * its waitEnd counts finishes across all runs on that ToolProcess. Output must reach the caller as
 * decoded text, with one output per command flagged as first. Refusals, failed starts and bad
 * exits are explained in messages. When a command is still running and a ScriptedPrompter exists,
 * start asks whether to stop it. alive reads the /proc file system to tell whether a process id
 * still runs.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cerrno>

#include "ProcessArguments.h"
#include "ScriptedPrompter.h"
#include "ToolProcess.h"

namespace {
// True while a process of that id exists and has not ended (a zombie has).
bool alive(qint64 pid)
{
    // Reads /proc/<pid>/stat. A file that cannot be opened means there is no such process, so it
    // counts as not alive.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter comes one space after the closing parenthesis of the command name, and the
    // last ')' is used because the name may itself contain one. For "123 (sleep) S ..." close is
    // 10 and the letter at 12 is S, so the process is alive; Z is an ended child not yet reaped.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

// What one command wrote, in the order it came, and how it ended.
struct Capture
{
    // All output from both channels, in the order it arrived.
    QString text;
    // The text of each output signal kept separately, so a test can see how the writes were split.
    QStringList pieces;
    // Number of output signals flagged first; tests that run one command expect exactly 1.
    int firsts = 0;
    QStringList messages;
    // One entry per finished signal, true on success. Its size counts ended commands over every
    // run on the same ToolProcess.
    QList<bool> ends;

    // Connects without a context object, so every emission from p lands in this Capture.
    void attach(ToolProcess &p)
    {
        QObject::connect(&p, &ToolProcess::output, [this](const QString &t, bool first) {
            text += t;
            pieces << t;
            firsts += first ? 1 : 0;
        });
        QObject::connect(&p, &ToolProcess::message, [this](const QString &m) { messages << m; });
        QObject::connect(&p, &ToolProcess::finished, [this](bool ok) { ends << ok; });
    }
    bool waitEnd(int count = 1)
    {
        // Spins the event loop until count finishes have been seen in total, not count more, for
        // at most 20 seconds. It returns false on timeout, so QVERIFY fails instead of hanging.
        return QTest::qWaitFor([&] { return ends.size() >= count; }, 20000);
    }
};
} // namespace

class TestToolProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A character whose bytes come in two writes arrives whole.
    void characterSplitBetweenWrites()
    {
        ToolProcess p;
        Capture c;
        c.attach(p);
        // Writes the leading bytes of one multibyte character, pauses, then writes its last byte
        // and a newline. A lone leading byte then goes to stderr, and the command ends with that
        // character incomplete.
        QVERIFY(p.startShell(QStringLiteral("printf '\\343\\201'; sleep 0.3; printf '\\202\\n'; printf '\\343' >&2")));
        QVERIFY(c.waitEnd());
        QCOMPARE(c.ends.first(), true);
        // Because of the pause the halves come in separate reads, so the decoder must keep a
        // partial character between reads.
        QVERIFY2(c.text.startsWith(QStringLiteral("あ\n")), qPrintable(c.text));
        // A character cut off by the end is shown as one, not dropped.
        QCOMPARE(c.text.count(QChar::ReplacementCharacter), 1);
        // Two channels and several writes still yield a single output flagged as first.
        QCOMPARE(c.firsts, 1);
    }

    void bothChannelsKeepTheirOrder()
    {
        ToolProcess p;
        Capture c;
        c.attach(p);
        // Interleaves stdout and stderr with pauses. Only the order within each channel is
        // checked, since the two may merge in either order.
        QVERIFY(p.startShell(QStringLiteral("for i in 1 2 3; do echo out$i; echo err$i >&2; sleep 0.05; done")));
        QVERIFY(c.waitEnd());
        QStringList out;
        QStringList err;
        for (const QString &line : c.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            (line.startsWith(QLatin1String("out")) ? out : err) << line;
        QCOMPARE(out, (QStringList {QStringLiteral("out1"), QStringLiteral("out2"), QStringLiteral("out3")}));
        QCOMPARE(err, (QStringList {QStringLiteral("err1"), QStringLiteral("err2"), QStringLiteral("err3")}));
        QCOMPARE(c.firsts, 1);
    }

    // stdin is closed: a command that reads it ends instead of holding the one process.
    void commandReadingStdinEnds()
    {
        ToolProcess p;
        Capture c;
        c.attach(p);
        // cat would wait forever on an open input; it finishes here only because stdin is closed.
        QVERIFY(p.start(QStringLiteral("cat")));
        QVERIFY(c.waitEnd());
        // read meets end of input at once, so x stays empty and the echo prints got[].
        QVERIFY(p.startShell(QStringLiteral("read x; echo \"got[$x]\"")));
        // Two finishes in total on the same ToolProcess: the cat run and this one.
        QVERIFY(c.waitEnd(2));
        QCOMPARE(c.text, QStringLiteral("got[]\n"));
        QVERIFY(!p.isRunning());
    }

    void missingProgramIsReported()
    {
        ToolProcess p;
        Capture c;
        c.attach(p);
        // A program that cannot be found fails through finished(false) and one message that quotes
        // the whole command line.
        QVERIFY(p.start(QStringLiteral("no-such-program-tln-19 --x")));
        QVERIFY(c.waitEnd());
        QCOMPARE(c.ends.first(), false);
        QCOMPARE(c.messages.size(), 1);
        QVERIFY(c.messages.first().startsWith(QStringLiteral("Cannot start \"no-such-program-tln-19 --x\"")));
        // The slot is free again.
        QVERIFY(p.start(QStringLiteral("true")));
        QVERIFY(c.waitEnd(2));
        QCOMPARE(c.ends.last(), true);
    }

    void secondCommandWhileBusyIsRefused()
    {
        ToolProcess p;
        Capture c;
        c.attach(p);
        // No ScriptedPrompter exists in this test, and the second start is refused with a message
        // instead of a question.
        QVERIFY(p.start(QStringLiteral("sleep 30")));
        QVERIFY(p.isRunning());
        QVERIFY(!p.start(QStringLiteral("echo late")));
        QCOMPARE(c.messages, QStringList {QStringLiteral("\"sleep 30\" is still running; \"echo late\" was not started.")});
        // kill ends the sleep. Its finish reports false because the command did not end by itself.
        p.kill();
        QVERIFY(c.waitEnd());
        QCOMPARE(c.ends.first(), false);
        QVERIFY(!c.text.contains(QStringLiteral("late")));
    }

    // A second command while one runs asks whether to stop it. No keeps it; Yes stops it, with everything it
    // started, and runs the new one.
    void stillRunningAsksToStopIt()
    {
        QTemporaryDir dir;
        ToolProcess p;
        Capture c;
        c.attach(p);
        ScriptedPrompter prompter;
        // A shell whose pipeline and background job never end on their own.
        QVERIFY(p.startShell(QStringLiteral("sleep 300 & echo $! > job; yes | sleep 301"), dir.path()));
        const QString jobFile = dir.filePath(QStringLiteral("job"));
        // Waits until the pid has been written, so the read below sees the whole number.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(jobFile).size() > 0, 20000);
        QFile f(jobFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 job = f.readAll().trimmed().toLongLong();
        QVERIFY(alive(job));

        // The scripted No answers the next question: start returns false and the shell keeps
        // running.
        prompter.answer(Prompter::No);
        QVERIFY(!p.start(QStringLiteral("echo late")));
        QCOMPARE(prompter.texts(),
                 QStringList {QStringLiteral("\"sleep 300 & echo $! > job; yes | sleep 301\" is still running.\n"
                                             "Stop it and run \"echo late\" ?")});
        QCOMPARE(prompter.messages().first().buttons, int(Prompter::Yes | Prompter::No));
        QVERIFY(p.isRunning());
        // Declining still posts one message saying the new command was not started.
        QCOMPARE(c.messages.size(), 1);
        QVERIFY(c.messages.first().endsWith(QStringLiteral("\"echo late\" was not started.")));

        // With Yes, one start call stops the whole job tree, starts echo next and returns true.
        prompter.answer(Prompter::Yes);
        QVERIFY(p.start(QStringLiteral("echo next")));
        // The stopped command has ended, as a stop and no crash.
        QCOMPARE(c.ends.size(), 1);
        QCOMPARE(c.ends.first(), false);
        QCOMPARE(c.messages.last(), QStringLiteral("\"sleep 300 & echo $! > job; yes | sleep 301\" was stopped."));
        // The background sleep started by the stopped shell must die as well; polling leaves time
        // for the signal to take effect.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(job), 20000);
        QVERIFY(c.waitEnd(2));
        QCOMPARE(c.ends.last(), true);
        QVERIFY(c.text.endsWith(QStringLiteral("next\n")));
        // Both scripted answers were used: one question each time a start met a running command.
        QCOMPARE(prompter.unusedAnswers(), 0);
    }

    void failureExitIsReported()
    {
        ToolProcess p;
        Capture c;
        c.attach(p);
        // Output written before a nonzero exit is kept. The exit code goes into the message, and
        // finished reports false.
        QVERIFY(p.startShell(QStringLiteral("echo partial; exit 3")));
        QVERIFY(c.waitEnd());
        QCOMPARE(c.ends.first(), false);
        QCOMPARE(c.messages, QStringList {QStringLiteral("\"echo partial; exit 3\" ended with exit code 3.")});
        QCOMPARE(c.text, QStringLiteral("partial\n"));
    }

    void emptyCommandLine()
    {
        ToolProcess p;
        Capture c;
        c.attach(p);
        // A line of blanks is refused before any process starts, with exactly one message.
        QVERIFY(!p.start(QStringLiteral("   ")));
        QCOMPARE(c.messages.size(), 1);
        QVERIFY(!p.isRunning());
    }

    // No shell reads the line: its characters reach the program as they are.
    void noShellWithoutAsking()
    {
        QTemporaryDir dir;
        ToolProcess p;
        Capture c;
        c.attach(p);
        // Without a shell, echo receives $HOME, the backticks and the redirection signs as plain
        // arguments, so no file x is created.
        QVERIFY(p.start(QStringLiteral("echo $HOME; `id` >x | y"), dir.path()));
        QVERIFY(c.waitEnd());
        QCOMPARE(c.text, QStringLiteral("$HOME; `id` >x | y\n"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x"))));
        // Cleared so the next comparison sees only the second command's output.
        c.text.clear();
        // startShell does interpret pipes and redirection, and writes out.txt in the given
        // directory.
        QVERIFY(p.startShell(QStringLiteral("echo a | tr a b > out.txt; cat out.txt"), dir.path()));
        QVERIFY(c.waitEnd(2));
        QCOMPARE(c.text, QStringLiteral("b\n"));
    }

    void quotedPathsStayOneArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("/tmp/a.txt");
        QTest::newRow("blanks") << QStringLiteral("/tmp/my file  two.txt");
        QTest::newRow("quote inside") << QStringLiteral("/tmp/say \"hi\".txt");
        QTest::newRow("quotes at both ends") << QStringLiteral("\"a b\"");
        QTest::newRow("two quotes") << QStringLiteral("a\"\"b");
        QTest::newRow("three quotes") << QStringLiteral("a\"\"\"b c");
        QTest::newRow("tab and newline") << QStringLiteral("a\tb\nc");
        QTest::newRow("Japanese") << QStringLiteral("/tmp/日本 語.txt");
        QTest::newRow("shell characters") << QStringLiteral("$(id) `x` ; | & > <");
    }

    void quotedPathsStayOneArgument()
    {
        QFETCH(QString, path);
        // The path is quoted twice on one line, so split must also keep the two quoted words
        // apart.
        const QString line = QStringLiteral("printf %s ") + ProcessArguments::quote(path) + QStringLiteral(" ")
            + ProcessArguments::quote(path);
        const QStringList args = ProcessArguments::split(line);
        // split must exactly undo quote before the same line is run for real.
        QCOMPARE(args, (QStringList {QStringLiteral("printf"), QStringLiteral("%s"), path, path}));
        ToolProcess p;
        Capture c;
        c.attach(p);
        QVERIFY(p.start(line));
        QVERIFY(c.waitEnd());
        // printf %s with two arguments prints each in turn with no separator, so the output is the
        // path twice.
        QCOMPARE(c.text, path + path);
    }

    // The process goes with its owner.
    void killedWithItsOwner()
    {
        qint64 pid = 0;
        {
            ToolProcess p;
            QVERIFY(p.start(QStringLiteral("sleep 30")));
            // The id is polled because it may not be known until the start has gone through.
            QTRY_VERIFY_WITH_TIMEOUT(p.processId() > 0, 20000);
            pid = p.processId();
        }
        // Signal 0 only probes for the pid. ESRCH after the ToolProcess is destroyed means the
        // process was killed and reaped, since a zombie would still be found.
        QCOMPARE(::kill(pid_t(pid), 0), -1);
        QCOMPARE(errno, ESRCH);
    }
};

QTEST_GUILESS_MAIN(TestToolProcess)
#include "test_ToolProcess.moc"
