#include "AtomicFile.h"

#include "SystemPath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "DirScan.h"
#include "LeftoverNames.h"
#include "ShownName.h"

namespace {
void (*g_renameHook)() = nullptr;

// The file's name with the suffix, the name cut short where the two would not fit in the 255 bytes a name may have.
QString fittingName(QString name, const QString &suffix)
{
    const qsizetype room = 255 - SystemPath::encode(suffix).size();
    while (!name.isEmpty() && SystemPath::encode(name).size() > room)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name + suffix;
}

QString randomPart()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return s;
}

// What comes after the random part of the name written under until the content is whole.
const QByteArray PartSuffix = QByteArrayLiteral(".part");

// The name the new content of name is written under where it cannot be made without one, up to its random part.
QByteArray partPrefix(const QString &name)
{
    const QString placeholder = QStringLiteral("XXXXXX") + QString::fromLatin1(PartSuffix);
    const QString whole = fittingName(name, AtomicFile::temporaryInfix() + placeholder);
    return SystemPath::encode(whole).chopped(placeholder.size());
}

// Removes name in the folder dirFd when nobody writes it any more (see removeAbandoned) and, when expected is
// given, it is still that file. True when it is gone.
bool removeIfAbandoned(int dirFd, const QByteArray &name, const CopyIdentity *expected)
{
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    struct stat named {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (!expected || CopyIdentity::ofOpen(fd) == *expected) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev
        && named.st_ino == st.st_ino)
        removed = ::unlinkat(dirFd, name.constData(), 0) == 0;
    ::close(fd);
    return removed;
}
} // namespace

void AtomicFile::syncFolder(const QString &folder)
{
    const int fd = ::open(SystemPath::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

AtomicFile::AtomicFile(const QString &path)
    : m_path(QFileInfo(path).absoluteFilePath())
{
}

AtomicFile::~AtomicFile()
{
    cancelWriting();
}

QString AtomicFile::temporaryInfix()
{
    return QStringLiteral(".saving-");
}

void AtomicFile::setRenameHook(void (*hook)())
{
    g_renameHook = hook;
}

bool AtomicFile::open()
{
    // Cut at the NUL it would name another file. Every name below is this one or made from it.
    if (SystemPath::holdsNul(m_path)) {
        cancelWriting();
        m_error = SystemPath::nulError();
        return false;
    }
    cancelWriting();
    m_error.clear();
    m_errno = 0;
    const QByteArray path = SystemPath::encode(m_path);
    const bool exists = ::access(path.constData(), F_OK) == 0;
    if (exists && ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
        m_error =
            QCoreApplication::translate("AtomicFile", "Existing file %1 is not writable").arg(ShownName::of(m_path));
        return false;
    }
    // Nobody else may read the new content before it has the old file's mode.
    m_mode = exists ? 0600 : 0666;
    const QByteArray folder = SystemPath::encode(QFileInfo(m_path).absolutePath());
    // Unnamed needs /proc to be named later.
    if (::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, m_mode);
        if (m_fd >= 0) {
            m_unnamed = true;
            return true;
        }
        // Only a file system without unnamed files goes on to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return failToMake(errno);
    }
    return makeNamed();
}

bool AtomicFile::makeNamed()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString name = QFileInfo(m_path).fileName();
    // What saves killed here while they wrote so left: never whole, of no use to anyone. Looked for only here,
    // where such parts are made, so that a save where the system makes unnamed files reads no folder for them.
    removeAbandoned(folder, partPrefix(name), PartSuffix);
    for (int tries = 0; tries < 100; ++tries) {
        const QString candidate = folder + QLatin1Char('/')
            + fittingName(name, temporaryInfix() + randomPart() + QString::fromLatin1(PartSuffix));
        m_fd = ::open(SystemPath::encode(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, m_mode);
        if (m_fd >= 0) {
            // Held while it is written: one without a lock is one that nobody writes any more.
            ::flock(m_fd, LOCK_EX);
            m_temporary = candidate;
            return true;
        }
        if (errno != EEXIST)
            return failToMake(errno);
    }
    return fail(EEXIST);
}

bool AtomicFile::renameNoReplace(const QByteArray &from, const QByteArray &to, int &error)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    error = errno;
    if (error != EINVAL && error != ENOSYS)
        return false;
    // A file system without that rename: a second name cannot replace a file either.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP)
        return false;
    // Nor hard links: a plain rename where no file is seen.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        error = EEXIST;
        return false;
    }
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    error = errno;
    return false;
}

void AtomicFile::removeAbandoned(const QString &folder, const QByteArray &prefix, const QByteArray &suffix,
                                 LeftoverNames *known)
{
    const QByteArray dir = SystemPath::encode(folder);
    const std::vector<QByteArray> names =
        known ? known->startingWith(dir, prefix) : DirScan::namesStartingWith(dir, prefix);
    if (names.empty())
        return;
    const int dirFd = ::open(SystemPath::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    for (const QByteArray &name : names) {
        const QByteArray random = name.mid(prefix.size(), 6);
        if (name.size() == prefix.size() + 6 + suffix.size() && name.endsWith(suffix)
            && std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(uchar(c)); }))
            removeIfAbandoned(dirFd, name, nullptr);
    }
    ::close(dirFd);
}

bool AtomicFile::removeAbandoned(const QString &path, const CopyIdentity &expected)
{
    if (SystemPath::holdsNul(path))
        return false;
    const QFileInfo info(path);
    const int dirFd = ::open(SystemPath::encode(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno == ENOENT;
    const bool removed = removeIfAbandoned(dirFd, SystemPath::encode(info.fileName()), &expected);
    ::close(dirFd);
    return removed;
}

bool AtomicFile::nameTemporary()
{
    const QString folder = QFileInfo(m_path).absolutePath() + QLatin1Char('/');
    const QString name = QFileInfo(m_path).fileName();
    for (int tries = 0; tries < 100; ++tries) {
        const QString candidate =
            folder + fittingName(name, temporaryInfix() + randomPart() + QStringLiteral(".tmp"));
        const QByteArray encoded = SystemPath::encode(candidate);
        int error = 0;
        if (m_unnamed) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded.constData(), AT_SYMLINK_FOLLOW) != 0)
                error = errno;
        } else if (!renameNoReplace(SystemPath::encode(m_temporary), encoded, error) && error == 0) {
            error = EIO;
        }
        if (error == 0) {
            m_temporary = candidate;
            return true;
        }
        if (error != EEXIST)
            return failToMake(error);
    }
    return fail(EEXIST);
}

bool AtomicFile::commit()
{
    if (m_fd < 0)
        return false;
    if (::fsync(m_fd) != 0)
        return fail(errno);
    // Named as whole only now that it is: a file without a name gets one just before it replaces the other, and
    // one written under a name that says it is not whole takes the one that says it is.
    if (!nameTemporary())
        return false;
    if (g_renameHook)
        g_renameHook();
    if (::rename(SystemPath::encode(m_temporary).constData(), SystemPath::encode(m_path).constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    ::close(m_fd);
    m_fd = -1;
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

bool AtomicFile::fail(int error)
{
    if (m_error.isEmpty()) {
        m_errno = error;
        m_error = qt_error_string(error);
    }
    cancelWriting();
    return false;
}

bool AtomicFile::failToMake(int error)
{
    if (m_error.isEmpty()) {
        m_errno = error;
        m_error = newFileErrorText(error, QFileInfo(m_path).absolutePath());
    }
    return fail(error);
}

QString AtomicFile::newFileErrorText(int error, const QString &folder)
{
    struct statvfs vfs {};
    // Room for bytes but none for another file: "no space" alone would be belied by every free-space display.
    if (error == ENOSPC && ::statvfs(SystemPath::encode(folder).constData(), &vfs) == 0 && vfs.f_files > 0
        && vfs.f_favail == 0)
        return QCoreApplication::translate("AtomicFile", "No free inodes left on the file system of %1: no new file "
                                                         "can be made there, whatever space it has")
            .arg(ShownName::of(folder));
    return qt_error_string(error);
}

QStringList AtomicFile::leftoversOf(const QString &path, LeftoverNames *names)
{
    if (SystemPath::holdsNul(path))
        return {};
    const QFileInfo info = SystemPath::fileBehind(path);
    // The name as nameTemporary cuts it, up to the random part.
    const QString placeholder = QStringLiteral("XXXXXX.tmp");
    const QByteArray prefix =
        SystemPath::encode(fittingName(info.fileName(), temporaryInfix() + placeholder)).chopped(placeholder.size());
    QStringList found;
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QByteArray dir = SystemPath::encode(info.absolutePath());
    for (const QByteArray &name : names ? names->startingWith(dir, prefix) : DirScan::namesStartingWith(dir, prefix)) {
        if (name.size() != prefix.size() + placeholder.size() || !name.endsWith(".tmp"))
            continue;
        const QByteArray random = name.mid(prefix.size(), 6);
        if (!std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(uchar(c)); }))
            continue;
        const QString candidate = folder + QFile::decodeName(name);
        struct stat st {};
        if (::lstat(SystemPath::encode(candidate).constData(), &st) == 0 && S_ISREG(st.st_mode))
            found << candidate;
    }
    found.sort();
    return found;
}

void AtomicFile::cancelWriting()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_unnamed = false;
    if (!m_temporary.isEmpty())
        ::unlink(SystemPath::encode(m_temporary).constData());
    m_temporary.clear();
}
