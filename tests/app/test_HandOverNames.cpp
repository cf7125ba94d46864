// File names through a hand-over and the command line: real second starts of the program, given their arguments as
// bytes, hand them to this process's window through the real local socket. Every character a file name may hold
// comes through; a name that is not UTF-8 text is said to be unopenable and never offered as a new document.
#include <QLocalSocket>
#include <QtTest>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AppTestUtil.h"
#include "GrepEngine.h"
#include "OutputLine.h"
#include "ScriptedPrompter.h"
#include "SingleApplication.h"
#include "StartArgs.h"

using AppTest::Fixture;

extern char **environ;

namespace {
const int timeout = 30000;
QByteArray g_socketDir;

// Files named by their bytes, which need not be UTF-8; removed with the object, since a temporary folder cannot
// remove a name that it cannot hold.
struct RawFiles
{
    QList<QByteArray> paths;
    ~RawFiles()
    {
        for (const QByteArray &p : std::as_const(paths))
            ::unlink(p.constData());
    }
    bool write(const QByteArray &path, const QByteArray &bytes)
    {
        paths << path;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
        return ::close(fd) == 0 && ok;
    }
};

// The real program, started in workDir with args as they are, as a second start to this process's server. Its
// exit code, or -1 when it did not end normally.
int secondStart(const QList<QByteArray> &args, const QByteArray &workDir)
{
    // Everything the child needs is made before the fork.
    QList<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("TMPDIR=") && !entry.startsWith("QT_QPA_PLATFORM=") && !entry.startsWith("XDG_CONFIG_HOME="))
            env << entry;
    }
    env << "TMPDIR=" + g_socketDir << "QT_QPA_PLATFORM=offscreen" << "XDG_CONFIG_HOME=" + g_socketDir + "/config";
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray program(TLN_EDITOR_PATH);
    QList<QByteArray> argBytes = args;
    std::vector<char *> argv{program.data()};
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QByteArray dir = workDir;

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0)
        return -1;
    // This process's event loop goes on meanwhile: it is the server the child hands over to.
    int status = 0;
    pid_t ended = 0;
    if (!QTest::qWaitFor([&] { return (ended = ::waitpid(pid, &status, WNOHANG)) != 0; }, timeout)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Files of every kind of name in a folder of f's; returns the arguments that name them, relative to that folder.
struct Names
{
    QByteArray dir;
    QList<QByteArray> args;
    QStringList opened; // file names of the tabs that open, in order
    QByteArray bad;     // the absolute bytes of the name that is not UTF-8
};

Names makeFiles(const Fixture &f, RawFiles &raw)
{
    Names n;
    n.dir = QFile::encodeName(QFileInfo(f.write(QStringLiteral("first.txt"), "1\n2\n3\n")).absolutePath());
    const QList<QByteArray> good{"tab\there.txt", "line\nbreak.txt", "it's \"q\" 2.txt", "back\\slash\\t.txt"};
    for (const QByteArray &name : good) {
        raw.write(n.dir + '/' + name, "1\n2\n3\n");
        n.opened << QString::fromUtf8(name);
    }
    n.bad = n.dir + "/bad\xffname.txt";
    raw.write(n.bad, "1\n2\n3\n");
    n.args << "-line=2" << good.first() << "bad\xffname.txt";
    n.args += good.mid(1);
    return n;
}

QString unopenableText(const QByteArray &path)
{
    return OutputLine::unopenableText(GrepEngine::shownName(path));
}
} // namespace

class TestHandOverNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTest::setUpProcess(m_settings.path());
        QVERIFY(app()->tryListen());
    }

    // A second start with every kind of name: the running window opens each file by its exact name, the first at
    // the line asked for, and says in one box that the name that is not UTF-8 text cannot be opened.
    void secondStartHandsOverEveryName()
    {
        ScriptedPrompter prompter;
        Fixture f;
        RawFiles raw;
        const Names n = makeFiles(f, raw);
        MainWindow &w = f.makeShown();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        QSignalSpy received(app(), &SingleApplication::onRecieved);
        QCOMPARE(secondStart(n.args, n.dir), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, timeout);
        disconnect(link);

        // A tab shows its name on one line; the names themselves are checked below.
        QCOMPARE(f.tabTexts().size(), n.opened.size());
        for (int i = 0; i < n.opened.size(); ++i)
            QCOMPARE(f.view(i)->fullPath(), QFile::decodeName(n.dir) + QLatin1Char('/') + n.opened[i]);
        QCOMPARE(f.view(0)->cursorLine(), 1);
        QCOMPARE(f.view(1)->cursorLine(), 0);
        QCOMPARE(prompter.texts(), QStringList{unopenableText(n.bad)});
    }

    // A message of the older form, which a start of an earlier version sends, is read as before.
    void olderFormStillOpens()
    {
        ScriptedPrompter prompter;
        Fixture f;
        const QString a = f.write(QStringLiteral("plain\\name.txt"), "1\n2\n3\n");
        MainWindow &w = f.makeShown();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        QLocalSocket client;
        client.connectToServer(SingleApplication::userServerName());
        QVERIFY(client.waitForConnected(timeout));
        client.write((QStringLiteral("-line=3\t") + a).toUtf8());
        client.disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(f.tabTexts(), QStringList{"plain\\name.txt"}, timeout);
        disconnect(link);
        QCOMPARE(f.view(0)->fullPath(), a);
        QCOMPARE(f.view(0)->cursorLine(), 2);
        QCOMPARE(prompter.texts(), QStringList());
    }

    // The same names on the command line of a start that opens its own window.
    void commandLineOfTheWindow()
    {
        ScriptedPrompter prompter;
        Fixture f;
        RawFiles raw;
        const Names n = makeFiles(f, raw);
        f.makeShown(StartArgs::forWindow(n.args, n.dir));
        // A tab shows its name on one line; the names themselves are checked below.
        QCOMPARE(f.tabTexts().size(), n.opened.size());
        for (int i = 0; i < n.opened.size(); ++i)
            QCOMPARE(f.view(i)->fullPath(), QFile::decodeName(n.dir) + QLatin1Char('/') + n.opened[i]);
        QCOMPARE(f.view(0)->cursorLine(), 1);
        QCOMPARE(prompter.texts(), QStringList{unopenableText(n.bad)});
        // A start with only that name opens nothing and offers nothing.
        f.destroy();
        prompter.takeTexts();
        f.makeShown(StartArgs::forWindow({"-line=2", "bad\xffname.txt"}, n.dir));
        QCOMPARE(f.tabTexts(), QStringList());
        QCOMPARE(prompter.texts(), QStringList{unopenableText(n.bad)});
    }

private:
    static SingleApplication *app() { return static_cast<SingleApplication *>(QCoreApplication::instance()); }

    QTemporaryDir m_settings;
};

int main(int argc, char *argv[])
{
    // The server's socket in a folder of this test alone, so that no running editor is reached.
    QTemporaryDir socketDir;
    g_socketDir = QFile::encodeName(QDir(socketDir.path()).canonicalPath());
    qputenv("TMPDIR", g_socketDir);
    SingleApplication app(argc, argv, SingleApplication::userServerName());
    TestHandOverNames test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_HandOverNames.moc"
