// The look for what saves left (copies of an old content, partial copies, new contents that never took their
// file's name) with the folders' names read once for many files: it finds what the look at each folder finds, and
// reads a folder of many files once.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "AtomicFile.h"
#include "InPlaceFile.h"
#include "LeftoverNames.h"
#include "WalkCounter.h"

namespace {

bool writeFile(const QString &path, const QByteArray &bytes = "old\n")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The name of a file's copies in the backup folder: its whole path.
QString elsewhere(const QString &file)
{
    return QString(file).replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('/'), QLatin1String("%2F"))
           + InPlaceFile::backupSuffix();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestLeftoverNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir().mkpath(InPlaceFile::backupFolder()));
        QVERIFY(InPlaceFile::backupFolder().startsWith(QFile::decodeName(qgetenv("XDG_CACHE_HOME"))));
    }

    // Copies numbered as a save numbers them, and names that only look like them; new contents with a random part
    // and without; partial copies that nobody writes and names that only look like them. The same folder twice:
    // looked at file by file, and with its names read once.
    void findsWhatEachLookFinds()
    {
        const QStringList files{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
        QStringList folders;
        for (const QString &name : {QStringLiteral("each"), QStringLiteral("once")}) {
            const QString folder = m_root.filePath(name);
            folders << folder;
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/a.txt.save-backup-3")));
            for (const QString &file : files)
                QVERIFY(writeFile(folder + QLatin1Char('/') + file, "text\n"));
            for (const char *leftover :
                 {"a.txt.save-backup", "a.txt.save-backup-2", "a.txt.save-backup-100", "a.txt.save-backup-101",
                  "a.txt.save-backup-02", "a.txt.save-backup-x", "a.txt.save-backup-2.notes", "a.txt.save-backup-",
                  "b.txt.save-backup-7", "a.txt.saving-Ab3dE9.tmp", "a.txt.saving-short.tmp",
                  "a.txt.saving-Ab3d.9.tmp", "b.txt.saving-Zz9900.tmp", "a.txt.save-backup.partial-Ab3dE9",
                  "a.txt.save-backup.partial-abc", "a.txt.save-backup-2.partial-Ab3dE9"})
                QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(leftover)));
            const QString a = elsewhere(folder + QStringLiteral("/a.txt"));
            for (const QString &copy : {a, a + QStringLiteral("-4"), a + QStringLiteral(".partial-Cc3333")})
                QVERIFY(writeFile(InPlaceFile::backupFolder() + QLatin1Char('/') + copy));
        }

        LeftoverNames names;
        for (const QString &file : files) {
            const QString each = folders[0] + QLatin1Char('/') + file;
            const QString once = folders[1] + QLatin1Char('/') + file;
            const auto inEach = [&](QStringList list) {
                list.replaceInStrings(folders[1] + QLatin1Char('/'), folders[0] + QLatin1Char('/'));
                list.replaceInStrings(elsewhere(once), elsewhere(each));
                return list;
            };
            const auto paths = [](const QList<InPlaceFile::Backup> &backups) {
                QStringList list;
                for (const InPlaceFile::Backup &backup : backups)
                    list << backup.path;
                return list;
            };
            QCOMPARE(inEach(paths(InPlaceFile::backupsOf(once, &names))), paths(InPlaceFile::backupsOf(each)));
            QCOMPARE(inEach(AtomicFile::leftoversOf(once, &names)), AtomicFile::leftoversOf(each));
            InPlaceFile::removeStalePartials(each);
            InPlaceFile::removeStalePartials(once, &names);
        }
        // Beside it the first, the second and the hundredth; in the backup folder the first and the fourth.
        QCOMPARE(InPlaceFile::backupsOf(folders[0] + QStringLiteral("/a.txt")).size(), 5);
        QCOMPARE(AtomicFile::leftoversOf(folders[0] + QStringLiteral("/a.txt")).size(), 1);
        QVERIFY(!QFile::exists(folders[0] + QStringLiteral("/a.txt.save-backup.partial-Ab3dE9")));
        QCOMPARE(entries(folders[1]), entries(folders[0]));
        QVERIFY(!QFile::exists(InPlaceFile::backupFolder() + QLatin1Char('/')
                               + elsewhere(folders[1] + QStringLiteral("/a.txt")) + QStringLiteral(".partial-Cc3333")));
    }

    // A folder of many files is read once for all of them, not once for each.
    void readsAFolderOnce()
    {
        const int n = 200;
        const QString folder = m_root.filePath(QStringLiteral("many"));
        QVERIFY(QDir().mkpath(folder));
        QStringList files;
        for (int i = 0; i < n; ++i) {
            files << folder + QStringLiteral("/f%1.txt").arg(i);
            QVERIFY(writeFile(files.last()));
        }
        QVERIFY(writeFile(folder + QStringLiteral("/f7.txt.save-backup")));
        const auto look = [&](LeftoverNames *names) {
            const int64_t before = WalkCounter::count(WalkCounter::FolderEntries);
            int found = 0;
            for (const QString &file : std::as_const(files)) {
                InPlaceFile::removeStalePartials(file, names);
                found += int(InPlaceFile::backupsOf(file, names).size() + AtomicFile::leftoversOf(file, names).size());
            }
            return std::make_pair(found, WalkCounter::count(WalkCounter::FolderEntries) - before);
        };
        LeftoverNames names;
        const auto [foundOnce, readOnce] = look(&names);
        const auto [foundEach, readEach] = look(nullptr);
        QCOMPARE(foundOnce, 1);
        QCOMPARE(foundEach, 1);
        // The folder and the backup folder, each with "." and "..".
        const qsizetype both = entries(folder).size() + entries(InPlaceFile::backupFolder()).size() + 4;
        QVERIFY2(readOnce <= both, qPrintable(QStringLiteral("%1 entries read, %2 file by file").arg(readOnce).arg(readEach)));
    }

private:
    QTemporaryDir m_root;
};

int main(int argc, char *argv[])
{
    // The backup folder in a folder of this test alone.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QCoreApplication app(argc, argv);
    TestLeftoverNames test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_LeftoverNames.moc"
