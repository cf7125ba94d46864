#include "FileIdentity.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

FileIdentity FileIdentity::of(const QString &path)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        id.m_error = errno == ENOENT ? 0 : errno;
        return id;
    }
    id.m_exists = true;
    id.m_regular = S_ISREG(st.st_mode);
    id.m_links = st.st_nlink;
    id.m_owner = st.st_uid;
    id.m_group = st.st_gid;
    id.m_mode = st.st_mode & 07777;
    return id;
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
