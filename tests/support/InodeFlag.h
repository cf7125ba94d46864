#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Turns an inode flag (chattr's +i, +a) of path on or off. False where the file system or the process cannot, with
// errno kept for the reason.
inline bool changeInodeFlag(const QByteArray &path, int flag, bool on)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | flag) : (flags & ~flag);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

// Sets an inode flag on a file while it lives and takes it off again; isSet() is false, with why(), where the file
// system or the process cannot set it.
class InodeFlag
{
public:
    InodeFlag(const QString &path, int flag)
        : m_path(QFile::encodeName(path))
        , m_flag(flag)
    {
        m_set = changeInodeFlag(m_path, m_flag, true);
        if (!m_set)
            m_why = QStringLiteral("the flag cannot be set here: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~InodeFlag()
    {
        if (m_set)
            changeInodeFlag(m_path, m_flag, false);
    }
    InodeFlag(const InodeFlag &) = delete;
    InodeFlag &operator=(const InodeFlag &) = delete;

    bool isSet() const { return m_set; }
    QString why() const { return m_why; }

private:
    QByteArray m_path;
    int m_flag;
    bool m_set = false;
    QString m_why;
};
