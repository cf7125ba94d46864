#include "FileIdentity.h"

#include "SystemPath.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The names of the extended attributes of path (NUL-separated); false with errno set.
bool attributeNames(const QByteArray &path, QByteArray &names)
{
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t n = ::listxattr(path.constData(), nullptr, 0);
        if (n < 0)
            return errno == ENOTSUP; // a file system without them has none to keep
        names.resize(n);
        if (n == 0)
            return true;
        const ssize_t m = ::listxattr(path.constData(), names.data(), size_t(n));
        if (m >= 0) {
            names.resize(m);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    errno = EAGAIN;
    return false;
}

// The value of one attribute of path (getValue) or of fd.
template <typename Get>
bool attributeValue(Get get, QByteArray &value)
{
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t n = get(nullptr, 0);
        if (n < 0)
            return false;
        value.resize(n);
        if (n == 0)
            return true;
        const ssize_t m = get(value.data(), size_t(n));
        if (m >= 0) {
            value.resize(m);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    errno = EAGAIN;
    return false;
}

// Gives fd every extended attribute that the file at path has; those it has already with the same value (a
// security label the system gave it) are left alone.
bool copyAttributes(const QString &from, int fd)
{
    const QByteArray path = SystemPath::encode(from);
    QByteArray names;
    if (!attributeNames(path, names))
        return false;
    QByteArray value;
    QByteArray present;
    for (qsizetype at = 0; at < names.size();) {
        const char *name = names.constData() + at;
        at += qsizetype(std::strlen(name)) + 1;
        if (!attributeValue([&](void *v, size_t n) { return ::getxattr(path.constData(), name, v, n); }, value)) {
            if (errno == ENODATA)
                continue; // gone meanwhile
            return false;
        }
        if (attributeValue([&](void *v, size_t n) { return ::fgetxattr(fd, name, v, n); }, present)
            && present == value)
            continue;
        if (::fsetxattr(fd, name, value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}
} // namespace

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
    // A name holding a NUL names no file, and never the one its bytes before the NUL name.
    if (SystemPath::holdsNul(path)) {
        id.m_error = EINVAL;
        return id;
    }
    if (::stat(SystemPath::encode(path).constData(), &st) != 0) {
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

bool FileIdentity::applyTo(int fd, const QString &attributesFrom) const
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if ((st.st_uid != m_owner || st.st_gid != m_group) && ::fchown(fd, m_owner, m_group) != 0)
        return false;
    // After the owner, which drops some of them (file capabilities), and before the mode, which an access
    // list would change.
    if (!attributesFrom.isEmpty() && !copyAttributes(attributesFrom, fd))
        return false;
    // After the owner: changing it may clear the set-id bits.
    return ::fchmod(fd, m_mode) == 0;
}
