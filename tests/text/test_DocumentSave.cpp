#include <QFile>
#include <QMap>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "Document.h"
#include "InPlaceFile.h"
#include "IsolatedChild.h"
#include "ReadOnlyFile.h"
#include "SaveInChild.h"
#include "ScriptedPrompter.h"
#include "TestFiles.h"
#include "UnnamedFilesRefused.h"

namespace {
bool writeFile(const QString &path, const QByteArray &bytes) { return TestFiles::write(path, bytes); }
QByteArray readFile(const QString &path) { return TestFiles::read(path); }

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray oldText()
{
    return QByteArray("old line of the file\n").repeated(1500); // 31,500 bytes
}

// Fills the file system of dir up to about keep free bytes.
void fillUpTo(const QString &dir, qint64 keep)
{
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(dir).constData(), &vfs) != 0)
        return;
    const qint64 free = qint64(vfs.f_bavail) * qint64(vfs.f_bsize);
    if (free > keep)
        writeFile(dir + QStringLiteral("/filler"), QByteArray(free - keep, 'f'));
}

// Loads path, adds much more text than there is room for, saves, and tells what came of it.
QStringList saveBigger(const QString &path)
{
    ScriptedPrompter prompter;
    Document doc;
    QStringList report;
    if (!doc.load(path))
        return {QStringLiteral("load failed")};
    doc.insertText(0, QString(60000, QLatin1Char('n')));
    report << QStringLiteral("saved=%1").arg(doc.save());
    report << QStringLiteral("modified=%1").arg(doc.isModified());
    report << QStringLiteral("intact=%1").arg(readFile(path) == oldText());
    report << QStringLiteral("folder writable=%1").arg(QFileInfo(QFileInfo(path).absolutePath()).isWritable());
    report << prompter.texts();
    return report;
}

// Sets the modification time of path to that of the stat st, moved by seconds.
bool setModified(const QString &path, const struct stat &st, int seconds)
{
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

void checkRefusedAndIntact(const QStringList &report, const QString &reason)
{
    QVERIFY2(report.size() >= 4, qPrintable(report.join(QLatin1Char('|'))));
    QCOMPARE(report[0], QStringLiteral("saved=0"));
    QCOMPARE(report[1], QStringLiteral("modified=1"));
    QCOMPARE(report[2], QStringLiteral("intact=1"));
    QCOMPARE(report.size(), 5); // one message
    QVERIFY2(report[4].contains(reason), qPrintable(report[4]));
}

// An access list as the system keeps it in an extended attribute: a version, then the tag, permissions and id of
// each entry in the order of their tags.
struct AclEntry
{
    quint16 tag;
    quint16 perms;
    quint32 id;
};
constexpr quint16 AclUserObj = 0x01, AclUser = 0x02, AclGroupObj = 0x04, AclMask = 0x10, AclOther = 0x20;
constexpr quint32 AclNoId = 0xFFFFFFFF;

QByteArray aclValue(const QList<AclEntry> &entries)
{
    QByteArray v;
    auto put = [&v](quint32 x, int bytes) {
        for (int i = 0; i < bytes; ++i)
            v.append(char(x >> (8 * i)));
    };
    put(2, 4);
    for (const AclEntry &e : entries) {
        put(e.tag, 2);
        put(e.perms, 2);
        put(e.id, 4);
    }
    return v;
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// Every extended attribute of path with its value, access lists included.
QMap<QByteArray, QByteArray> attributesOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t n = ::listxattr(name.constData(), names.data(), size_t(names.size()));
    QMap<QByteArray, QByteArray> all;
    for (const QByteArray &attribute : names.left(std::max<ssize_t>(n, 0)).split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t m = ::getxattr(name.constData(), attribute.constData(), value.data(), size_t(value.size()));
        all.insert(attribute, value.left(std::max<ssize_t>(m, 0)));
    }
    return all;
}

// A symbolic link at link whose text is exactly target.
bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Makes files until the file system of dir has no inode left.
void useAllInodes(const QString &dir)
{
    for (int i = 0; i < 100000; ++i) {
        const int fd = ::open(QFile::encodeName(dir + QStringLiteral("/inode-%1").arg(i)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        ::close(fd);
    }
}

// Where an in-place save of file in folder keeps the copy of the old text: beside the file, or in the cache folder
// under cache when the folder takes no new file.
QString copyFolderOf(const QString &folder, const QString &cache, bool readOnlyFolder)
{
    return readOnlyFolder ? cache + QStringLiteral("/TessolinEditor/save-backups") : folder;
}

QString copyNameOf(const QString &file, bool readOnlyFolder)
{
    const QString name = readOnlyFolder ? QString(file).replace(QLatin1Char('/'), QLatin1String("%2F"))
                                        : QFileInfo(file).fileName();
    return name + QStringLiteral(".save-backup");
}

QString cacheName(const QString &file)
{
    return QString(file).replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('/'), QLatin1String("%2F"))
           + InPlaceFile::backupSuffix();
}
} // namespace

class TestDocumentSave : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Copies of old content made while saving go here, never into the user's own cache.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
        // As the program does: a write past the file size limit fails instead of ending it.
        std::signal(SIGXFSZ, SIG_IGN);
    }

    // A file in a folder that takes no new file is rewritten in place; when the disk is full,
    // the old bytes stay and the message tells the system's reason.
    void inPlaceOnFullDisk()
    {
        const QString mount = path(QStringLiteral("small-inplace"));
        QVERIFY(QDir().mkpath(mount));
        const QString folder = mount + QStringLiteral("/ro");
        const QString file = folder + QStringLiteral("/f.txt");
        const auto result = IsolatedChild::run(
            {256 * 1024, mount, true},
            [&] {
                QDir().mkpath(folder);
                writeFile(file, oldText());
                ::chmod(QFile::encodeName(folder).constData(), 0555);
                fillUpTo(mount, 8192);
            },
            [&] { return saveBigger(file); });
        if (!result.skipped.isEmpty())
            QSKIP(qPrintable(result.skipped));
        QVERIFY2(result.report.contains(QStringLiteral("folder writable=0")), qPrintable(result.report.join('|')));
        checkRefusedAndIntact(result.report, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }

    // The same on the atomic path: the system's reason, never "Unknown error".
    void atomicOnFullDisk()
    {
        const QString mount = path(QStringLiteral("small-atomic"));
        QVERIFY(QDir().mkpath(mount));
        const QString file = mount + QStringLiteral("/f.txt");
        const auto result = IsolatedChild::run(
            {256 * 1024, mount, false},
            [&] {
                writeFile(file, oldText());
                fillUpTo(mount, 8192);
            },
            [&] { return saveBigger(file); });
        if (!result.skipped.isEmpty())
            QSKIP(qPrintable(result.skipped));
        checkRefusedAndIntact(result.report, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }

    // A write beyond the file size limit fails like a full disk, on both paths, with no
    // special file system: this runs everywhere.
    void beyondFileSizeLimit_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("replaced") << false;
        QTest::newRow("in place, hard-linked") << true;
    }

    void beyondFileSizeLimit()
    {
        QFETCH(bool, linked);
        const QString file = path(QStringLiteral("limited-%1.txt").arg(linked));
        QVERIFY(writeFile(file, oldText()));
        if (linked)
            QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()) == 0);
        const auto result = IsolatedChild::run(
            {}, nullptr, [&] {
                const rlimit limit {64 * 1024, 64 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                return saveBigger(file);
            });
        QVERIFY(result.skipped.isEmpty());
        checkRefusedAndIntact(result.report, QString::fromLocal8Bit(std::strerror(EFBIG)));
        if (linked)
            QCOMPARE(readFile(file + ".link"), oldText());
    }

    // A save refused at the file size limit leaves the file as it was: its bytes and its times, so that the
    // document still knows it as the version it read and nothing later takes the refusal for another program's
    // change. Rewritten in place and cut off at the limit, the old bytes and times are put back; when not even
    // the copy of the old bytes fits, the file is never touched at all. A file of another user gets its bytes
    // back but keeps the new time: the document then takes that time as its own.
    void refusedSaveKeepsFileAndTimes_data()
    {
        QTest::addColumn<int>("oldLines");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("othersFile");
        QTest::addColumn<bool>("timesKept");
        QTest::addColumn<bool>("untouched");
        // A character deleted at the start and the text added at the end: the new text goes in one piece,
        // which the limit cuts off in its middle.
        QTest::addColumn<bool>("bothEnds");
        // 21 bytes a line; a limit of 10 KiB.
        QTest::newRow("in place, no room for the copy") << 953 << 2 << true << false << true << true << false;
        QTest::newRow("in place, cut off while writing") << 400 << 4000 << true << false << true << false << false;
        QTest::newRow("in place, cut off in the first write")
            << 400 << 4000 << true << false << true << false << true;
        QTest::newRow("in place, another user's file, cut off while writing")
            << 400 << 4000 << true << true << false << false << false;
        QTest::newRow("replaced") << 953 << 2 << false << false << true << true << false;
    }

    void refusedSaveKeepsFileAndTimes()
    {
        QFETCH(int, oldLines);
        QFETCH(int, added);
        QFETCH(bool, linked);
        QFETCH(bool, othersFile);
        QFETCH(bool, timesKept);
        QFETCH(bool, untouched);
        QFETCH(bool, bothEnds);
        if (othersFile && ::geteuid() != 0)
            QSKIP("a file of another user needs root to make");
        const QString folder = path(QStringLiteral("refused-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString file = folder + QStringLiteral("/f.txt");
        const QByteArray old = QByteArray("old line of the file\n").repeated(oldLines);
        const auto result = IsolatedChild::run(
            {0, QString(), othersFile},
            [&] {
                QDir().mkpath(folder);
                ::chmod(QFile::encodeName(folder).constData(), 0777);
                writeFile(file, old);
                if (linked)
                    ::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData());
                if (othersFile) {
                    ::chown(QFile::encodeName(file).constData(), 65534, 65534);
                    ::chmod(QFile::encodeName(file).constData(), 0666);
                }
            },
            [&] {
                ScriptedPrompter prompter;
                Document doc;
                if (!doc.load(file))
                    return QStringList{QStringLiteral("load failed")};
                if (bothEnds) {
                    doc.deleteText(0, 1);
                    doc.insertText(int(doc.size()), QString(added, QLatin1Char('n')));
                } else {
                    doc.insertText(0, QString(added, QLatin1Char('n')));
                }
                const struct stat before = statOf(file);
                const rlimit limit {10 * 1024, 10 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                const bool saved = doc.save();
                const struct stat after = statOf(file);
                auto same = [](const timespec &a, const timespec &b) {
                    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
                };
                return QStringList{QStringLiteral("saved=%1").arg(saved),
                                   QStringLiteral("intact=%1").arg(readFile(file) == old),
                                   QStringLiteral("times kept=%1").arg(same(before.st_mtim, after.st_mtim)
                                                                       && same(before.st_atim, after.st_atim)),
                                   QStringLiteral("untouched=%1").arg(same(before.st_ctim, after.st_ctim)),
                                   QStringLiteral("changed on disk=%1").arg(doc.changedOnDisk()),
                                   QStringLiteral("unseen change=%1").arg(doc.unseenChangeOnDisk()),
                                   QStringLiteral("modified=%1").arg(doc.isModified())}
                       + prompter.texts();
            });
        if (!result.skipped.isEmpty())
            QSKIP(qPrintable(result.skipped));
        QVERIFY2(result.report.size() == 8, qPrintable(result.report.join('|')));
        QCOMPARE(result.report.mid(0, 7),
                 (QStringList{QStringLiteral("saved=0"), QStringLiteral("intact=1"),
                              QStringLiteral("times kept=%1").arg(timesKept),
                              QStringLiteral("untouched=%1").arg(untouched), QStringLiteral("changed on disk=0"),
                              QStringLiteral("unseen change=0"), QStringLiteral("modified=1")}));
        QVERIFY2(result.report[7].startsWith(QStringLiteral("Cannot write file %1:\n").arg(file)),
                 qPrintable(result.report[7]));
        QVERIFY2(result.report[7].contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(result.report[7]));
        // Nothing left beside it but the second name.
        const QStringList names = linked ? QStringList{QStringLiteral("f.txt"), QStringLiteral("f.txt.link")}
                                         : QStringList{QStringLiteral("f.txt")};
        QCOMPARE(QDir(folder).entryList(QDir::Files), names);
    }

    // A crash just before the new file takes the old one's name leaves the old file whole and the new text under
    // a name that tells what it is: the file's name, and a suffix that marks it as a temporary file of a save.
    void crashBeforeRenameLeavesNamedTemporary()
    {
        const QString folder = path(QStringLiteral("crash-rename"));
        const QString file = folder + QStringLiteral("/big.txt");
        const auto crashed = IsolatedChild::run(
            {},
            [&] {
                QDir().mkpath(folder);
                writeFile(file, oldText());
            },
            [&] {
                return SaveInChild::editAndSave(file, [](Document &doc) {
                    doc.insertText(0, QStringLiteral("new "));
                    AtomicFile::setRenameHook([] { ::raise(SIGKILL); });
                    return QString();
                });
            });
        QVERIFY2(SaveInChild::died(crashed), qPrintable(SaveInChild::reportOf(crashed)));
        QCOMPARE(readFile(file), oldText());
        const QStringList names = QDir(folder).entryList(QDir::Files);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names[0], QStringLiteral("big.txt"));
        const QRegularExpression temporary(QStringLiteral("^big\\.txt\\.saving-[A-Za-z0-9]{6}\\.tmp$"));
        QVERIFY2(temporary.match(names[1]).hasMatch(), qPrintable(names[1]));
        QCOMPARE(readFile(folder + QLatin1Char('/') + names[1]), "new " + oldText());
    }

    // Where the system makes no unnamed files, the new text is written under a name that no open takes for a save's
    // newer text, and takes that name only once it is whole and on disk: a process killed while it writes leaves
    // the old file and nothing that claims to be newer, and the next save takes what it left. Killed after that,
    // just before the rename, it leaves the whole newer text under that name.
    void noUnnamedFilesThenKill_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("killed while the new text is written") << false;
        QTest::newRow("killed just before the rename") << true;
    }

    void noUnnamedFilesThenKill()
    {
        QFETCH(bool, whole);
        const QString folder = path(QStringLiteral("no-unnamed-%1").arg(whole));
        const QString file = folder + QStringLiteral("/f.txt");
        const QString added(3 << 20, QLatin1Char('n'));
        const rlim_t limit = 1 << 20;
        const auto result = IsolatedChild::run(
            {},
            [&] {
                QDir().mkpath(folder);
                writeFile(file, oldText());
            },
            [&] {
                return SaveInChild::editAndSave(file, [&](Document &doc) {
                    doc.insertText(0, added);
                    const QString refused = refuseUnnamedFiles();
                    if (!refused.isEmpty())
                        return QStringLiteral("skip: ") + refused;
                    if (whole)
                        AtomicFile::setRenameHook([] { ::raise(SIGKILL); });
                    else
                        SaveInChild::dieAtFileSizeLimit(limit);
                    return QString();
                });
            });
        QVERIFY(result.skipped.isEmpty());
        QCOMPARE(result.report.size(), 1);
        if (result.report[0].startsWith(QLatin1String("skip: ")))
            QSKIP(qPrintable(result.report[0]));
        QVERIFY2(result.report[0].startsWith(QStringLiteral("child ended")), qPrintable(result.report.join('|')));

        QCOMPARE(readFile(file), oldText());
        QStringList names = QDir(folder).entryList(QDir::Files);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names[0], QStringLiteral("f.txt"));
        const QStringList left = AtomicFile::leftoversOf(file);
        if (whole) {
            QCOMPARE(left, QStringList{folder + QLatin1Char('/') + names[1]});
            QCOMPARE(readFile(left[0]), added.toLatin1() + oldText());
            return;
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        QCOMPARE(QFileInfo(folder + QLatin1Char('/') + names[1]).size(), qint64(limit));

        // Saved again on the same system.
        const auto again = IsolatedChild::run({}, nullptr, [&] {
            return SaveInChild::editAndSave(file, [](Document &doc) {
                doc.insertText(0, QStringLiteral("new "));
                const QString refused = refuseUnnamedFiles();
                return refused.isEmpty() ? QString() : QStringLiteral("skip: ") + refused;
            });
        });
        QVERIFY(again.skipped.isEmpty());
        QCOMPARE(again.report, QStringList{QStringLiteral("saved=1")});
        QCOMPARE(readFile(file), "new " + oldText());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
    }

    // A crash between the writes of an in-place save leaves the file neither old nor new, and a
    // copy of the old content that was on disk before the first write: beside the file, or in
    // the cache folder when the file's folder takes no new file. A later save keeps that copy
    // and leaves none of its own.
    void crashInPlaceLeavesCopy_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("hard-linked: the copy beside") << false;
        QTest::newRow("read-only folder: the copy in the cache folder") << true;
    }

    void crashInPlaceLeavesCopy()
    {
        QFETCH(bool, readOnlyFolder);
        const QString tag = readOnlyFolder ? QStringLiteral("ro") : QStringLiteral("linked");
        const QString folder = path(QStringLiteral("crash-") + tag);
        const QString file = folder + QStringLiteral("/f.txt");
        const QString cache = path(QStringLiteral("cache-") + tag);
        const QString added(3 << 20, QLatin1Char('n')); // written in more than one piece
        const QByteArray newText = added.toLatin1() + oldText();
        auto setup = [&] {
            QDir().mkpath(folder);
            writeFile(file, oldText());
            if (readOnlyFolder) {
                ::chmod(QFile::encodeName(folder).constData(), 0555);
            } else {
                ::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData());
            }
        };
        auto save = [&](bool crash) {
            qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
            return SaveInChild::editAndSave(file, [&](Document &doc) {
                doc.insertText(0, added);
                if (crash)
                    InPlaceFile::setWriteHook([] { ::raise(SIGKILL); });
                return QString();
            });
        };
        const auto crashed = IsolatedChild::run({0, QString(), true}, setup, [&] { return save(true); });
        QVERIFY2(SaveInChild::died(crashed), qPrintable(SaveInChild::reportOf(crashed)));

        const QByteArray onDisk = readFile(file);
        QVERIFY(onDisk != oldText());
        QVERIFY(onDisk != newText);
        const QString copyFolder = copyFolderOf(folder, cache, readOnlyFolder);
        const QString copyName = copyNameOf(file, readOnlyFolder);
        const QStringList copies = QDir(copyFolder).entryList({QStringLiteral("*.save-backup*")}, QDir::Files);
        QCOMPARE(copies, QStringList{copyName});
        QCOMPARE(readFile(copyFolder + QLatin1Char('/') + copyName), oldText());
        QCOMPARE(statOf(copyFolder + QLatin1Char('/') + copyName).st_mode & 0777, mode_t(0600));
        if (readOnlyFolder)
            QVERIFY(QDir(folder).entryList({QStringLiteral("*.save-backup*")}, QDir::Files).isEmpty());

        // The file put back from the copy and saved again: the crash's copy stays, the save's own goes.
        const auto again = IsolatedChild::run(
            {0, QString(), true},
            [&] {
                if (readOnlyFolder)
                    ::chmod(QFile::encodeName(folder).constData(), 0755);
                QFile::remove(file);
                QFile::remove(file + ".link");
                setup();
            },
            [&] { return save(false); });
        QVERIFY(again.skipped.isEmpty());
        QCOMPARE(again.report, QStringList{QStringLiteral("saved=1")});
        QCOMPARE(readFile(file), newText);
        QCOMPARE(QDir(copyFolder).entryList({QStringLiteral("*.save-backup*")}, QDir::Files), QStringList{copyName});
        QCOMPARE(readFile(copyFolder + QLatin1Char('/') + copyName), oldText());
    }

    // A process that dies while it writes the copy of the old content (here at the file size
    // limit) leaves no file under the copy's name: a part of the old bytes there would be taken
    // for all of them. The file itself has not been touched yet.
    void interruptedCopyIsNotNamedAsWhole_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("hard-linked: the copy beside") << false;
        QTest::newRow("read-only folder: the copy in the cache folder") << true;
    }

    void interruptedCopyIsNotNamedAsWhole()
    {
        QFETCH(bool, readOnlyFolder);
        const QString tag = readOnlyFolder ? QStringLiteral("ro") : QStringLiteral("linked");
        const QString folder = path(QStringLiteral("cut-copy-") + tag);
        const QString file = folder + QStringLiteral("/f.txt");
        const QString cache = path(QStringLiteral("cut-cache-") + tag);
        const QByteArray old = oldText().repeated(40); // 1,260,000 bytes
        const rlim_t limit = 512 * 1024;
        const auto result = IsolatedChild::run(
            {0, QString(), true},
            [&] {
                QDir().mkpath(folder);
                writeFile(file, old);
                if (readOnlyFolder)
                    ::chmod(QFile::encodeName(folder).constData(), 0555);
                else
                    ::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData());
            },
            [&] {
                qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
                return SaveInChild::editAndSave(file, [&](Document &doc) {
                    // Shorter, so that no room is taken for it: the copy is the first write.
                    doc.deleteText(0, 21);
                    SaveInChild::dieAtFileSizeLimit(limit);
                    return QString();
                });
            });
        if (readOnlyFolder)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY2(SaveInChild::died(result), qPrintable(SaveInChild::reportOf(result)));

        QCOMPARE(readFile(file), old);
        const QString copyFolder = copyFolderOf(folder, cache, readOnlyFolder);
        const QString copyName = copyNameOf(file, readOnlyFolder);
        QVERIFY2(!QFileInfo::exists(copyFolder + QLatin1Char('/') + copyName),
                 qPrintable(QDir(copyFolder).entryList(QDir::Files).join(QLatin1Char(' '))));
        // What was written is there, under a name that says it is not whole.
        const QStringList parts = QDir(copyFolder).entryList({copyName + QStringLiteral(".partial-*")}, QDir::Files);
        QCOMPARE(parts.size(), 1);
        QCOMPARE(QFileInfo(copyFolder + QLatin1Char('/') + parts[0]).size(), qint64(limit));
    }

    // A copy of the old bytes cut short by a killed process (here at the file size limit) is removed by the next
    // save of the file whichever way it goes and by whichever name: an atomic save once the second name is gone or
    // the folder takes new files again, and an in-place save by another hard link, which finds it by the file.
    void stalePartialCopyGoesAtAnySave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("atomic, the copy beside") << QStringLiteral("atomic");
        QTest::newRow("atomic, the copy in the cache folder") << QStringLiteral("atomic, read-only folder");
        QTest::newRow("in place by another name") << QStringLiteral("other name");
    }

    void stalePartialCopyGoesAtAnySave()
    {
        QFETCH(QString, how);
        const bool readOnlyFolder = how.contains(QLatin1String("read-only"));
        const QString folder = path(QStringLiteral("stale-") + QString(how).replace(QRegularExpression("[ ,-]+"), "-"));
        const QString file = folder + QStringLiteral("/a/f.txt");
        const QString other = folder + QStringLiteral("/b/g.txt");
        const QByteArray old = oldText().repeated(40); // 1,260,000 bytes
        const rlim_t limit = 512 * 1024;
        // A cache folder of this case's own, for the child and the save after it.
        struct OwnCache
        {
            QByteArray before = qgetenv("XDG_CACHE_HOME");
            ~OwnCache() { qputenv("XDG_CACHE_HOME", before); }
        } ownCache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder + QStringLiteral("/cache")));
        const auto result = IsolatedChild::run(
            {0, QString(), true},
            [&] {
                QDir().mkpath(folder + QStringLiteral("/a"));
                QDir().mkpath(folder + QStringLiteral("/b"));
                writeFile(file, old);
                if (readOnlyFolder)
                    ::chmod(QFile::encodeName(folder + QStringLiteral("/a")).constData(), 0555);
                else
                    ::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData());
            },
            [&] {
                return SaveInChild::editAndSave(file, [&](Document &doc) {
                    doc.deleteText(0, 21);
                    SaveInChild::dieAtFileSizeLimit(limit);
                    return QString();
                });
            });
        ::chmod(QFile::encodeName(folder + QStringLiteral("/a")).constData(), 0755);
        QVERIFY2(SaveInChild::died(result), qPrintable(SaveInChild::reportOf(result)));
        QCOMPARE(readFile(file), old);
        const QString copyFolder = readOnlyFolder ? InPlaceFile::backupFolder() : folder + QStringLiteral("/a");
        const QStringList parts = QDir(copyFolder).entryList({QStringLiteral("*.partial-*")}, QDir::Files);
        QCOMPARE(parts.size(), 1);

        if (how == QLatin1String("atomic"))
            QCOMPARE(::unlink(QFile::encodeName(other).constData()), 0);
        const QString saved = how == QLatin1String("other name") ? other : file;
        const ino_t inode = statOf(file).st_ino;
        ScriptedPrompter prompter;
        Document doc;
        QVERIFY(doc.load(saved));
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(readFile(file), "new " + old);
        // Atomic or in place as meant.
        QCOMPARE(statOf(file).st_ino == inode, how == QLatin1String("other name"));
        QVERIFY2(!QFileInfo::exists(copyFolder + QLatin1Char('/') + parts[0]), qPrintable(parts[0]));
        QCOMPARE(QDir(copyFolder).entryList({QStringLiteral("*.save-backup*")}, QDir::Files), QStringList());
    }

    // Names that share a file keep sharing it: the file is rewritten, not replaced.
    void hardLinksStayTogether()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("linked.txt"));
        const QString other = path(QStringLiteral("other-name.txt"));
        QVERIFY(writeFile(file, "old\n"));
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
        const ino_t inode = statOf(file).st_ino;
        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        QCOMPARE(readFile(other), QByteArray("new old\n"));
        QCOMPARE(statOf(file).st_ino, inode);
        QCOMPARE(statOf(file).st_nlink, nlink_t(2));
        // Shorter again: the rest of the old text goes.
        doc.deleteText(0, 5);
        QVERIFY(doc.save());
        QCOMPARE(readFile(other), QByteArray("ld\n"));
        QVERIFY(prompter.texts().isEmpty());
        // The copy of the old content went with the save.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("linked.txt.save-backup"))));
    }

    // The new file gets the mode of the old one, set-id bits included.
    void modeKept()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("tool.sh"));
        QVERIFY(writeFile(file, "#!/bin/sh\n"));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 04751), 0);
        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(doc.size(), QStringLiteral("exit 0\n"));
        QVERIFY(doc.save());
        QCOMPARE(statOf(file).st_mode & 07777, mode_t(04751));
        QCOMPARE(readFile(file), QByteArray("#!/bin/sh\nexit 0\n"));
    }

    // A file of a group of its own stays in that group.
    void groupKept()
    {
        gid_t other = 0;
        if (::geteuid() == 0) {
            other = 4242;
        } else {
            gid_t groups[64];
            const int n = ::getgroups(64, groups);
            for (int i = 0; i < n && other == 0; ++i) {
                if (groups[i] != ::getegid())
                    other = groups[i];
            }
            if (other == 0)
                QSKIP("a file of another group needs root or a second group of this user");
        }
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("shared.txt"));
        QVERIFY(writeFile(file, "old\n"));
        QCOMPARE(::chown(QFile::encodeName(file).constData(), uid_t(-1), other), 0);
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0664), 0);
        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        QCOMPARE(statOf(file).st_gid, other);
        QCOMPARE(statOf(file).st_mode & 07777, mode_t(0664));
        QCOMPARE(readFile(file), QByteArray("new old\n"));
    }

    // A file of another user that this one may write: a new file could not be given its owner,
    // so the file is rewritten in place and stays the other user's.
    void ownerThatCannotBeGivenStays()
    {
        if (::geteuid() != 0)
            QSKIP("a file of another user needs root to make");
        const QString folder = path(QStringLiteral("open-folder"));
        const QString file = folder + QStringLiteral("/theirs.txt");
        const auto result = IsolatedChild::run(
            {0, QString(), true},
            [&] {
                QDir().mkpath(folder);
                ::chmod(QFile::encodeName(folder).constData(), 0777);
                writeFile(file, "theirs\n");
                ::chown(QFile::encodeName(file).constData(), 65534, 65534);
                ::chmod(QFile::encodeName(file).constData(), 0666);
            },
            [&] {
                ScriptedPrompter prompter;
                const ino_t inode = statOf(file).st_ino;
                Document doc;
                doc.load(file);
                doc.insertText(0, QStringLiteral("mine "));
                const bool saved = doc.save();
                const struct stat st = statOf(file);
                return QStringList{QString::number(saved), QString::number(st.st_uid), QString::number(st.st_gid),
                                   QString::number(st.st_ino == inode), QString::fromUtf8(readFile(file))}
                       + prompter.texts();
            });
        QVERIFY(result.skipped.isEmpty());
        QCOMPARE(result.report, (QStringList{"1", "65534", "65534", "1", "mine theirs\n"}));
    }

    // Only plain files are written: a pipe would block the save for good.
    void fifoRefused()
    {
        ScriptedPrompter prompter;
        const QString fifo = path(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A reader, so that a save that does open the pipe does not block this test.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        Document doc;
        doc.insertText(0, QStringLiteral("text"));
        doc.setFullPath(fifo);
        QVERIFY(!doc.save());
        QVERIFY(doc.isModified());
        char c = 0;
        QVERIFY(::read(reader, &c, 1) <= 0); // nothing was written
        ::close(reader);
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0], QStringLiteral("Cannot write file %1:\nIt is not a regular file.").arg(fifo));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    }

    // Files that say they are empty are read to their end; one that cannot be read is refused.
    void systemFiles()
    {
        ScriptedPrompter prompter;
        Document doc;
        QVERIFY(doc.load(QStringLiteral("/proc/self/status")));
        const QString text = doc.text(0, doc.size());
        QVERIFY2(text.startsWith(QStringLiteral("Name:")), qPrintable(text.left(40)));
        QVERIFY(text.contains(QStringLiteral("\nPid:")));
        QVERIFY(prompter.texts().isEmpty());

        Document unreadable;
        unreadable.insertText(0, QStringLiteral("kept"));
        QVERIFY(!unreadable.load(QStringLiteral("/proc/self/mem")));
        QCOMPARE(unreadable.text(0, unreadable.size()), QStringLiteral("kept"));
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot read file /proc/self/mem:\n")), qPrintable(texts[0]));
    }

    // Another program changed the file after it was loaded: the save asks first, Cancel (the
    // default) leaves that program's text, Overwrite writes; then the file is ours again.
    void changedOnDiskAsks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rewritten, an older time put back") << "older";
        QTest::newRow("rewritten, the same time put back") << "same time";
        QTest::newRow("replaced by another file of the same size and time") << "replaced";
        QTest::newRow("grown") << "grown";
        QTest::newRow("grown, hard-linked (rewritten in place)") << "linked";
    }

    void changedOnDiskAsks()
    {
        QFETCH(QString, change);
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("changed-%1.txt").arg(change).replace(' ', '-'));
        QVERIFY(writeFile(file, "ours 1\n"));
        if (change == QLatin1String("linked"))
            QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()) == 0);
        Document doc;
        QVERIFY(doc.load(file));
        const struct stat loaded = statOf(file);
        QVERIFY(!doc.changedOnDisk());

        QByteArray theirs = "THEIRS\n"; // the same size
        if (change == QLatin1String("older")) {
            QVERIFY(writeFile(file, theirs));
            QVERIFY(setModified(file, loaded, -3600));
        } else if (change == QLatin1String("same time")) {
            // A file system with coarse times may give the same time to both writes; the size
            // differs then.
            theirs = "THEIRS, longer\n";
            QVERIFY(writeFile(file, theirs));
            QVERIFY(setModified(file, loaded, 0));
        } else if (change == QLatin1String("replaced")) {
            const QString other = file + QStringLiteral(".new");
            QVERIFY(writeFile(other, theirs));
            QVERIFY(setModified(other, loaded, 0));
            QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
            QCOMPARE(statOf(file).st_size, loaded.st_size);
            QCOMPARE(statOf(file).st_mtim.tv_nsec, loaded.st_mtim.tv_nsec);
        } else {
            theirs = "ours 1\ntheirs 2\n";
            QVERIFY(writeFile(file, theirs));
        }
        QVERIFY(doc.changedOnDisk());

        doc.insertText(0, QStringLiteral("mine "));
        QVERIFY(!doc.save());
        QStringList texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0],
                 QStringLiteral("%1\nhas been changed on disk since it was opened or saved.\nDo you want to overwrite it?")
                     .arg(file));
        QCOMPARE(readFile(file), theirs);
        QVERIFY(doc.isModified());
        // Declined once: still a change for the next save, no longer news to offer for a reload.
        QVERIFY(doc.changedOnDisk());
        QVERIFY(!doc.unseenChangeOnDisk());

        prompter.answer(Prompter::Overwrite);
        QVERIFY(doc.save());
        QCOMPARE(prompter.takeTexts().size(), 1);
        QCOMPARE(readFile(file), QByteArray("mine ours 1\n"));
        QVERIFY(!doc.changedOnDisk());
        // Its own write is no change: the next save does not ask.
        doc.insertText(0, QStringLiteral("again "));
        QVERIFY(doc.save());
        QVERIFY(prompter.texts().isEmpty());
        QCOMPARE(readFile(file), QByteArray("again mine ours 1\n"));
    }

    // A file that went away is written again without a question; a path given to a new text
    // takes the file found there (the file dialog asked about it already).
    void goneOrNamedFileDoesNotAsk()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("gone.txt"));
        QVERIFY(writeFile(file, "old\n"));
        Document doc;
        QVERIFY(doc.load(file));
        QVERIFY(QFile::remove(file));
        QVERIFY(!doc.changedOnDisk());
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        QCOMPARE(readFile(file), QByteArray("new old\n"));

        const QString chosen = path(QStringLiteral("chosen.txt"));
        QVERIFY(writeFile(chosen, "someone else's\n"));
        Document untitled;
        untitled.insertText(0, QStringLiteral("text\n"));
        untitled.setFullPath(chosen);
        QVERIFY(untitled.save());
        QCOMPARE(readFile(chosen), QByteArray("text\n"));
        QVERIFY(prompter.texts().isEmpty());
    }

    // Extended attributes stay with the file when it is replaced by the new one.
    void extendedAttributesKept()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("tagged.txt"));
        QVERIFY(writeFile(file, "old\n"));
        const QByteArray name = QFile::encodeName(file);
        const QByteArray value("from the download folder");
        if (::setxattr(name.constData(), "user.origin", value.constData(), size_t(value.size()), 0) != 0)
            QSKIP("this file system keeps no user attributes");
        const ino_t inode = statOf(file).st_ino;
        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        QVERIFY(statOf(file).st_ino != inode); // replaced, not rewritten
        char got[64] = {};
        const ssize_t n = ::getxattr(name.constData(), "user.origin", got, sizeof got);
        QCOMPARE(QByteArray(got, int(std::max<ssize_t>(n, 0))), value);
        QCOMPARE(readFile(file), QByteArray("new old\n"));
        QVERIFY(prompter.texts().isEmpty());
    }

    // One that says it is empty and gives gigabytes (the page map of the process) is refused once it has given
    // more than the bound past its size, before it takes the memory.
    void endlessSystemFileIsRefused()
    {
        const QString path = QStringLiteral("/proc/self/pagemap");
        if (!QFileInfo(path).isReadable())
            QSKIP("no /proc/self/pagemap");
        ScriptedPrompter prompter;
        Document doc;
        QVERIFY(!doc.load(path));
        QVERIFY(doc.fullPath().isEmpty());
        QCOMPARE(doc.size(), 0);
        const QStringList texts = prompter.texts();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0], QStringLiteral("Cannot read file %1:\nIt gives more than %2 bytes, though its size is 0.")
                               .arg(path)
                               .arg(ReadOnlyFile::BeyondSizeBytes));
    }

    // Characters with two codes read without fault and are written with the other code: the
    // load says how many, and a save asks first.
    void twoWayCodes_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<int>("count");
        // NEC-selected IBM row, NEC row 13, IBM row, then plain kanji and kana.
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS")
                                   << QByteArray("\xED\x40\x87\x90\xFA\x4A\r\n\x93\xFA\x96\x7B\x82\xA0\r\n")
                                   << QByteArray("\xFA\x5C\x81\xE0\x87\x54\r\n\x93\xFA\x96\x7B\x82\xA0\r\n") << 3;
        // NEC row 13 and JIS X 0212 against their JIS X 0208 codes.
        QTest::newRow("EUC-JP") << QByteArray("EUC-JP")
                                << QByteArray("\xAD\xF0\x8F\xA2\xB7\n\xC6\xFC\xCB\xDC\xA4\xA2\n")
                                << QByteArray("\xA2\xE2\xA1\xC1\n\xC6\xFC\xCB\xDC\xA4\xA2\n") << 2;
    }

    void twoWayCodes()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, written);
        QFETCH(int, count);
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("two-way-%1.txt").arg(QString::fromLatin1(codec)));
        // Past the first chunk of the load as well.
        const QByteArray filler = QByteArray("0123456789abcdef\n").repeated(70000);
        QVERIFY(writeFile(file, bytes + filler + bytes));
        Document doc;
        QVERIFY(doc.load(file, codec));
        QStringList texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral(" holds %1 byte sequences ").arg(2 * count)), qPrintable(texts[0]));

        prompter.answer(Prompter::Cancel);
        QVERIFY(!doc.save());
        texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral("%1 characters will be written with other bytes").arg(2 * count)),
                 qPrintable(texts[0]));
        QCOMPARE(readFile(file), bytes + filler + bytes);

        prompter.answer(Prompter::Save);
        QVERIFY(doc.save());
        QCOMPARE(prompter.takeTexts().size(), 1);
        QCOMPARE(readFile(file), written + filler + written);
        // The file holds what it says now: no more questions.
        QVERIFY(doc.save());
        QVERIFY(prompter.texts().isEmpty());
    }

    // Bytes the encoding could not read were warned about once when loading; saving them as
    // U+FFFD asks first, and says how many are still there.
    void undecodableBytesAskBeforeSave()
    {
        ScriptedPrompter prompter;
        const QString file = path(QStringLiteral("latin1.txt"));
        const QByteArray original("caf\xE9 cr\xE8me br\xFBl\xE9" "e \xEF\xBF\xBD\n");
        QVERIFY(writeFile(file, original));
        Document doc;
        QVERIFY(doc.load(file, "UTF-8"));
        QCOMPARE(prompter.takeTexts().size(), 1);

        prompter.answer(Prompter::Cancel);
        QVERIFY(!doc.save());
        QStringList texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral("4 byte sequences that could not be read as UTF-8")),
                 qPrintable(texts[0]));
        QCOMPARE(readFile(file), original);

        // Two of them edited away; the U+FFFD the file held as a character does not count.
        doc.deleteText(3, 1);
        doc.deleteText(6, 1);
        prompter.answer(Prompter::Save);
        QVERIFY(doc.save());
        texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral("2 byte sequences ")), qPrintable(texts[0]));
        QCOMPARE(readFile(file), QByteArray("caf crme br\xEF\xBF\xBDl\xEF\xBF\xBD" "e \xEF\xBF\xBD\n"));
        QVERIFY(!doc.isModified());
        doc.insertText(0, QStringLiteral("x"));
        QVERIFY(doc.save());
        QVERIFY(prompter.texts().isEmpty());
    }

    // A folder whose default access list lets another user read its new files (setfacl -d -m u:12345:r): the save
    // writes a new file there, which must end with exactly the old file's access list and extended attributes,
    // nothing it took from the folder.
    void folderDefaultAccessListNotTaken_data()
    {
        QTest::addColumn<bool>("ownList");
        QTest::addColumn<bool>("userAttribute");
        QTest::newRow("no access list of its own") << false << false;
        QTest::newRow("an access list of its own") << true << false;
        QTest::newRow("a user attribute, no list") << false << true;
        QTest::newRow("an access list and a user attribute") << true << true;
    }

    void folderDefaultAccessListNotTaken()
    {
        QFETCH(bool, ownList);
        QFETCH(bool, userAttribute);
        ScriptedPrompter prompter;
        const QString folder = path(QStringLiteral("acl-%1-%2").arg(ownList).arg(userAttribute));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray folderDefault = aclValue({{AclUserObj, 7, AclNoId},
                                                   {AclUser, 4, 12345},
                                                   {AclGroupObj, 5, AclNoId},
                                                   {AclMask, 5, AclNoId},
                                                   {AclOther, 0, AclNoId}});
        if (!setAttribute(folder, "system.posix_acl_default", folderDefault))
            QSKIP(qPrintable(QStringLiteral("no access lists on this file system: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        const QString file = folder + QStringLiteral("/s.txt");
        QVERIFY(writeFile(file, "old\n"));
        // Its own list taken away, as setfacl -b does.
        ::removexattr(QFile::encodeName(file).constData(), "system.posix_acl_access");
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        if (ownList) {
            QVERIFY(setAttribute(file, "system.posix_acl_access",
                                 aclValue({{AclUserObj, 6, AclNoId},
                                           {AclUser, 6, 23456},
                                           {AclGroupObj, 4, AclNoId},
                                           {AclMask, 6, AclNoId},
                                           {AclOther, 0, AclNoId}})));
        }
        if (userAttribute && !setAttribute(file, "user.origin", "from the download folder"))
            QSKIP("this file system keeps no user attributes");
        const QMap<QByteArray, QByteArray> before = attributesOf(file);
        QCOMPARE(before.contains("system.posix_acl_access"), ownList);
        const struct stat old = statOf(file);

        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(readFile(file), QByteArray("new old\n"));
        QVERIFY(statOf(file).st_ino != old.st_ino); // replaced by a new file
        QCOMPARE(attributesOf(file), before);
        QCOMPARE(statOf(file).st_mode, old.st_mode);
        QCOMPARE(statOf(file).st_uid, old.st_uid);
        QCOMPARE(statOf(file).st_gid, old.st_gid);
    }

    // A save through a symbolic link to no file yet makes the file it names (a relative name is read against the
    // link's own folder) and keeps the link; one into a folder that does not exist is refused and makes nothing.
    void saveThroughLinkToNoFile_data()
    {
        QTest::addColumn<QString>("linkText");
        // The file made, from the row's folder; empty where the save is refused.
        QTest::addColumn<QString>("made");
        QTest::newRow("beside") << "nothere.txt" << "nothere.txt";
        QTest::newRow("in a subfolder") << "sub/nothere.txt" << "sub/nothere.txt";
        QTest::newRow("in the folder above") << "../up.txt" << "../up.txt";
        QTest::newRow("absolute") << "@/absolute.txt" << "absolute.txt";
        QTest::newRow("through another link") << "second.txt" << "sub/second-target.txt";
        QTest::newRow("in a folder that does not exist") << "nofolder/x.txt" << "";
        QTest::newRow("a loop") << "dang.txt" << "";
    }

    void saveThroughLinkToNoFile()
    {
        QFETCH(QString, linkText);
        QFETCH(QString, made);
        ScriptedPrompter prompter;
        const QString folder = path(QStringLiteral("dangling-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        linkText.replace(QLatin1Char('@'), folder);
        const QString link = folder + QStringLiteral("/dang.txt");
        QVERIFY(makeLink(linkText, link));
        QVERIFY(makeLink(QStringLiteral("sub/second-target.txt"), folder + QStringLiteral("/second.txt")));
        const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        Document doc;
        doc.setFullPath(link);
        doc.insertText(0, QStringLiteral("text\n"));
        const bool saved = doc.save();
        QCOMPARE(saved, !made.isEmpty());
        QVERIFY(QFileInfo(link).isSymLink());
        char text[4096] = {};
        QCOMPARE(QByteArray(text, int(std::max<ssize_t>(::readlink(QFile::encodeName(link).constData(), text, sizeof text), 0))),
                 QFile::encodeName(linkText));
        const QStringList texts = prompter.texts();
        if (saved) {
            QCOMPARE(texts, QStringList());
            QCOMPARE(readFile(QDir::cleanPath(folder + QLatin1Char('/') + made)), QByteArray("text\n"));
            QVERIFY(!doc.isModified());
        } else {
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts[0].startsWith(QStringLiteral("Cannot write file %1:\n").arg(link)), qPrintable(texts[0]));
            if (linkText.startsWith(QLatin1String("nofolder")))
                QVERIFY2(texts[0].contains(QStringLiteral("a folder that does not exist")), qPrintable(texts[0]));
            QVERIFY(doc.isModified());
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), entriesBefore);
        }
    }

    // No free inodes on the file system, though room for bytes: the new file of a save cannot be made. An existing
    // file is rewritten in place, its old bytes copied to the cache folder first; where the cache folder is on that
    // file system as well, or the file is new, the save is refused with a message that says what ran out.
    void noFreeInodes_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("cacheThere");
        QTest::newRow("the copy in the cache folder elsewhere") << true << false;
        QTest::newRow("no room for the copy either") << true << true;
        QTest::newRow("a new file") << false << false;
    }

    void noFreeInodes()
    {
        QFETCH(bool, existing);
        QFETCH(bool, cacheThere);
        const QString tag = QStringLiteral("%1-%2").arg(existing).arg(cacheThere);
        const QString mount = path(QStringLiteral("no-inodes-") + tag);
        QVERIFY(QDir().mkpath(mount));
        const QString file = mount + QStringLiteral("/f.txt");
        const QString cache = cacheThere ? mount + QStringLiteral("/cache") : path(QStringLiteral("no-inodes-cache-") + tag);
        IsolatedChild::Options options {1 << 20, mount, false};
        options.tmpfsInodes = 64;
        const auto result = IsolatedChild::run(
            options,
            [&] {
                if (existing)
                    writeFile(file, oldText());
                useAllInodes(mount);
            },
            [&] {
                qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
                ScriptedPrompter prompter;
                Document doc;
                if (existing && !doc.load(file))
                    return QStringList{QStringLiteral("load failed")};
                if (!existing)
                    doc.setFullPath(file);
                const ino_t inode = statOf(file).st_ino;
                doc.insertText(0, QStringLiteral("new "));
                const bool saved = doc.save();
                return QStringList{QStringLiteral("saved=%1").arg(saved),
                                   QStringLiteral("new=%1").arg(readFile(file) == "new " + oldText()),
                                   QStringLiteral("old=%1").arg(readFile(file) == oldText()),
                                   QStringLiteral("same inode=%1").arg(statOf(file).st_ino == inode)}
                       + prompter.texts();
            });
        if (!result.skipped.isEmpty())
            QSKIP(qPrintable(result.skipped));
        if (existing && !cacheThere) {
            QCOMPARE(result.report, (QStringList{QStringLiteral("saved=1"), QStringLiteral("new=1"), QStringLiteral("old=0"),
                                                 QStringLiteral("same inode=1")}));
            // The copy went with the save.
            QCOMPARE(QDir(cache + QStringLiteral("/TessolinEditor/save-backups")).entryList(QDir::Files), QStringList());
            return;
        }
        QVERIFY2(result.report.size() == 5, qPrintable(result.report.join('|')));
        QCOMPARE(result.report[0], QStringLiteral("saved=0"));
        QCOMPARE(result.report[2], QStringLiteral("old=%1").arg(existing));
        QVERIFY2(result.report[4].startsWith(QStringLiteral("Cannot write file %1:\n").arg(file)), qPrintable(result.report[4]));
        QVERIFY2(result.report[4].contains(QStringLiteral("No free inodes left on the file system of %1").arg(mount)),
                 qPrintable(result.report[4]));
    }

    // What interrupted copies of the old bytes left (NAME.save-backup.partial-XXXXXX) belongs to nobody: the file
    // was whole then. The next save of the file removes its own, beside it and in the cache folder; names that only
    // look alike, a copy still being written (it holds a lock), links and other users' files stay.
    void stalePartialCopiesGo()
    {
        ScriptedPrompter prompter;
        const QString folder = path(QStringLiteral("partials"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/f.txt");
        QVERIFY(writeFile(file, oldText()));
        // A second name: rewritten in place, so that a copy of the old bytes is made.
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".link").constData()), 0);
        const QString cacheFolder = InPlaceFile::backupFolder();
        QVERIFY(QDir().mkpath(cacheFolder));
        const QStringList stale{folder + QStringLiteral("/f.txt.save-backup.partial-Ab3dE9"),
                                folder + QStringLiteral("/f.txt.save-backup.partial-xY7Qq2"),
                                cacheFolder + QLatin1Char('/') + cacheName(file) + QStringLiteral(".partial-Cc3333")};
        QStringList kept{QStringLiteral("f.txt.save-backup.partial-abc"), QStringLiteral("f.txt.save-backup.partial-Ab3dE9x"),
                         QStringLiteral("f.txt.save-backup.partial-Ab3d.9"), QStringLiteral("g.txt.save-backup.partial-Ab3dE9"),
                         QStringLiteral("f.txt.save-backup-2.partial-Ab3dE9"), QStringLiteral("f.txt.save-backup.partial-Lk0000")};
        for (const QString &p : stale)
            QVERIFY(writeFile(p, "part of the old\n"));
        for (const QString &name : std::as_const(kept))
            QVERIFY(writeFile(folder + QLatin1Char('/') + name, "kept\n"));
        // Being written: its writer holds a lock on it.
        const int writing = ::open(QFile::encodeName(folder + QStringLiteral("/f.txt.save-backup.partial-Lk0000")).constData(),
                                   O_RDONLY | O_CLOEXEC);
        QVERIFY(writing >= 0);
        QCOMPARE(::flock(writing, LOCK_EX), 0);
        QVERIFY(makeLink(QStringLiteral("g.txt.save-backup.partial-Ab3dE9"),
                         folder + QStringLiteral("/f.txt.save-backup.partial-Sy1111")));
        kept << QStringLiteral("f.txt.save-backup.partial-Sy1111");
        if (::geteuid() == 0) {
            const QString theirs = folder + QStringLiteral("/f.txt.save-backup.partial-Ot2222");
            QVERIFY(writeFile(theirs, "theirs\n"));
            QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
            kept << QStringLiteral("f.txt.save-backup.partial-Ot2222");
        }

        Document doc;
        QVERIFY(doc.load(file));
        doc.insertText(0, QStringLiteral("new "));
        QVERIFY(doc.save());
        ::close(writing);
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(readFile(file + ".link"), "new " + oldText());
        for (const QString &p : stale)
            QVERIFY2(!QFileInfo::exists(p) && !QFileInfo(p).isSymLink(), qPrintable(p));
        QStringList expected = kept + QStringList{QStringLiteral("f.txt"), QStringLiteral("f.txt.link")};
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name), expected);
    }
};

QTEST_GUILESS_MAIN(TestDocumentSave)
#include "test_DocumentSave.moc"
