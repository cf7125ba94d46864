/*
 * Builds an identity for a file from statx: its device numbers, inode and owner, plus its birth
 * time where the file system reports one. ofOpen and of both go through fill. token and fromToken
 * turn a valid identity into text and back without loss. removeIfSame opens the folder once, then
 * looks up and unlinks the entry through that same folder descriptor, so the check and the removal
 * see the same folder.
 */
#include "CopyIdentity.h"

#include <QFileInfo>
#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SystemPath.h"

namespace {
// Type, inode and owner decide validity in fill; birth time is asked for too but may be missing.
constexpr unsigned Wanted = STATX_TYPE | STATX_INO | STATX_UID | STATX_BTIME;

// A number written by token(): digits only, no sign unless allowed, no leading zero.
bool readNumber(const QByteArray &text, bool signedOk, qint64 &value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    // The round trip through QByteArray::number rejects "+5", "007", " 5" and an empty text, so
    // each value has only one spelling; "-3" passes only when signedOk.
    return ok && QByteArray::number(value) == text && (signedOk || value >= 0);
}

bool readUnsigned(const QByteArray &text, quint64 &value)
{
    bool ok = false;
    value = text.toULongLong(&ok);
    // The same single-spelling check for unsigned values; a text such as "-1" can never print back
    // as itself.
    return ok && QByteArray::number(value) == text;
}
} // namespace

void CopyIdentity::fill(const void *data)
{
    const auto &st = *static_cast<const struct statx *>(data);
    // A file system without birth times still gives a valid identity, with m_hasBirth false.
    m_valid = (st.stx_mask & (STATX_TYPE | STATX_INO | STATX_UID)) == (STATX_TYPE | STATX_INO | STATX_UID);
    m_regular = S_ISREG(st.stx_mode);
    m_deviceMajor = st.stx_dev_major;
    m_deviceMinor = st.stx_dev_minor;
    m_inode = st.stx_ino;
    m_owner = st.stx_uid;
    m_hasBirth = st.stx_mask & STATX_BTIME;
    // Absent birth fields are zero, so two identities without a birth time compare equal on them
    // in operator==.
    m_birthSec = m_hasBirth ? st.stx_btime.tv_sec : 0;
    m_birthNsec = m_hasBirth ? st.stx_btime.tv_nsec : 0;
}

CopyIdentity CopyIdentity::ofOpen(int fd)
{
    CopyIdentity id;
    struct statx st {};
    // With AT_EMPTY_PATH and "" statx describes fd itself; a negative fd or a failing call leaves
    // the identity invalid.
    if (fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, Wanted, &st) == 0)
        id.fill(&st);
    return id;
}

CopyIdentity CopyIdentity::of(const QString &path, int *error)
{
    CopyIdentity id;
    struct statx st {};
    // AT_SYMLINK_NOFOLLOW describes a link itself, so a link to a copy has its own inode and never
    // matches the copy.
    if (::statx(AT_FDCWD, SystemPath::encode(path).constData(), AT_SYMLINK_NOFOLLOW, Wanted, &st) == 0)
        id.fill(&st);
    else if (error)
        *error = errno;
    return id;
}

QByteArray CopyIdentity::token() const
{
    // An empty token has one part after splitting, so fromToken turns it back into an invalid
    // identity.
    if (!m_valid)
        return QByteArray();
    const QByteArray birth =
        m_hasBirth ? 'b' + QByteArray::number(m_birthSec) + '.' + QByteArray::number(m_birthNsec) : QByteArray("bn");
    // Device 8:1, inode 1234, birth 42 s 5 ns and owner 1000 give "d8.1_i1234_b42.5_u1000";
    // without a birth time the third field is "bn".
    return 'd' + QByteArray::number(m_deviceMajor) + '.' + QByteArray::number(m_deviceMinor) + "_i"
           + QByteArray::number(m_inode) + '_' + birth + "_u" + QByteArray::number(m_owner);
}

CopyIdentity CopyIdentity::fromToken(const QByteArray &token)
{
    CopyIdentity id;
    // Numbers never hold '_', so splitting on it always gives exactly four fields for a token made
    // by token().
    const QList<QByteArray> parts = token.split('_');
    if (parts.size() != 4 || !parts[0].startsWith('d') || !parts[1].startsWith('i') || !parts[2].startsWith('b')
        || !parts[3].startsWith('u'))
        return CopyIdentity();
    const QList<QByteArray> device = parts[0].mid(1).split('.');
    quint64 major = 0, minor = 0, inode = 0, owner = 0;
    // The limits match the 32-bit fields, so the narrowing casts below lose nothing.
    if (device.size() != 2 || !readUnsigned(device[0], major) || !readUnsigned(device[1], minor)
        || !readUnsigned(parts[1].mid(1), inode) || !readUnsigned(parts[3].mid(1), owner) || major > 0xFFFFFFFFu
        || minor > 0xFFFFFFFFu || owner > 0xFFFFFFFFu)
        return CopyIdentity();
    const QByteArray birth = parts[2].mid(1);
    // "bn" means no birth time; otherwise the seconds may be negative and the nanoseconds must
    // stay below one second.
    if (birth != "n") {
        const QList<QByteArray> b = birth.split('.');
        qint64 sec = 0, nsec = 0;
        if (b.size() != 2 || !readNumber(b[0], true, sec) || !readNumber(b[1], false, nsec) || nsec >= 1000000000)
            return CopyIdentity();
        id.m_hasBirth = true;
        id.m_birthSec = sec;
        id.m_birthNsec = quint32(nsec);
    }
    id.m_valid = true;
    // Only regular files are recorded.
    id.m_regular = true;
    id.m_deviceMajor = quint32(major);
    id.m_deviceMinor = quint32(minor);
    id.m_inode = inode;
    id.m_owner = uint(owner);
    return id;
}

bool CopyIdentity::operator==(const CopyIdentity &other) const
{
    return m_valid && other.m_valid && m_regular == other.m_regular && m_deviceMajor == other.m_deviceMajor
           && m_deviceMinor == other.m_deviceMinor && m_inode == other.m_inode && m_owner == other.m_owner
           && m_hasBirth == other.m_hasBirth && m_birthSec == other.m_birthSec && m_birthNsec == other.m_birthNsec;
}

bool CopyIdentity::removeIfSame(const QString &path, int &error) const
{
    // A path holding a NUL cannot be encoded to the file it names, so it is reported as no such
    // file.
    if (!m_valid || SystemPath::holdsNul(path)) {
        error = ENOENT;
        return false;
    }
    const QFileInfo info(path);
    // Looked up and removed in the same folder, whatever its path leads to meanwhile.
    const int dirFd = ::open(SystemPath::encode(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = errno;
        return false;
    }
    const QByteArray name = SystemPath::encode(info.fileName());
    CopyIdentity now;
    struct statx st {};
    bool removed = false;
    // Looked up relative to dirFd without following links, so whatever now lies under the name is
    // what gets compared.
    if (::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW, Wanted, &st) != 0) {
        error = errno;
    } else {
        now.fill(&st);
        // A different file, or one whose type, inode or owner could not be read (now stays
        // invalid), gives ESTALE, and nothing is removed.
        if (now != *this)
            error = ESTALE;
        else if (::unlinkat(dirFd, name.constData(), 0) != 0)
            error = errno;
        else
            removed = true;
    }
    ::close(dirFd);
    return removed;
}
