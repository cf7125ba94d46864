#include "InPlaceFile.h"

#include "SystemPath.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "DirScan.h"
#include "LeftoverNames.h"
#include "SaveBackupIndex.h"
#include "ShownName.h"

namespace {
// Runs io (a pread or pwrite of the rest at offset, or a write when offset < 0) until n bytes are done.
template <typename Io>
bool allOf(Io io, qint64 n, qint64 offset, int &error)
{
    qint64 done = 0;
    while (done < n) {
        const ssize_t r = io(done, size_t(std::min<qint64>(n - done, qint64(1) << 30)), offset < 0 ? -1 : offset + done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            error = r < 0 ? errno : EIO;
            return false;
        }
        done += r;
    }
    return true;
}

bool writeAt(int fd, const char *p, qint64 n, qint64 offset, int &error)
{
    return allOf([&](qint64 done, size_t count, qint64 at) { return ::pwrite(fd, p + done, count, at); }, n, offset,
                 error);
}

bool readAt(int fd, char *p, qint64 n, int &error)
{
    return allOf([&](qint64 done, size_t count, qint64 at) { return ::pread(fd, p + done, count, at); }, n, 0, error);
}

void (*g_writeHook)() = nullptr;

// A name the file system takes: one of at most 255 bytes.
QString fittingName(const QString &name, const QString &suffix)
{
    if (SystemPath::encode(name + suffix).size() <= 250)
        return name + suffix;
    const QByteArray hash = QCryptographicHash::hash(SystemPath::encode(name), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(hash.left(16)) + suffix;
}

// At most this many copies of one file's old content lie side by side: NAME.save-backup, then -2 and on.
constexpr int MaxBackups = 100;

QString numbered(const QString &folder, const QString &name, int n)
{
    return folder + QLatin1Char('/') + (n == 1 ? name : name + QLatin1Char('-') + QString::number(n));
}

// The name of the copies in the file's own folder.
QString besideName(const QFileInfo &info)
{
    return fittingName(info.fileName(), InPlaceFile::backupSuffix());
}

// The name of the copies in the backup folder: the whole path, so that the copy tells which file it belongs to.
QString elsewhereName(const QFileInfo &info)
{
    QString escaped = info.absoluteFilePath();
    escaped.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('/'), QLatin1String("%2F"));
    return fittingName(escaped, InPlaceFile::backupSuffix());
}

// The name a copy is written under until it is whole; mkostemp fills in the X.
QString partialName(const QString &name)
{
    return fittingName(name, InPlaceFile::partialInfix() + QStringLiteral("XXXXXX"));
}

// Removes the partial copies of name in folder that nobody writes any more: exactly that name with mkostemp's
// random part.
void removePartials(const QString &folder, const QString &name, LeftoverNames *known)
{
    const QByteArray pattern = SystemPath::encode(partialName(name));
    AtomicFile::removeAbandoned(folder, pattern.chopped(6), QByteArray(), known);
}

// The names saves give their copies, beside the file and in the backup folder: NAME.save-backup, then -2 and on;
// a partial one adds ".partial-" and six letters or digits. Names too long for that are a hash of 16 digits
// instead of NAME (the partial one: instead of NAME.save-backup).
bool isWholeCopyName(const QString &path)
{
    static const QRegularExpression form(QStringLiteral("^.+\\.save-backup(-([2-9]|[1-9][0-9]+))?$"));
    const QRegularExpressionMatch m = form.match(QFileInfo(path).fileName());
    return m.hasMatch() && (m.captured(2).isEmpty() || m.captured(2).toInt() <= MaxBackups);
}

bool isPartialCopyName(const QString &path)
{
    static const QRegularExpression form(
        QStringLiteral("^(.+\\.save-backup|[0-9a-f]{16})\\.partial-[A-Za-z0-9]{6}$"));
    return form.match(QFileInfo(path).fileName()).hasMatch();
}

bool isCopyName(const QString &path)
{
    return isWholeCopyName(path) || isPartialCopyName(path);
}

} // namespace

QString InPlaceFile::backupSuffix()
{
    return QStringLiteral(".save-backup");
}

QString InPlaceFile::partialInfix()
{
    return QStringLiteral(".partial-");
}

QString InPlaceFile::backupFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/TessolinEditor/save-backups");
}

QList<InPlaceFile::Backup> InPlaceFile::backupsOf(const QString &path, LeftoverNames *names)
{
    if (SystemPath::holdsNul(path))
        return {};
    const QFileInfo info = SystemPath::fileBehind(path);
    QList<Backup> found;
    auto look = [&found, names](const QString &folder, const QString &name) {
        std::vector<int> numbers;
        if (names) {
            // Of the folder's names read once, those of the copies: the name, or the name, "-" and a number.
            const QByteArray stem = SystemPath::encode(name);
            for (const QByteArray &entry : names->startingWith(SystemPath::encode(folder), stem)) {
                if (entry.size() == stem.size()) {
                    numbers.push_back(1);
                    continue;
                }
                const QByteArray tail = entry.mid(stem.size());
                bool ok = false;
                const int n = tail.startsWith('-') ? tail.mid(1).toInt(&ok) : 0;
                if (ok && n >= 2 && n <= MaxBackups && tail == "-" + QByteArray::number(n))
                    numbers.push_back(n);
            }
            std::sort(numbers.begin(), numbers.end());
        } else {
            for (int n = 1; n <= MaxBackups; ++n)
                numbers.push_back(n);
        }
        for (int n : numbers) {
            const QString candidate = numbered(folder, name, n);
            const CopyIdentity id = CopyIdentity::of(candidate);
            if (id.isValid() && id.isRegular())
                found << Backup{candidate, id};
        }
    };
    look(info.absolutePath(), besideName(info));
    const QString folder = backupFolder();
    if (!folder.isEmpty())
        look(folder, elsewhereName(info));
    // Those a save under another name of the file left; partial ones are recorded too, and go elsewhere.
    for (const SaveBackupIndex::Record &recorded : SaveBackupIndex::recordsOf(path, isCopyName)) {
        const bool known = std::any_of(found.cbegin(), found.cend(),
                                       [&recorded](const Backup &b) { return b.identity == recorded.identity; });
        if (!known && isWholeCopyName(recorded.path))
            found << Backup{recorded.path, recorded.identity};
    }
    return found;
}

void InPlaceFile::removeStalePartials(const QString &path, LeftoverNames *names)
{
    if (SystemPath::holdsNul(path))
        return;
    const QFileInfo info = SystemPath::fileBehind(path);
    removePartials(info.absolutePath(), besideName(info), names);
    const QString folder = backupFolder();
    if (!folder.isEmpty())
        removePartials(folder, elsewhereName(info), names);
    // Those that saves under the file's other names left.
    for (const SaveBackupIndex::Record &recorded : SaveBackupIndex::recordsOf(path, isCopyName)) {
        if (isPartialCopyName(recorded.path) && AtomicFile::removeAbandoned(recorded.path, recorded.identity))
            SaveBackupIndex::remove(path, recorded.path);
    }
}

bool InPlaceFile::discardBackup(const QString &path, const Backup &backup, QString &errorText)
{
    if (SystemPath::holdsNul(backup.path)) {
        errorText = SystemPath::nulError();
        return false;
    }
    int error = 0;
    if (!backup.identity.isRegular() || !backup.identity.removeIfSame(backup.path, error)) {
        errorText = error == ESTALE || !backup.identity.isRegular()
            ? QCoreApplication::translate("InPlaceFile", "It is no longer the copy that was found")
            : qt_error_string(error);
        return false;
    }
    SaveBackupIndex::remove(path, backup.path);
    return true;
}

bool InPlaceFile::discardBackup(const QString &path, const QString &backup, QString &errorText)
{
    if (SystemPath::holdsNul(backup)) {
        errorText = SystemPath::nulError();
        return false;
    }
    for (const Backup &b : backupsOf(path)) {
        if (b.path == backup)
            return discardBackup(path, b, errorText);
    }
    errorText = QCoreApplication::translate("InPlaceFile", "It is no copy of the old text of %1")
                    .arg(ShownName::of(path));
    return false;
}

void InPlaceFile::setWriteHook(void (*hook)())
{
    g_writeHook = hook;
}

bool InPlaceFile::writeAll(int fd, const char *data, qint64 n, int &error)
{
    return allOf([&](qint64 done, size_t count, qint64) { return ::write(fd, data + done, count); }, n, -1, error);
}

InPlaceFile::~InPlaceFile()
{
    rollback();
}

bool InPlaceFile::open(const QString &path, qint64 newSize)
{
    m_error.clear();
    m_written = 0;
    m_touched = false;
    m_oldVersion = FileIdentity();
    m_restoredVersion = FileIdentity();
    // Cut at the NUL it would name another file.
    if (SystemPath::holdsNul(path)) {
        m_error = SystemPath::nulError();
        return false;
    }
    const QByteArray name = SystemPath::encode(path);
    // Reading the old bytes for the copy is no use of the file: its access time stays (where the system lets it).
    m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOATIME);
    if (m_fd < 0 && errno == EPERM)
        m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(m_fd, &st) != 0) {
        error = errno;
    } else {
        m_oldSize = st.st_size;
        m_oldTimes[0] = st.st_atim;
        m_oldTimes[1] = st.st_mtim;
        m_oldVersion = FileIdentity::ofOpen(m_fd);
        try {
            m_old.resize(m_oldSize);
        } catch (const std::bad_alloc &) {
        }
        if (m_old.size() != m_oldSize)
            error = ENOMEM;
        else if (!readAt(m_fd, m_old.data(), m_oldSize, error))
            m_old.clear();
    }
    if (error != 0) {
        m_error = qt_error_string(error);
        close();
        return false;
    }
    // The copy first: until it is on disk nothing of the file changes, not even its times.
    if (!makeBackup(path)) {
        m_restoredVersion = FileIdentity::ofOpen(m_fd);
        close();
        return false;
    }
    if (!reserve(newSize)) {
        restoreSizeAndTimes(false);
        removeBackup();
        close();
        return false;
    }
    return true;
}

bool InPlaceFile::makeBackup(const QString &path)
{
    const QFileInfo info(path);
    // Those an interrupted copy left are of no use to anyone: they go before another is made.
    removeStalePartials(path);
    int error = 0;
    if (writeBackup(info.absolutePath(), besideName(info), error))
        return true;
    const QString errorText = AtomicFile::newFileErrorText(error, info.absolutePath());
    const QString folder = backupFolder();
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        ::chmod(SystemPath::encode(folder).constData(), 0700);
        if (writeBackup(folder, elsewhereName(info), error))
            return true;
    }
    m_error = QCoreApplication::translate("InPlaceFile", "No copy of the old content could be written first: %1")
                  .arg(errorText);
    return false;
}

bool InPlaceFile::writeBackup(const QString &folder, const QString &name, int &error)
{
    // Written under a name of its own first: a copy cut short by a crash or a full disk must never
    // carry the name that says it holds all of the old bytes.
    const QString partial = partialName(name);
    QByteArray temporary = SystemPath::encode(folder + QLatin1Char('/') + partial);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // Held until it is named or dropped: a partial copy without a lock is one that nobody writes any more.
    ::flock(fd, LOCK_EX);
    const CopyIdentity identity = CopyIdentity::ofOpen(fd);
    const QString partialPath = QFile::decodeName(temporary);
    // Recorded by the file (best effort: without a cache folder only the name saved under finds it), so that an
    // open or a save by any of the file's names removes what a crash leaves of it.
    SaveBackupIndex::add(m_fd, partialPath, identity);
    bool written = writeAll(fd, m_old.constData(), m_old.size(), error);
    if (written && ::fsync(fd) != 0) {
        error = errno;
        written = false;
    }
    ::close(fd);
    if (written) {
        // A copy left by an earlier crash stays: it may be the only good one.
        for (int n = 1; n <= MaxBackups; ++n) {
            const QString candidate = numbered(folder, name, n);
            if (!AtomicFile::renameNoReplace(temporary, SystemPath::encode(candidate), error)) {
                if (error == EEXIST)
                    continue;
                break;
            }
            AtomicFile::syncFolder(folder);
            m_backup = candidate;
            m_backupIdentity = identity;
            // Before the file changes, so that a crash on the way is told whichever name opens the file next.
            SaveBackupIndex::add(m_fd, m_backup, identity);
            SaveBackupIndex::remove(m_fd, partialPath);
            return true;
        }
    }
    ::unlink(temporary.constData());
    SaveBackupIndex::remove(m_fd, partialPath);
    return false;
}

void InPlaceFile::removeBackup()
{
    if (!m_backup.isEmpty()) {
        int error = 0;
        m_backupIdentity.removeIfSame(m_backup, error);
        SaveBackupIndex::remove(m_fd, m_backup);
    }
    m_backup.clear();
    m_backupIdentity = CopyIdentity();
}

bool InPlaceFile::reserve(qint64 newSize)
{
    if (newSize <= m_oldSize)
        return true;
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, m_oldSize, newSize - m_oldSize) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        m_error = qt_error_string(errno);
        return false;
    }
    // No preallocation on this file system: zeros after the old end take the room instead.
    static const char zeros[64 * 1024] = {};
    int error = 0;
    for (qint64 at = m_oldSize; at < newSize; at += qint64(sizeof zeros)) {
        if (!writeAt(m_fd, zeros, std::min<qint64>(sizeof zeros, newSize - at), at, error)) {
            m_error = qt_error_string(error);
            return false;
        }
    }
    return true;
}

bool InPlaceFile::write(const char *data, qint64 n)
{
    if (m_fd < 0)
        return false;
    int error = 0;
    // A write that fails may have changed some bytes already.
    m_touched = true;
    if (!writeAt(m_fd, data, n, m_written, error))
        return fail(error);
    m_written += n;
    if (g_writeHook)
        g_writeHook();
    return true;
}

bool InPlaceFile::commit()
{
    if (m_fd < 0)
        return false;
    if (::ftruncate(m_fd, m_written) != 0 || ::fdatasync(m_fd) != 0)
        return fail(errno);
    // The new content is on disk: the copy of the old one is no longer needed.
    removeBackup();
    m_old.clear();
    close();
    return true;
}

bool InPlaceFile::fail(int error)
{
    if (m_error.isEmpty())
        m_error = qt_error_string(error);
    rollback();
    return false;
}

void InPlaceFile::rollback()
{
    if (m_fd < 0)
        return;
    // Within the old size every block is still the file's: the old bytes need no new room.
    int error = 0;
    bool restored = !m_touched || writeAt(m_fd, m_old.constData(), m_oldSize, 0, error);
    restored = restoreSizeAndTimes(m_touched) && restored;
    if (!restored)
        m_restoredVersion = FileIdentity();
    if (restored) {
        removeBackup();
    } else if (!m_backup.isEmpty()) {
        m_error += QLatin1Char('\n')
            + QCoreApplication::translate("InPlaceFile", "The old content is kept in %1").arg(ShownName::of(m_backup));
        m_backup.clear();
    }
    m_old.clear();
    close();
}

bool InPlaceFile::restoreSizeAndTimes(bool changed)
{
    struct stat st {};
    bool ok = ::fstat(m_fd, &st) == 0;
    // Cutting moves the modification time even at the same size: only where bytes were written or the size
    // differs. Room taken beyond the end without a write stays until the next save cuts the file.
    if (ok && (changed || st.st_size != m_oldSize)) {
        ok = ::ftruncate(m_fd, m_oldSize) == 0;
        changed = true;
    }
    if (changed) {
        ok = ::fdatasync(m_fd) == 0 && ok;
        // Refused to anyone but the owner: the file then keeps a new time, which restoredVersion tells.
        ::futimens(m_fd, m_oldTimes);
    }
    m_restoredVersion = ok ? FileIdentity::ofOpen(m_fd) : FileIdentity();
    return ok;
}

void InPlaceFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
