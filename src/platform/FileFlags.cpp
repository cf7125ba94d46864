#include "FileFlags.h"

#include "SystemPath.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ShownName.h"

namespace {
// The marks of the file or folder at path; 0 when they cannot be read.
int flagsOf(const QString &path)
{
    if (SystemPath::holdsNul(path))
        return 0;
    // Opened for the marks only: nothing is read, and a pipe or a device would not block.
    const int fd = ::open(SystemPath::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    ::close(fd);
    return flags;
}
} // namespace

QString FileFlags::refusalText(const QString &path, bool exists)
{
    if (exists) {
        const int flags = flagsOf(path);
        if (flags & FS_IMMUTABLE_FL)
            return QCoreApplication::translate("FileFlags",
                                               "It is marked immutable (chattr +i): nobody, not even root, may "
                                               "change, replace or delete it until the mark is taken off");
        if (flags & FS_APPEND_FL)
            return QCoreApplication::translate("FileFlags",
                                               "It is marked append-only (chattr +a): it may only grow at its end, "
                                               "and nobody may rewrite, replace or delete it until the mark is "
                                               "taken off");
    }
    // An existing file in an immutable folder is still rewritten in place; in an append-only folder no name can be
    // given or taken back, which every way of saving needs.
    const QString folder = QFileInfo(path).absolutePath();
    const int folderFlags = flagsOf(folder);
    if (!exists && (folderFlags & FS_IMMUTABLE_FL))
        return QCoreApplication::translate("FileFlags",
                                           "Its folder %1 is marked immutable (chattr +i): no file can be made in it "
                                           "until the mark is taken off")
            .arg(ShownName::of(folder));
    if (folderFlags & FS_APPEND_FL)
        return QCoreApplication::translate("FileFlags",
                                           "Its folder %1 is marked append-only (chattr +a): files may be added to it "
                                           "but never renamed or removed, and a save must do both")
            .arg(ShownName::of(folder));
    return QString();
}
