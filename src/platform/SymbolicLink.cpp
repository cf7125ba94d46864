#include "SymbolicLink.h"

#include "SystemPath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ShownName.h"

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path of the file open as fd, which the system reached by name: as the system tells it, else as realpath finds
// it, and either only while that name still leads to the same file. Empty with error when neither does.
QString pathOfOpen(int fd, const QString &name, int &error)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        error = errno;
        return QString();
    }
    auto check = [&opened](const QByteArray &candidate) {
        struct stat st {};
        return !candidate.isEmpty() && candidate.startsWith('/') && ::stat(candidate.constData(), &st) == 0
            && sameFile(st, opened);
    };
    char buffer[PATH_MAX + 1];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(self.constData(), buffer, PATH_MAX);
    if (n > 0 && check(QByteArray(buffer, int(n))))
        return QFile::decodeName(QByteArray(buffer, int(n)));
    // Without /proc: every link on the way read by realpath, which reads relative ones where they really are.
    const QString canonical = QFileInfo(name).canonicalFilePath();
    if (check(SystemPath::encode(canonical)))
        return canonical;
    // The name leads elsewhere by now.
    error = ESTALE;
    return QString();
}

QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

} // namespace

QString SymbolicLink::resolve(const QString &path, int &error)
{
    error = 0;
    if (SystemPath::holdsNul(path)) {
        error = EINVAL;
        return QString();
    }
    // Opened only as a place in the tree: nothing is read, a pipe does not block, a device is not woken.
    const int fd = ::open(SystemPath::encode(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return QString();
    }
    const QString real = pathOfOpen(fd, path, error);
    ::close(fd);
    return real;
}

bool SymbolicLink::isLink(const QString &path)
{
    struct stat st {};
    return !SystemPath::holdsNul(path) && ::lstat(SystemPath::encode(path).constData(), &st) == 0
        && S_ISLNK(st.st_mode);
}

QString SymbolicLink::makeTarget(const QString &path, FileIdentity &made, int &error)
{
    error = 0;
    made = FileIdentity();
    if (SystemPath::holdsNul(path)) {
        error = EINVAL;
        return QString();
    }
    // Neither O_EXCL nor O_NOFOLLOW: the system follows the link and judges it, and makes the file where it leads.
    const int fd = ::open(SystemPath::encode(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          0666);
    if (fd < 0) {
        error = errno;
        return QString();
    }
    QString real;
    made = FileIdentity::ofOpen(fd);
    if (!made.exists())
        error = made.error();
    else if (!made.isRegular() || made.size() != 0)
        error = EEXIST; // something else came there meanwhile: not the file made here
    else
        real = pathOfOpen(fd, path, error);
    ::close(fd);
    if (real.isEmpty())
        made = FileIdentity();
    return real;
}

void SymbolicLink::removeMade(const QString &madePath, const FileIdentity &made)
{
    if (madePath.isEmpty() || !made.exists())
        return;
    const QByteArray name = SystemPath::encode(madePath);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == made.device()
        && st.st_ino == made.inode() && st.st_size == 0)
        ::unlink(name.constData());
}

QString SymbolicLink::refusalText(const QString &path, int error)
{
    const QByteArray name = SystemPath::encode(path);
    struct stat link {};
    const bool isLink = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    if (isLink && error == EACCES) {
        struct stat folder {};
        const QByteArray folderName = SystemPath::encode(QFileInfo(path).absolutePath());
        if (::stat(folderName.constData(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH)
            && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) {
            return QCoreApplication::translate(
                       "SymbolicLink",
                       "It is a symbolic link of another user (%1) in a folder that everyone may write to: the "
                       "system follows such a link only for its owner or the folder's owner")
                .arg(ShownName::of(userName(link.st_uid)));
        }
    }
    if (isLink && error == ENOENT) {
        char text[PATH_MAX + 1];
        const ssize_t n = ::readlink(name.constData(), text, PATH_MAX);
        return QCoreApplication::translate("SymbolicLink",
                                           "It is a symbolic link to %1, in a folder that does not exist")
            .arg(ShownName::of(QFile::decodeName(QByteArray(text, int(std::max<ssize_t>(n, 0))))));
    }
    return qt_error_string(error);
}
