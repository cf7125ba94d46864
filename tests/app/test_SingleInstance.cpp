#include "SingleApplication.h"
#include "StartArgs.h"

#include <QtTest>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// This process is the first instance (a SingleApplication listening in a private socket folder, so a running editor
// of the user is never reached); the real program is started against it as second and further instances.
namespace {
QString g_socketDir;   // TMPDIR of this process, where the server's socket lives

const int processTimeout = 30000;

struct ChildProcess : QProcess
{
    ChildProcess(const QStringList &args, const QString &workDir, const QString &tmpDir)
    {
        setProgram(QStringLiteral(TLN_EDITOR_PATH));
        setArguments(args);
        setWorkingDirectory(workDir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmpDir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The program's window reads its settings; never the user's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmpDir + QStringLiteral("/config"));
        setProcessEnvironment(env);
        setProcessChannelMode(QProcess::ForwardedChannels);
        start();
        waitForStarted(processTimeout);
    }
    ~ChildProcess() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(processTimeout);
        }
    }
};

sockaddr_un socketAddress(const QByteArray &path)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.constData(), qMin<size_t>(path.size(), sizeof addr.sun_path - 1));
    return addr;
}

// A socket file with nobody listening, as a crashed instance leaves it.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = socketAddress(QFile::encodeName(path));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// True when a server listens at path and runs as this user.
bool ownServerListens(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    if (!probe.waitForConnected(200))
        return false;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const bool own = ::getsockopt(int(probe.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0
        && cred.uid == ::geteuid();
    probe.abort();
    return own;
}

bool readWithin(int fd, void *buffer, size_t size, int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, timeoutMs) == 1 && ::read(fd, buffer, size) == ssize_t(size);
}

// A forked child that reports through a pipe; killed when this goes.
struct ForkedChild
{
    explicit ForkedChild(const std::function<void(int report)> &body)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(channel[0]);
            body(channel[1]);
            ::_exit(0);
        }
        ::close(channel[1]);
        report = channel[0];
    }
    ~ForkedChild()
    {
        stop();
        if (report >= 0)
            ::close(report);
    }
    void stop()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    pid_t pid = -1;
    int report = -1;
};

// One whole message on a connection of its own, as a second start sends it. The socket lives until the event loop
// has written the message and closed it.
bool sendMessage(const QByteArray &message)
{
    auto *sender = new QLocalSocket;
    QObject::connect(sender, &QLocalSocket::disconnected, sender, &QObject::deleteLater);
    sender->connectToServer(SingleApplication::userServerName());
    if (!sender->waitForConnected(processTimeout)) {
        delete sender;
        return false;
    }
    sender->write(message);
    sender->disconnectFromServer();
    return true;
}

int openFileCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { m_spy->clear(); }
    void serverIsPrivateToTheUser();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void messageInPieces_data();
    void messageInPieces();
    void connectionsKeepTheirOwnMessages();
    void emptyConnectionIsNoMessage();
    void startWithoutFilesOpensItsOwnWindow();
    void staleSocketDoesNotStopNewInstance();
    void otherUsersServerGetsNothing();
    void heldConnectionsAreBounded();
    void burstLosesNothing();
    void idleConnectionDropped();
    void overlongMessageDropped();
    void startAfterTheEventLoopEndedOpensItsOwnWindow();

private:
    static SingleApplication *app() { return static_cast<SingleApplication *>(QCoreApplication::instance()); }
    static QString serverPath() { return g_socketDir + QLatin1Char('/') + SingleApplication::userServerName(); }
    QString workDir() const { return QDir(m_work.path()).canonicalPath(); }
    QByteArray received(int i) const { return m_spy->at(i).at(0).toByteArray(); }

    QTemporaryDir m_work;
    std::unique_ptr<QSignalSpy> m_spy;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_spy = std::make_unique<QSignalSpy>(app(), &SingleApplication::onRecieved);
    QVERIFY(app()->tryListen());
    QVERIFY(app()->isListening());
}

void TestSingleInstance::serverIsPrivateToTheUser()
{
    QCOMPARE(SingleApplication::userServerName(), QStringLiteral("TessolinEditor-%1").arg(::getuid()));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(serverPath()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestSingleInstance::secondStartHandsOver_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected"); // "%w" stands for the working directory
    QTest::newRow("one file") << QStringList{"a.txt"} << QStringList{"%w/a.txt"};
    QTest::newRow("options as typed, paths made absolute")
        << QStringList{"-LINE=12", "sub/../b.txt", "-x"} << QStringList{"-LINE=12", "%w/b.txt", "-x"};
    QTest::newRow("non-ASCII name") << QStringList{"日本語 ü.txt"} << QStringList{"%w/日本語 ü.txt"};
    QTest::newRow("absolute") << QStringList{"/data/./c.txt", "-line=9"} << QStringList{"/data/c.txt", "-line=9"};
}

void TestSingleInstance::secondStartHandsOver()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    expected.replaceInStrings(QStringLiteral("%w"), workDir());

    ChildProcess second(args, m_work.path(), g_socketDir);
    QVERIFY(second.waitForFinished(processTimeout));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), 1, processTimeout);
    QCOMPARE(received(0), StartArgs::toMessage(expected).toUtf8());
}

// A message is put together from its pieces before anything reads it, and comes as the bytes that were sent: a
// name that is not UTF-8 text is not decoded into another one on the way.
void TestSingleInstance::messageInPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cut");
    const QByteArray text = QStringLiteral("-line=3\t/tmp/日本.txt").toUtf8();
    // Inside the first three-byte character.
    QTest::newRow("inside a character") << text << int(text.indexOf('\t') + 7);
    const QByteArray raw = QByteArrayLiteral("\0/tmp/rawesc\xC3\x28.txt\t-line=2\t/tmp/\xff\xE6\x97");
    QTest::newRow("bytes that are no text") << raw << int(raw.indexOf('\xC3') + 1);
}

void TestSingleInstance::messageInPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, cut);

    QLocalSocket client;
    client.connectToServer(SingleApplication::userServerName());
    QVERIFY(client.waitForConnected(processTimeout));
    client.write(bytes.left(cut));
    QVERIFY(client.waitForBytesWritten(processTimeout));
    QTest::qWait(100); // let the first piece be read on its own
    QCOMPARE(m_spy->count(), 0);
    client.write(bytes.mid(cut));
    QVERIFY(client.waitForBytesWritten(processTimeout));
    client.disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), 1, processTimeout);
    QCOMPARE(received(0), bytes);
}

void TestSingleInstance::connectionsKeepTheirOwnMessages()
{
    QLocalSocket a;
    QLocalSocket b;
    for (QLocalSocket *s : {&a, &b}) {
        s->connectToServer(SingleApplication::userServerName());
        QVERIFY(s->waitForConnected(processTimeout));
    }
    a.write("/a1");
    a.flush();
    b.write("/b1");
    b.flush();
    QTest::qWait(50);
    a.write("/a2");
    a.flush();
    b.disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), 1, processTimeout);
    QCOMPARE(received(0), QByteArray("/b1"));
    a.disconnectFromServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), 2, processTimeout);
    QCOMPARE(received(1), QByteArray("/a1/a2"));
}

void TestSingleInstance::emptyConnectionIsNoMessage()
{
    QLocalSocket silent;
    silent.connectToServer(SingleApplication::userServerName());
    QVERIFY(silent.waitForConnected(processTimeout));
    silent.disconnectFromServer();
    QTest::qWait(50);

    QVERIFY(sendMessage("/d"));
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), 1, processTimeout);
    QCOMPARE(received(0), QByteArray("/d"));
}

void TestSingleInstance::startWithoutFilesOpensItsOwnWindow()
{
    ChildProcess independent({}, m_work.path(), g_socketDir);
    ChildProcess second({QStringLiteral("q.txt")}, m_work.path(), g_socketDir);
    QVERIFY(second.waitForFinished(processTimeout));
    QCOMPARE(second.exitCode(), 0);
    // Hand-overs still reach the first instance, and the start without files sent nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), 1, processTimeout);
    QCOMPARE(received(0), StartArgs::toMessage({workDir() + QStringLiteral("/q.txt")}).toUtf8());
    QCOMPARE(independent.state(), QProcess::Running);
}

void TestSingleInstance::staleSocketDoesNotStopNewInstance()
{
    // Beside the socket folder, not inside it: a socket's whole path must fit in 107 bytes, and TMPDIR may be long.
    QTemporaryDir dir(QFileInfo(g_socketDir).path() + QStringLiteral("/tln-stale-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(SingleApplication::userServerName());
    QVERIFY(makeStaleSocket(path));
    QVERIFY(!ownServerListens(path));

    ChildProcess first({QStringLiteral("a.txt")}, m_work.path(), dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(ownServerListens(path), processTimeout);
    ChildProcess second({QStringLiteral("b.txt")}, m_work.path(), dir.path());
    QVERIFY(second.waitForFinished(processTimeout));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(m_spy->count(), 0);
}

void TestSingleInstance::otherUsersServerGetsNothing()
{
    if (::geteuid() != 0)
        QSKIP("running a server as another user needs root");
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;

    // A fresh folder of the other user's own, where that user can reach it: in the system's temporary folder,
    // whatever TMPDIR this test runs with (a private one is closed to other users).
    struct stat parent {};
    if (::stat(P_tmpdir, &parent) != 0 || (parent.st_mode & S_IXOTH) == 0)
        QSKIP("no temporary folder that another user can reach");
    QTemporaryDir dir(QString::fromLatin1(P_tmpdir) + QStringLiteral("/tln-foreign-XXXXXX"));
    QVERIFY(dir.isValid());
    QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), uid, gid), 0);
    const QString path = dir.filePath(SingleApplication::userServerName());
    const QByteArray encodedPath = QFile::encodeName(path);

    ForkedChild child([&](int report) {
        // The other user's process squats on our server name, open to everyone, and counts what it is sent.
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = socketAddress(encodedPath);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0
            || ::chmod(encodedPath.constData(), 0777) != 0)
            ::_exit(3);
        const char ready = 'r';
        if (::write(report, &ready, 1) != 1)
            ::_exit(4);
        const int connection = ::accept(fd, nullptr, nullptr);
        long long total = 0;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(connection, buffer, sizeof buffer)) > 0)
            total += n;
        if (::write(report, &total, sizeof total) != ssize_t(sizeof total))
            ::_exit(5);
    });
    QVERIFY(child.pid > 0);
    char ready = 0;
    QVERIFY(readWithin(child.report, &ready, 1, processTimeout));

    ChildProcess start({QStringLiteral("secret.txt")}, m_work.path(), dir.path());
    long long total = -1;
    QVERIFY(readWithin(child.report, &total, sizeof total, processTimeout));
    QCOMPARE(total, 0LL);
    // The start opened a window of its own instead of ending.
    QTRY_VERIFY_WITH_TIMEOUT(ownServerListens(path), processTimeout);
    QCOMPARE(start.state(), QProcess::Running);
}

// Clients that connect and never close: the server keeps only a few of them, closes the rest at once, drops the
// kept ones when they stay idle, and goes on listening and receiving.
void TestSingleInstance::heldConnectionsAreBounded()
{
    app()->setIdleTimeout(1000);
    const auto restore = qScopeGuard([] { app()->setIdleTimeout(5000); });
    const int before = openFileCount();
    const QByteArray path = QFile::encodeName(serverPath());

    ForkedChild child([&](int report) {
        rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        const int wanted = int(std::min<rlim_t>(1500, files.rlim_cur - 64));
        int connected = 0;
        for (int i = 0; i < wanted; ++i) {
            // Without waiting: once the queues are full the system refuses further connections.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            const sockaddr_un addr = socketAddress(path);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
                ++connected;
            if (i % 50 == 49)
                ::usleep(20000); // time for the server to take some
        }
        if (::write(report, &connected, sizeof connected) != ssize_t(sizeof connected))
            ::_exit(2);
        ::pause(); // holds them all until killed
    });
    QVERIFY(child.pid > 0);
    int connected = 0;
    bool reported = false;
    QTRY_VERIFY_WITH_TIMEOUT(reported || (reported = readWithin(child.report, &connected, sizeof connected, 0)),
                             processTimeout);
    QVERIFY2(connected >= SingleApplication::MaxConnections + SingleApplication::MaxWaitingConnections,
             qPrintable(QString::number(connected)));
    QCoreApplication::processEvents();
    QVERIFY(app()->isListening());
    QVERIFY(QFileInfo::exists(serverPath()));
    const int bound = before + SingleApplication::MaxConnections + SingleApplication::MaxWaitingConnections + 4;
    QVERIFY2(openFileCount() <= bound,
             qPrintable(QStringLiteral("%1 files open, %2 before").arg(openFileCount()).arg(before)));
    // They go when they have been idle, a few at a time; once the flood ends, a hand-over comes through.
    QTest::qWait(1500);
    QVERIFY(openFileCount() <= bound);
    QVERIFY(app()->isListening());
    child.stop();
    QTRY_VERIFY_WITH_TIMEOUT(openFileCount() <= before + 4, processTimeout);
    QVERIFY(sendMessage("/after-the-flood"));
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), 1, processTimeout);
    QCOMPARE(received(0), QByteArray("/after-the-flood"));
}

// A burst of starts, more than are read at once (but within what the system queues): every message arrives.
void TestSingleInstance::burstLosesNothing()
{
    const int starts = 40;
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < starts; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(SingleApplication::userServerName());
        QVERIFY(clients.back()->waitForConnected(processTimeout));
        clients.back()->write(QByteArray("/burst") + QByteArray::number(i));
        clients.back()->disconnectFromServer();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_spy->count(), starts, processTimeout);
    QSet<QByteArray> got;
    for (int i = 0; i < starts; ++i)
        got.insert(received(i));
    QCOMPARE(got.size(), starts);
}

// A client that sends part of a message and then nothing: dropped, and what it sent is no hand-over.
void TestSingleInstance::idleConnectionDropped()
{
    app()->setIdleTimeout(200);
    const auto restore = qScopeGuard([] { app()->setIdleTimeout(5000); });
    QLocalSocket client;
    client.connectToServer(SingleApplication::userServerName());
    QVERIFY(client.waitForConnected(processTimeout));
    client.write("/half");
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, processTimeout);
    QCOMPARE(m_spy->count(), 0);
}

// A message beyond the limit is dropped unread with its connection.
void TestSingleInstance::overlongMessageDropped()
{
    QLocalSocket client;
    client.connectToServer(SingleApplication::userServerName());
    QVERIFY(client.waitForConnected(processTimeout));
    client.write(QByteArray(SingleApplication::MaxMessageBytes + 10, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, processTimeout);
    QTest::qWait(50);
    QCOMPARE(m_spy->count(), 0);
    QVERIFY(app()->isListening());
}

// Once the event loop has ended (the window goes then, which takes a while with many tabs), nothing reads what comes:
// a start meanwhile must find nobody listening and open its own window, not hand its files to us and exit.
void TestSingleInstance::startAfterTheEventLoopEndedOpensItsOwnWindow()
{
    QTimer::singleShot(0, app(), &QCoreApplication::quit);
    app()->exec();
    QVERIFY(!app()->isListening());
    {
        ChildProcess second({QStringLiteral("late.txt")}, m_work.path(), g_socketDir);
        QTRY_VERIFY_WITH_TIMEOUT(ownServerListens(serverPath()), processTimeout);
        QVERIFY(!second.waitForFinished(500));
        QCOMPARE(second.state(), QProcess::Running);
    }
    QCOMPARE(m_spy->count(), 0);
    // Listening again for any test after this one; the killed start left its socket behind.
    QVERIFY(app()->tryListen());
    QVERIFY(app()->isListening());
}

int main(int argc, char *argv[])
{
    QTemporaryDir socketDir;
    g_socketDir = QDir(socketDir.path()).canonicalPath();
    qputenv("TMPDIR", QFile::encodeName(g_socketDir));
    SingleApplication app(argc, argv, SingleApplication::userServerName());
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_SingleInstance.moc"

