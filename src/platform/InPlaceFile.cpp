#include "InPlaceFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Runs io (a pread or pwrite of the rest at offset, or a write when offset < 0) until n bytes are done.
template <typename Io>
bool allOf(Io io, qint64 n, qint64 offset, int &error)
{
    qint64 done = 0;
    while (done < n) {
        const ssize_t r = io(done, size_t(std::min<qint64>(n - done, qint64(1) << 30)), offset < 0 ? -1 : offset + done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            error = r < 0 ? errno : EIO;
            return false;
        }
        done += r;
    }
    return true;
}

bool writeAt(int fd, const char *p, qint64 n, qint64 offset, int &error)
{
    return allOf([&](qint64 done, size_t count, qint64 at) { return ::pwrite(fd, p + done, count, at); }, n, offset,
                 error);
}

bool readAt(int fd, char *p, qint64 n, int &error)
{
    return allOf([&](qint64 done, size_t count, qint64 at) { return ::pread(fd, p + done, count, at); }, n, 0, error);
}
} // namespace

bool InPlaceFile::writeAll(int fd, const char *data, qint64 n, int &error)
{
    return allOf([&](qint64 done, size_t count, qint64) { return ::write(fd, data + done, count); }, n, -1, error);
}

InPlaceFile::~InPlaceFile()
{
    rollback();
}

bool InPlaceFile::open(const QString &path, qint64 newSize)
{
    m_error.clear();
    m_written = 0;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(m_fd, &st) != 0) {
        error = errno;
    } else {
        m_oldSize = st.st_size;
        try {
            m_old.resize(m_oldSize);
        } catch (const std::bad_alloc &) {
        }
        if (m_old.size() != m_oldSize)
            error = ENOMEM;
        else if (!readAt(m_fd, m_old.data(), m_oldSize, error))
            m_old.clear();
    }
    if (error != 0) {
        m_error = qt_error_string(error);
        close();
        return false;
    }
    if (!reserve(newSize)) {
        close();
        return false;
    }
    return true;
}

bool InPlaceFile::reserve(qint64 newSize)
{
    if (newSize <= m_oldSize)
        return true;
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, m_oldSize, newSize - m_oldSize) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        m_error = qt_error_string(errno);
        return false;
    }
    // No preallocation on this file system: zeros after the old end take the room instead.
    static const char zeros[64 * 1024] = {};
    int error = 0;
    for (qint64 at = m_oldSize; at < newSize; at += qint64(sizeof zeros)) {
        if (!writeAt(m_fd, zeros, std::min<qint64>(sizeof zeros, newSize - at), at, error)) {
            m_error = qt_error_string(error);
            ::ftruncate(m_fd, m_oldSize);
            return false;
        }
    }
    return true;
}

bool InPlaceFile::write(const char *data, qint64 n)
{
    if (m_fd < 0)
        return false;
    int error = 0;
    if (!writeAt(m_fd, data, n, m_written, error))
        return fail(error);
    m_written += n;
    return true;
}

bool InPlaceFile::commit()
{
    if (m_fd < 0)
        return false;
    if (::ftruncate(m_fd, m_written) != 0 || ::fdatasync(m_fd) != 0)
        return fail(errno);
    m_old.clear();
    close();
    return true;
}

bool InPlaceFile::fail(int error)
{
    if (m_error.isEmpty())
        m_error = qt_error_string(error);
    rollback();
    return false;
}

void InPlaceFile::rollback()
{
    if (m_fd < 0)
        return;
    // Within the old size every block is still the file's: the old bytes need no new room.
    int error = 0;
    if (m_written > 0)
        writeAt(m_fd, m_old.constData(), m_oldSize, 0, error);
    ::ftruncate(m_fd, m_oldSize);
    ::fdatasync(m_fd);
    m_old.clear();
    close();
}

void InPlaceFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
