#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Document.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"

// Files the file system keeps from being changed whatever their mode says (chattr +i, +a): a save is refused with
// a message that names the mark, and nothing is written.
namespace {

// Sets an inode flag on a file while it lives and takes it off again; isSet() is false, with why(), where the file
// system or the process cannot set it.
class InodeFlag
{
public:
    InodeFlag(const QString &path, int flag)
        : m_path(QFile::encodeName(path))
        , m_flag(flag)
    {
        m_set = change(true);
        if (!m_set)
            m_why = QStringLiteral("the flag cannot be set here: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~InodeFlag()
    {
        if (m_set)
            change(false);
    }
    InodeFlag(const InodeFlag &) = delete;
    InodeFlag &operator=(const InodeFlag &) = delete;

    bool isSet() const { return m_set; }
    QString why() const { return m_why; }

private:
    bool change(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | m_flag) : (flags & ~m_flag);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    QByteArray m_path;
    int m_flag;
    bool m_set = false;
    QString m_why;
};

} // namespace

class TestDocumentSaveFlags : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    }

    void markedFileIsRefusedByName_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("named");
        // A second name: the file would be rewritten in place instead of replaced.
        QTest::addColumn<bool>("linked");
        QTest::newRow("immutable") << int(FS_IMMUTABLE_FL) << "immutable (chattr +i)" << false;
        QTest::newRow("append-only") << int(FS_APPEND_FL) << "append-only (chattr +a)" << false;
        QTest::newRow("immutable, hard-linked") << int(FS_IMMUTABLE_FL) << "immutable (chattr +i)" << true;
        QTest::newRow("append-only, hard-linked") << int(FS_APPEND_FL) << "append-only (chattr +a)" << true;
    }

    void markedFileIsRefusedByName()
    {
        QFETCH(int, flag);
        QFETCH(QString, named);
        QFETCH(bool, linked);
        ScriptedPrompter prompter;
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/f.txt");
        QVERIFY(TestFiles::write(file, "old\n"));
        QStringList names{QStringLiteral("f.txt")};
        if (linked) {
            QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()), 0);
            names << QStringLiteral("f.txt.link");
        }
        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(0, QStringLiteral("new "));
        {
            InodeFlag mark(file, flag);
            if (!mark.isSet())
                QSKIP(qPrintable(mark.why()));
            QVERIFY(!doc.save());
        }
        QVERIFY(doc.isModified());
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file %1:\n").arg(file)), qPrintable(texts[0]));
        QVERIFY2(texts[0].contains(named), qPrintable(texts[0]));
        QCOMPARE(TestFiles::read(file), QByteArray("old\n"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                        QDir::Name),
                 names);
        // Without the mark the same save goes through.
        QVERIFY(doc.save());
        QCOMPARE(TestFiles::read(file), QByteArray("new old\n"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentSaveFlags)
#include "test_DocumentSaveFlags.moc"
