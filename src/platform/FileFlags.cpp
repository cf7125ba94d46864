#include "FileFlags.h"

#include "SystemPath.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

QString FileFlags::refusalText(const QString &path)
{
    if (SystemPath::holdsNul(path))
        return QString();
    // Opened for the marks only: nothing is read, and a pipe or a device would not block.
    const int fd = ::open(SystemPath::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (!known)
        return QString();
    if (flags & FS_IMMUTABLE_FL)
        return QCoreApplication::translate("FileFlags", "It is marked immutable (chattr +i): nobody, not even root, "
                                                        "may change, replace or delete it until the mark is taken off");
    if (flags & FS_APPEND_FL)
        return QCoreApplication::translate("FileFlags", "It is marked append-only (chattr +a): it may only grow at its "
                                                        "end, and nobody may rewrite, replace or delete it until the "
                                                        "mark is taken off");
    return QString();
}
