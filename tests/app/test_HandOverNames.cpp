// File names through a hand-over and the command line: real second starts of the program, given their arguments as
// bytes, hand them to this process's window through the real local socket. Every character a file name may hold
// comes through; a name that is not UTF-8 text, or holds a NUL, is said to be unopenable and never offered as a new
// document, and the save functions refuse a name with a NUL themselves instead of writing the file its bytes before
// the NUL name.
#include <QLocalSocket>
#include <QTextBlock>
#include <QtTest>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AppTestUtil.h"
#include "AtomicFile.h"
#include "Document.h"
#include "FileIdentity.h"
#include "GrepEngine.h"
#include "InPlaceFile.h"
#include "OutputLine.h"
#include "OutputView.h"
#include "ScriptedPrompter.h"
#include "SingleApplication.h"
#include "StartArgs.h"
#include "ShownName.h"
#include "SystemPath.h"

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

// The names in a folder with what each holds.
QMap<QString, QByteArray> folderContents(const QString &dir)
{
    QMap<QString, QByteArray> contents;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        contents.insert(info.fileName(), Fixture::read(info.filePath()));
    return contents;
}

// Sends bytes as one hand-over message, as a start of any version would.
void sendRaw(const QByteArray &bytes)
{
    QLocalSocket client;
    client.connectToServer(SingleApplication::userServerName());
    if (!client.waitForConnected(timeout))
        qWarning("cannot connect");
    client.write(bytes);
    client.flush();
    client.disconnectFromServer();
    if (client.state() != QLocalSocket::UnconnectedState)
        client.waitForDisconnected(timeout);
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

    // A name whose bytes are not UTF-8 text, sent raw in either form of message: refused as the same bytes sent
    // escaped are, and never taken for the name its bytes would decode to (which was offered as a new document and
    // saved under a name nobody sent).
    void rawBytesThatAreNoTextAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("form");
        const QList<QByteArray> names{"rawesc\xC3\x28.txt", "bad\xFFname.txt", "lone\x80.txt", "overlong\xC0\xAF.txt",
                                      "half\xED\xA0\x80.txt", "cut\xE6\x97"};
        for (const QByteArray &name : names) {
            for (const char *form : {"escaped", "raw", "raw, older form"})
                QTest::addRow("%s, %s", form, name.toPercentEncoding().constData()) << name << QString::fromLatin1(form);
        }
    }
    void rawBytesThatAreNoTextAreRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, form);
        ScriptedPrompter prompter;
        Fixture f;
        const QString dir = QFileInfo(f.write(QStringLiteral("raw/keep.txt"), "keep\n")).absolutePath();
        const QByteArray path = QFile::encodeName(dir) + '/' + name;
        QByteArray escaped;
        for (const char c : name)
            escaped += uchar(c) < 0x80 ? QByteArray(1, c) : "\\x" + QByteArray::number(uchar(c), 16);
        QByteArray message;
        if (form == QLatin1String("escaped"))
            message = '\0' + QFile::encodeName(dir) + '/' + escaped;
        else if (form == QLatin1String("raw"))
            message = '\0' + path;
        else
            message = "-line=2\t" + path;
        const QMap<QString, QByteArray> before = folderContents(dir);
        // Were a name offered as a new document, the answer takes it, and the user types and saves.
        prompter.answer(Prompter::Yes);
        MainWindow &w = f.makeShown();
        const QStringList tabs = f.tabTexts();
        const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
        QSignalSpy received(app(), &SingleApplication::onRecieved);
        sendRaw(message);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, timeout);
        disconnect(link);
        auto *view = qobject_cast<EditView *>(QApplication::focusWidget());
        if (view && view->fullPath().startsWith(dir)) {
            QTest::keyClicks(view, QStringLiteral("new"));
            QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        }
        QCOMPARE(prompter.texts(), QStringList{unopenableText(path)});
        QCOMPARE(f.tabTexts(), tabs);
        QCOMPARE(w.indexOfFile(QString::fromUtf8(path)), -1);
        QCOMPARE(folderContents(dir), before);
    }

    // A name holding a NUL through every way a name comes in: it is refused with its reason, nothing is offered as
    // a new document, and nothing is written, not even to the file its bytes before the NUL name (here one with a
    // second name, so that a save would rewrite it in place).
    void nulNamesAreRefused_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("existing"); // the file named by the bytes before the NUL is there
        const char *ways[] = {"own command line", "second start", "hand-over escaped", "hand-over raw NUL",
                              "hand-over older form", "open dialog", "output line", "save as", "document save",
                              "atomic file", "in-place file", "file identity", "copies of a save",
                              "discarding a copy"};
        for (const char *way : ways) {
            QTest::addRow("%s, no file", way) << QString::fromLatin1(way) << false;
            QTest::addRow("%s, linked file", way) << QString::fromLatin1(way) << true;
        }
    }
    void nulNamesAreRefused()
    {
        QFETCH(QString, way);
        QFETCH(bool, existing);
        ScriptedPrompter prompter;
        Fixture f;
        const QString dir = QFileInfo(f.write(QStringLiteral("nul/keep.txt"), "keep\n")).absolutePath();
        if (existing) {
            f.write(QStringLiteral("nul/newfile"), "old\n");
            QCOMPARE(::link(QFile::encodeName(dir + QStringLiteral("/newfile")).constData(),
                            QFile::encodeName(dir + QStringLiteral("/second")).constData()),
                     0);
        }
        // The copies a torn save of newfile would leave; they are newfile's, not the NUL name's.
        const QString copy = dir + QStringLiteral("/newfile") + InPlaceFile::backupSuffix();
        if (way == QLatin1String("copies of a save") || way == QLatin1String("discarding a copy")) {
            f.write(QStringLiteral("nul/newfile") + InPlaceFile::backupSuffix(), "old\n");
            f.write(QStringLiteral("nul/newfile") + AtomicFile::temporaryInfix() + QStringLiteral("abc123.tmp"), "new\n");
        }
        const QMap<QString, QByteArray> before = folderContents(dir);
        const QString name = dir + QStringLiteral("/newfile") + QChar(0) + QStringLiteral("junk");
        const QByteArray bytes = QFile::encodeName(name);
        const QString refused = OutputLine::unopenableText(GrepEngine::shownName(bytes), SystemPath::Fault::HoldsNul);
        // Before the refusal, a name like this was offered as a new document: the answer takes it, and the user
        // types and saves.
        prompter.answer(Prompter::Yes);
        MainWindow *window = nullptr;
        auto typeAndSave = [&](MainWindow &w) {
            QWidget *focus = QApplication::focusWidget();
            if (auto *view = qobject_cast<EditView *>(focus); view && view->fullPath().contains(QChar(0))) {
                QTest::keyClicks(view, QStringLiteral("new"));
                QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
            }
            window = &w;
        };
        auto handOver = [&](MainWindow &w, const std::function<void()> &send) {
            const auto link = connect(app(), &SingleApplication::onRecieved, &w, &MainWindow::onRecieved);
            QSignalSpy received(app(), &SingleApplication::onRecieved);
            send();
            QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, timeout);
            disconnect(link);
            typeAndSave(w);
        };

        QStringList expected{refused};
        if (way == QLatin1String("own command line")) {
            const QByteArray url = "file://" + QUrl::toPercentEncoding(dir, "/") + "/newfile%00junk";
            typeAndSave(f.makeShown(StartArgs::forWindow({"-line=2", url}, "/")));
        } else if (way == QLatin1String("second start")) {
            const QByteArray url = "file://" + QUrl::toPercentEncoding(dir, "/") + "/newfile%00junk";
            MainWindow &w = f.makeShown();
            handOver(w, [&] { QCOMPARE(secondStart({url}, QFile::encodeName(dir)), 0); });
        } else if (way == QLatin1String("hand-over escaped")) {
            MainWindow &w = f.makeShown();
            handOver(w, [&] { sendRaw('\0' + QFile::encodeName(dir) + "/newfile\\x00junk"); });
        } else if (way == QLatin1String("hand-over raw NUL")) {
            MainWindow &w = f.makeShown();
            handOver(w, [&] { sendRaw('\0' + bytes); });
        } else if (way == QLatin1String("hand-over older form")) {
            MainWindow &w = f.makeShown();
            handOver(w, [&] { sendRaw(bytes); });
        } else if (way == QLatin1String("open dialog")) {
            MainWindow &w = f.makeShown();
            prompter.answerFile(name);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
            typeAndSave(w);
        } else if (way == QLatin1String("output line")) {
            MainWindow &w = f.makeShown();
            OutputView *out = w.outputView();
            out->setPlainText(QLatin1Char('"') + name + QStringLiteral("\"(1): hit\n"));
            out->setTextCursor(QTextCursor(out->document()->firstBlock()));
            out->setFocus();
            QTest::keyClick(out, Qt::Key_Return);
            typeAndSave(w);
        } else if (way == QLatin1String("save as")) {
            f.makeShown();
            QWidget *view = QApplication::focusWidget();
            QVERIFY(qobject_cast<EditView *>(view));
            QTest::keyClicks(view, QStringLiteral("new"));
            prompter.answerFile(name);
            QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(folderContents(dir), before);
            QCOMPARE(f.tabTexts(), QStringList{"Untitled-1 *"});
            const QString why = SystemPath::faultText(SystemPath::Fault::HoldsNul);
            expected = QStringList{QStringLiteral("'%1'\ncannot be saved: %2.").arg(GrepEngine::shownName(bytes), why)};
        } else if (way == QLatin1String("document save")) {
            Document doc;
            doc.insertText(0, QStringLiteral("new"));
            doc.setFullPath(name);
            QVERIFY(!doc.save());
            expected = QStringList{
                QStringLiteral("Cannot write file %1:\n%2.").arg(ShownName::of(name), SystemPath::nulError())};
        } else if (way == QLatin1String("atomic file")) {
            AtomicFile file(name);
            QVERIFY(!file.open());
            QCOMPARE(file.errorString(), SystemPath::nulError());
            expected.clear();
        } else if (way == QLatin1String("in-place file")) {
            InPlaceFile file;
            QVERIFY(!file.open(name, 4));
            QCOMPARE(file.errorString(), SystemPath::nulError());
            QCOMPARE(file.backupPath(), QString());
            expected.clear();
        } else if (way == QLatin1String("file identity")) {
            const FileIdentity id = FileIdentity::of(name);
            QVERIFY(!id.exists());
            QCOMPARE(id.error(), EINVAL);
            expected.clear();
        } else if (way == QLatin1String("copies of a save")) {
            QCOMPARE(InPlaceFile::backupsOf(name), QStringList());
            QCOMPARE(AtomicFile::leftoversOf(name), QStringList());
            InPlaceFile::removeStalePartials(name);
            expected.clear();
        } else if (way == QLatin1String("discarding a copy")) {
            QString errorText;
            QVERIFY(!InPlaceFile::discardBackup(dir + QStringLiteral("/newfile"), copy + QChar(0) + QStringLiteral("x"),
                                                errorText));
            QCOMPARE(errorText, SystemPath::nulError());
            expected.clear();
        } else {
            QFAIL("no such way");
        }
        QCOMPARE(folderContents(dir), before);
        QCOMPARE(prompter.texts(), expected);
        if (window)
            QCOMPARE(window->indexOfFile(name), -1);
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
