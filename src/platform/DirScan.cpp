/*
 * Reads folders with opendir and readdir and counts every entry read in WalkCounter. Each entry is
 * classified by the type the folder gives, and fstatat is asked only for links and unknown types.
 * list can keep a duplicate of the folder descriptor. OpenablePath then reaches entries relative
 * to it, going through /proc/self/fd when a name's bytes do not survive a QString. The name-only
 * scans compare bytes and classify nothing.
 */
#include "DirScan.h"

#include "SystemPath.h"
#include "WalkCounter.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {
DirScan::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return DirScan::Kind::File;
    if (S_ISDIR(mode))
        return DirScan::Kind::Folder;
    return DirScan::Kind::Other;
}
} // namespace

bool DirScan::list(const QString &dir, std::vector<Entry> &entries, Id &id, QString &errorText, int *dirFd)
{
    return list(QFile::encodeName(dir), entries, id, errorText, dirFd);
}

bool DirScan::list(const QByteArray &path, std::vector<Entry> &entries, Id &id, QString &errorText, int *dirFd)
{
    // On every failure *dirFd stays -1, so passing it to closeDir does nothing.
    if (dirFd)
        *dirFd = -1;
    entries.clear();
    // Cut at the NUL it would name another folder.
    if (path.contains('\0')) {
        errorText = SystemPath::nulError();
        return false;
    }
    DIR *d = ::opendir(path.constData());
    if (!d) {
        errorText = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    // When fstat fails, id keeps whatever values it held before.
    if (::fstat(::dirfd(d), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    for (;;) {
        // readdir tells its end from an error by errno alone.
        errno = 0;
        const dirent *e = ::readdir(d);
        if (!e)
            break;
        WalkCounter::add(WalkCounter::FolderEntries, 1);
        const char *name = e->d_name;
        // Only the exact names "." and ".." are skipped; ".x" or "..." are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        Kind kind;
        switch (e->d_type) {
        case DT_REG: kind = Kind::File; break;
        case DT_DIR: kind = Kind::Folder; break;
        case DT_LNK:
        case DT_UNKNOWN:
            // Links are followed; file systems without types in their entries are asked.
            kind = ::fstatat(::dirfd(d), name, &st, 0) == 0 ? kindOf(st.st_mode) : Kind::Broken;
            break;
        default: kind = Kind::Other; break;
        }
        const QByteArray raw(name);
        entries.push_back({QFile::decodeName(raw), raw, kind});
    }
    // Saved before closedir, which may change errno.
    const int readError = errno;
    // Duplicated only after a complete read, because closedir closes the original; if fcntl fails,
    // *dirFd is -1.
    if (dirFd && readError == 0)
        *dirFd = ::fcntl(::dirfd(d), F_DUPFD_CLOEXEC, 0);
    ::closedir(d);
    // The result is false here even though entries keeps what was read before the error.
    if (readError != 0) {
        errorText = QString::fromLocal8Bit(std::strerror(readError));
        return false;
    }
    return true;
}

void DirScan::closeDir(int dirFd)
{
    if (dirFd >= 0)
        ::close(dirFd);
}

std::vector<QByteArray> DirScan::namesStartingWith(const QByteArray &dir, const QByteArray &prefix)
{
    std::vector<QByteArray> names;
    DIR *d = ::opendir(dir.constData());
    if (!d)
        return names;
    // A readdir error ends the loop like the end does, and the names found so far are returned.
    while (const dirent *e = ::readdir(d)) {
        WalkCounter::add(WalkCounter::FolderEntries, 1);
        // An empty prefix matches every name, "." and ".." included.
        if (std::strncmp(e->d_name, prefix.constData(), size_t(prefix.size())) == 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

std::vector<QByteArray> DirScan::namesHolding(const QByteArray &dir, const std::vector<QByteArray> &marks)
{
    std::vector<QByteArray> names;
    DIR *d = ::opendir(dir.constData());
    if (!d)
        return names;
    while (const dirent *e = ::readdir(d)) {
        WalkCounter::add(WalkCounter::FolderEntries, 1);
        const size_t length = std::strlen(e->d_name);
        for (const QByteArray &mark : marks) {
            // The first mark found is enough, so each name is listed at most once.
            if (::memmem(e->d_name, length, mark.constData(), size_t(mark.size()))) {
                names.emplace_back(e->d_name, qsizetype(length));
                break;
            }
        }
    }
    ::closedir(d);
    return names;
}

DirScan::OpenablePath::OpenablePath(int dirFd, const QString &name, const QByteArray &raw)
{
    // The name encodes back to the same bytes, so the name relative to dirFd opens the entry.
    if (QFile::encodeName(name) == raw) {
        m_path = name;
        m_dirFd = dirFd;
        return;
    }
    // A handle that only names the file: it opens nothing, so a FIFO does not block here either.
    m_handle = ::openat(dirFd >= 0 ? dirFd : AT_FDCWD, raw.constData(), O_PATH | O_CLOEXEC);
    // If openat fails, m_path stays empty.
    if (m_handle >= 0)
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_handle);
}

DirScan::OpenablePath::~OpenablePath()
{
    if (m_handle >= 0)
        ::close(m_handle);
}
