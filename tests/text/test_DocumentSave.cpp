#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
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
#include "ScriptedPrompter.h"
#include "TestFiles.h"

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
                ScriptedPrompter prompter;
                Document doc;
                if (!doc.load(file))
                    return QStringList{QStringLiteral("load failed")};
                doc.insertText(0, QStringLiteral("new "));
                AtomicFile::setRenameHook([] { ::raise(SIGKILL); });
                return QStringList{QStringLiteral("saved=%1").arg(doc.save())} + prompter.texts();
            });
        QVERIFY(crashed.skipped.isEmpty());
        QCOMPARE(crashed.report.size(), 1);
        QVERIFY2(crashed.report[0].startsWith(QStringLiteral("child ended")), qPrintable(crashed.report.join('|')));
        QCOMPARE(readFile(file), oldText());
        const QStringList names = QDir(folder).entryList(QDir::Files);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names[0], QStringLiteral("big.txt"));
        const QRegularExpression temporary(QStringLiteral("^big\\.txt\\.saving-[A-Za-z0-9]{6}\\.tmp$"));
        QVERIFY2(temporary.match(names[1]).hasMatch(), qPrintable(names[1]));
        QCOMPARE(readFile(folder + QLatin1Char('/') + names[1]), "new " + oldText());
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
            ScriptedPrompter prompter;
            Document doc;
            if (!doc.load(file))
                return QStringList{QStringLiteral("load failed")};
            doc.insertText(0, added);
            if (crash)
                InPlaceFile::setWriteHook([] { ::raise(SIGKILL); });
            return QStringList{QStringLiteral("saved=%1").arg(doc.save())} + prompter.texts();
        };
        const auto crashed = IsolatedChild::run({0, QString(), true}, setup, [&] { return save(true); });
        QVERIFY(crashed.skipped.isEmpty());
        QCOMPARE(crashed.report.size(), 1);
        QVERIFY2(crashed.report[0].startsWith(QStringLiteral("child ended")), qPrintable(crashed.report.join('|')));

        const QByteArray onDisk = readFile(file);
        QVERIFY(onDisk != oldText());
        QVERIFY(onDisk != newText);
        const QString copyFolder = readOnlyFolder ? cache + QStringLiteral("/TessolinEditor/save-backups") : folder;
        const QString copyName = readOnlyFolder ? QString(file).replace(QLatin1Char('/'), QLatin1String("%2F")) + QStringLiteral(".save-backup")
                                                : QStringLiteral("f.txt.save-backup");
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
                ScriptedPrompter prompter;
                Document doc;
                if (!doc.load(file))
                    return QStringList{QStringLiteral("load failed")};
                // Shorter, so that no room is taken for it: the copy is the first write.
                doc.deleteText(0, 21);
                const rlimit noCore {0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                const rlimit size {limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &size);
                // The system's default: the write past the limit ends the process.
                std::signal(SIGXFSZ, SIG_DFL);
                return QStringList{QStringLiteral("saved=%1").arg(doc.save())} + prompter.texts();
            });
        if (readOnlyFolder)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY(result.skipped.isEmpty());
        QCOMPARE(result.report.size(), 1);
        QVERIFY2(result.report[0].startsWith(QStringLiteral("child ended")), qPrintable(result.report.join('|')));

        QCOMPARE(readFile(file), old);
        const QString copyFolder = readOnlyFolder ? cache + QStringLiteral("/TessolinEditor/save-backups") : folder;
        const QString copyName = readOnlyFolder ? QString(file).replace(QLatin1Char('/'), QLatin1String("%2F")) + QStringLiteral(".save-backup")
                                                : QStringLiteral("f.txt.save-backup");
        QVERIFY2(!QFileInfo::exists(copyFolder + QLatin1Char('/') + copyName),
                 qPrintable(QDir(copyFolder).entryList(QDir::Files).join(QLatin1Char(' '))));
        // What was written is there, under a name that says it is not whole.
        const QStringList parts = QDir(copyFolder).entryList({copyName + QStringLiteral(".partial-*")}, QDir::Files);
        QCOMPARE(parts.size(), 1);
        QCOMPARE(QFileInfo(copyFolder + QLatin1Char('/') + parts[0]).size(), qint64(limit));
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
        QVERIFY2(texts[0].contains(QStringLiteral(" holds %1 byte sequence(s) ").arg(2 * count)), qPrintable(texts[0]));

        prompter.answer(Prompter::Cancel);
        QVERIFY(!doc.save());
        texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral("%1 character(s) will be written with other bytes").arg(2 * count)),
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
        QVERIFY2(texts[0].contains(QStringLiteral("4 byte sequence(s) that could not be read as UTF-8")),
                 qPrintable(texts[0]));
        QCOMPARE(readFile(file), original);

        // Two of them edited away; the U+FFFD the file held as a character does not count.
        doc.deleteText(3, 1);
        doc.deleteText(6, 1);
        prompter.answer(Prompter::Save);
        QVERIFY(doc.save());
        texts = prompter.takeTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral("2 byte sequence(s) ")), qPrintable(texts[0]));
        QCOMPARE(readFile(file), QByteArray("caf crme br\xEF\xBF\xBDl\xEF\xBF\xBD" "e \xEF\xBF\xBD\n"));
        QVERIFY(!doc.isModified());
        doc.insertText(0, QStringLiteral("x"));
        QVERIFY(doc.save());
        QVERIFY(prompter.texts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDocumentSave)
#include "test_DocumentSave.moc"
