#include "ReadOnlyFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::~ReadOnlyFile()
{
    close();
}

bool ReadOnlyFile::open(const QString &path, int dirFd)
{
    close();
    m_regular = true;
    m_error.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const QByteArray name = QFile::encodeName(path);
    m_fd = dirFd >= 0 ? ::openat(dirFd, name.constData(), flags) : ::open(name.constData(), flags);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        m_regular = false;
        m_error = QCoreApplication::translate("ReadOnlyFile", "not a regular file");
        close();
        return false;
    }
    m_size = st.st_size;
    return true;
}

void ReadOnlyFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

qint64 ReadOnlyFile::read(char *data, qint64 n)
{
    if (m_fd < 0)
        return -1;
    qint64 done = 0;
    while (done < n) {
        const ssize_t r = ::read(m_fd, data + done, static_cast<size_t>(n - done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    return done;
}
