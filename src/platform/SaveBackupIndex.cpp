#include "SaveBackupIndex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "DirScan.h"
#include "SystemPath.h"

namespace {
// A name for the file that no other file has at the same time: the birth time tells a reused inode from the old.
QString keyOf(const struct statx &st)
{
    if (st.stx_mask & STATX_BTIME)
        return QStringLiteral("i%1-b%2.%3").arg(st.stx_ino).arg(st.stx_btime.tv_sec).arg(st.stx_btime.tv_nsec);
    return QStringLiteral("d%1.%2-i%3").arg(st.stx_dev_major).arg(st.stx_dev_minor).arg(st.stx_ino);
}

QString keyOfOpen(int fd)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return QString();
    return keyOf(st);
}

QString keyOfPath(const QString &path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, SystemPath::encode(path).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return QString();
    return keyOf(st);
}

// The records of one copy start with a name made from the copy's path; its identity follows.
QByteArray pathHash(const QString &backup)
{
    return QCryptographicHash::hash(SystemPath::encode(backup), QCryptographicHash::Sha1).toHex().left(16);
}

QByteArray entryName(const QString &backup, const CopyIdentity &identity)
{
    return pathHash(backup) + '-' + identity.token();
}

// A folder of records that no one but this user can have written: one another user may write to (a cache kept
// across a change of user) could name any file.
bool writableByUserAlone(const QByteArray &dir)
{
    struct stat st {};
    return ::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where the symbolic link at path points; empty when it is none.
QByteArray linkTarget(const QByteArray &path)
{
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
    return n > 0 && n < target.size() ? target.left(n) : QByteArray();
}
} // namespace

QString SaveBackupIndex::folder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/TessolinEditor/save-backup-index");
}

bool SaveBackupIndex::add(int fd, const QString &backup, const CopyIdentity &identity)
{
    if (SystemPath::holdsNul(backup) || !identity.isValid())
        return false;
    const QString base = folder();
    const QString key = keyOfOpen(fd);
    if (base.isEmpty() || key.isEmpty() || !QDir().mkpath(base))
        return false;
    // The records name the user's files.
    ::chmod(SystemPath::encode(base).constData(), 0700);
    const QString dir = base + QLatin1Char('/') + key;
    if (::mkdir(SystemPath::encode(dir).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const QByteArray target = SystemPath::encode(backup);
    const QByteArray record = SystemPath::encode(dir) + '/' + entryName(backup, identity);
    if (::symlink(target.constData(), record.constData()) != 0) {
        if (errno != EEXIST)
            return false;
        if (linkTarget(record) != target) {
            // One under the same short name.
            ::unlink(record.constData());
            if (::symlink(target.constData(), record.constData()) != 0)
                return false;
        }
    }
    AtomicFile::syncFolder(dir);
    AtomicFile::syncFolder(base);
    return true;
}

void SaveBackupIndex::remove(const QString &key, const QByteArray &entryName)
{
    const QByteArray dir = SystemPath::encode(folder() + QLatin1Char('/') + key);
    ::unlink((dir + '/' + entryName).constData());
    // Kept while other copies of the file are recorded in it.
    ::rmdir(dir.constData());
}

namespace {
// The records in the folder dir that link to backup.
std::vector<QByteArray> recordsNaming(const QByteArray &dir, const QString &backup)
{
    std::vector<QByteArray> found;
    const QByteArray target = SystemPath::encode(backup);
    for (const QByteArray &name : DirScan::namesStartingWith(dir, pathHash(backup) + '-')) {
        if (linkTarget(dir + '/' + name) == target)
            found.push_back(name);
    }
    return found;
}
} // namespace

void SaveBackupIndex::remove(int fd, const QString &backup)
{
    const QString key = keyOfOpen(fd);
    if (folder().isEmpty() || key.isEmpty() || SystemPath::holdsNul(backup))
        return;
    for (const QByteArray &name : recordsNaming(SystemPath::encode(folder() + QLatin1Char('/') + key), backup))
        remove(key, name);
}

void SaveBackupIndex::remove(const QString &path, const QString &backup)
{
    const QString base = folder();
    if (base.isEmpty() || SystemPath::holdsNul(path) || SystemPath::holdsNul(backup))
        return;
    const QString key = keyOfPath(path);
    if (!key.isEmpty()) {
        const std::vector<QByteArray> names = recordsNaming(SystemPath::encode(base + QLatin1Char('/') + key), backup);
        for (const QByteArray &name : names)
            remove(key, name);
        if (!names.empty())
            return;
    }
    // The file is gone or is another now: its record is found by the copy it names.
    std::vector<DirScan::Entry> keys;
    DirScan::Id id;
    QString errorText;
    if (!DirScan::list(base, keys, id, errorText))
        return;
    for (const DirScan::Entry &k : keys) {
        for (const QByteArray &name : recordsNaming(SystemPath::encode(base) + '/' + k.raw, backup))
            remove(QFile::decodeName(k.raw), name);
    }
}

QList<SaveBackupIndex::Record> SaveBackupIndex::recordsOf(const QString &path,
                                                          const std::function<bool(const QString &)> &wellNamed)
{
    QList<Record> found;
    const QString base = folder();
    const QString key = keyOfPath(path);
    if (base.isEmpty() || key.isEmpty())
        return found;
    const QByteArray dir = SystemPath::encode(base + QLatin1Char('/') + key);
    // No folder for the file: the usual case, one failed look-up.
    const std::vector<QByteArray> names = DirScan::namesStartingWith(dir, QByteArray());
    // Neither told nor dropped.
    if (names.empty() || !writableByUserAlone(SystemPath::encode(base)) || !writableByUserAlone(dir))
        return found;
    for (const QByteArray &name : names) {
        if (name == "." || name == "..")
            continue;
        const QByteArray target = linkTarget(dir + '/' + name);
        // Records are links; anything else here is none of them and stays as it is.
        if (target.isEmpty())
            continue;
        const QString backup = QFile::decodeName(target);
        const qsizetype dash = name.indexOf('-');
        const CopyIdentity recorded = dash < 0 ? CopyIdentity() : CopyIdentity::fromToken(name.mid(dash + 1));
        bool stale = !recorded.isValid() || !target.startsWith('/') || SystemPath::encode(backup) != target
                     || name.left(dash) != pathHash(backup);
        if (!stale) {
            int error = 0;
            const CopyIdentity now = CopyIdentity::of(backup, &error);
            // Not to be told now, nor dropped: it may be there again once its folder can be read.
            if (!now.isValid() && error != ENOENT && error != ENOTDIR)
                continue;
            stale = now != recorded || !wellNamed(backup);
        }
        if (stale) {
            remove(key, name);
            continue;
        }
        found << Record{backup, recorded};
    }
    std::sort(found.begin(), found.end(), [](const Record &a, const Record &b) { return a.path < b.path; });
    return found;
}
