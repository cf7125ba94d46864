#include "SaveBackupIndex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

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

// The record of one copy: a name made from the copy's path.
QByteArray entryName(const QString &backup)
{
    return QCryptographicHash::hash(SystemPath::encode(backup), QCryptographicHash::Sha1).toHex().left(16);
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

bool SaveBackupIndex::add(int fd, const QString &backup)
{
    if (SystemPath::holdsNul(backup))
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
    const QByteArray record = SystemPath::encode(dir) + '/' + entryName(backup);
    if (::symlink(target.constData(), record.constData()) != 0) {
        if (errno != EEXIST)
            return false;
        if (linkTarget(record) != target) {
            // A record of another copy gone meanwhile, or one under the same short name.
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

void SaveBackupIndex::remove(int fd, const QString &backup)
{
    const QString key = keyOfOpen(fd);
    if (!folder().isEmpty() && !key.isEmpty())
        remove(key, entryName(backup));
}

void SaveBackupIndex::remove(const QString &path, const QString &backup)
{
    const QString base = folder();
    if (base.isEmpty() || SystemPath::holdsNul(path) || SystemPath::holdsNul(backup))
        return;
    const QByteArray name = entryName(backup);
    const QByteArray target = SystemPath::encode(backup);
    const QString key = keyOfPath(path);
    if (!key.isEmpty() && linkTarget(SystemPath::encode(base + QLatin1Char('/') + key) + '/' + name) == target) {
        remove(key, name);
        return;
    }
    // The file is gone or is another now: its record is found by the copy it names.
    std::vector<DirScan::Entry> keys;
    DirScan::Id id;
    QString errorText;
    if (!DirScan::list(base, keys, id, errorText))
        return;
    for (const DirScan::Entry &k : keys) {
        if (linkTarget(SystemPath::encode(base) + '/' + k.raw + '/' + name) == target)
            remove(QFile::decodeName(k.raw), name);
    }
}

QStringList SaveBackupIndex::backupsOf(const QString &path)
{
    QStringList found;
    const QString base = folder();
    const QString key = keyOfPath(path);
    if (base.isEmpty() || key.isEmpty())
        return found;
    const QByteArray dir = SystemPath::encode(base + QLatin1Char('/') + key);
    std::vector<DirScan::Entry> entries;
    DirScan::Id id;
    QString errorText;
    // No folder for the file: the usual case, one failed look-up.
    if (!DirScan::list(dir, entries, id, errorText))
        return found;
    for (const DirScan::Entry &e : entries) {
        const QByteArray target = linkTarget(dir + '/' + e.raw);
        struct stat st {};
        if (!target.isEmpty() && ::lstat(target.constData(), &st) == 0) {
            if (S_ISREG(st.st_mode))
                found << QFile::decodeName(target);
        } else if (target.isEmpty() || errno == ENOENT || errno == ENOTDIR) {
            remove(key, e.raw);
        }
    }
    found.sort();
    return found;
}
