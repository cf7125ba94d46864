#include "DirScan.h"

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
    if (dirFd)
        *dirFd = -1;
    entries.clear();
    const QByteArray path = QFile::encodeName(dir);
    DIR *d = ::opendir(path.constData());
    if (!d) {
        errorText = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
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
        const char *name = e->d_name;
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
        entries.push_back({QFile::decodeName(name), kind});
    }
    const int readError = errno;
    if (dirFd && readError == 0)
        *dirFd = ::fcntl(::dirfd(d), F_DUPFD_CLOEXEC, 0);
    ::closedir(d);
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
