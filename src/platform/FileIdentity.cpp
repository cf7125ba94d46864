#include "FileIdentity.h"

#include "SystemPath.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The names of the extended attributes that list gives (NUL-separated); false with errno set.
template <typename List>
bool attributeNames(List list, QByteArray &names)
{
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t n = list(nullptr, 0);
        if (n < 0)
            return errno == ENOTSUP; // a file system without them has none to keep
        names.resize(n);
        if (n == 0)
            return true;
        const ssize_t m = list(names.data(), size_t(n));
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

bool attributeNames(const QByteArray &path, QByteArray &names)
{
    return attributeNames([&](char *list, size_t n) { return ::listxattr(path.constData(), list, n); }, names);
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

// The names in a NUL-separated list, for looking up.
QList<QByteArray> splitNames(const QByteArray &names)
{
    QList<QByteArray> list = names.split('\0');
    list.removeAll(QByteArray());
    return list;
}

// Gives fd exactly the extended attributes that the file at path has: those it has already with the same value
// (a security label the system gave it) are left alone, and those it took from its folder and the file lacks (an
// access list made from the folder's default one) are taken away.
bool copyAttributes(const QString &from, int fd)
{
    const QByteArray path = SystemPath::encode(from);
    QByteArray names;
    if (!attributeNames(path, names))
        return false;
    const QList<QByteArray> wanted = splitNames(names);
    QByteArray ownNames;
    if (!attributeNames([&](char *list, size_t n) { return ::flistxattr(fd, list, n); }, ownNames))
        return false;
    for (const QByteArray &name : splitNames(ownNames)) {
        if (!wanted.contains(name) && ::fremovexattr(fd, name.constData()) != 0 && errno != ENODATA)
            return false;
    }
    QByteArray value;
    QByteArray present;
    for (const QByteArray &name : wanted) {
        if (!attributeValue([&](void *v, size_t n) { return ::getxattr(path.constData(), name.constData(), v, n); },
                            value)) {
            if (errno == ENODATA)
                continue; // gone meanwhile
            return false;
        }
        if (attributeValue([&](void *v, size_t n) { return ::fgetxattr(fd, name.constData(), v, n); }, present)
            && present == value)
            continue;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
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
