#include "FileIdentity.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

void FileIdentity::fill(const void *p)
{
    const struct stat &st = *static_cast<const struct stat *>(p);
    m_exists = true;
    m_regular = S_ISREG(st.st_mode);
    m_links = st.st_nlink;
    m_owner = st.st_uid;
    m_group = st.st_gid;
    m_mode = st.st_mode & 07777;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_size = st.st_size;
    m_modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

FileIdentity FileIdentity::of(const QString &path)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        id.m_error = errno == ENOENT ? 0 : errno;
        return id;
    }
    id.fill(&st);
    return id;
}

FileIdentity FileIdentity::ofOpen(int fd)
{
    FileIdentity id;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        id.m_error = errno;
        return id;
    }
    id.fill(&st);
    return id;
}

bool FileIdentity::sameVersion(const FileIdentity &other) const
{
    if (m_exists != other.m_exists)
        return false;
    return !m_exists
        || (m_device == other.m_device && m_inode == other.m_inode && m_size == other.m_size
            && m_modifiedNs == other.m_modifiedNs);
}

bool FileIdentity::applyTo(int fd) const
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if ((st.st_uid != m_owner || st.st_gid != m_group) && ::fchown(fd, m_owner, m_group) != 0)
        return false;
    // After the owner: changing it may clear the set-id bits.
    return ::fchmod(fd, m_mode) == 0;
}
