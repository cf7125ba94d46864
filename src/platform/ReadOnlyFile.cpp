#include "ReadOnlyFile.h"

#include "SystemPath.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Up to n bytes from fd, fewer only at its end; -1 on an error.
qint64 readFully(int fd, char *data, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, data + done, static_cast<size_t>(n - done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

} // namespace

ReadOnlyFile::~ReadOnlyFile()
{
    close();
}

bool ReadOnlyFile::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool ReadOnlyFile::open(const QString &path, int dirFd)
{
    close();
    m_regular = true;
    m_error.clear();
    m_size = 0;
    m_read = 0;
    m_limit = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (SystemPath::holdsNul(path))
        return fail(SystemPath::nulError());
    const QByteArray name = SystemPath::encode(path);
    m_fd = dirFd >= 0 ? ::openat(dirFd, name.constData(), flags) : ::open(name.constData(), flags);
    if (m_fd < 0)
        return fail(systemError());
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        const QString error = systemError();
        close();
        return fail(error);
    }
    if (!S_ISREG(st.st_mode)) {
        m_regular = false;
        close();
        return fail(QCoreApplication::translate("ReadOnlyFile", "not a regular file"));
    }
    m_size = st.st_size;
    m_limit = m_size + BeyondSizeBytes;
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
    const qint64 want = std::clamp<qint64>(m_limit - m_read, 0, std::max<qint64>(n, 0));
    const qint64 done = readFully(m_fd, data, want);
    if (done < 0) {
        m_error = systemError();
        return -1;
    }
    m_read += done;
    if (done == want && want < n) {
        // At the limit with more asked for: refused when the file goes on. Some files of the system's own take
        // only reads of whole entries (8 bytes in the page map), so the probe asks for more than one byte.
        char probe[64];
        const qint64 more = readFully(m_fd, probe, sizeof probe);
        if (more < 0) {
            m_error = systemError();
            return -1;
        }
        if (more > 0) {
            m_error = QCoreApplication::translate("ReadOnlyFile", "it gives more than %1 bytes").arg(m_limit);
            return -1;
        }
    }
    return done;
}

bool ReadOnlyFile::readAll(const QString &path, qint64 maxBytes, QByteArray &bytes, QString *error)
{
    bytes.clear();
    ReadOnlyFile file;
    auto refuse = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!file.open(path))
        return refuse(file.errorString());
    if (file.size() > maxBytes)
        return refuse(QCoreApplication::translate("ReadOnlyFile", "it is larger than %1 bytes").arg(maxBytes));
    file.setReadLimit(maxBytes);
    QByteArray data;
    qint64 have = 0;
    try {
        // The reported size first; files of the system's own report 0 and come in blocks of whole pages.
        data.resize(std::min<qint64>(std::max<qint64>(file.size(), 4096), maxBytes));
        for (;;) {
            if (have == data.size()) {
                if (have >= maxBytes) {
                    // At the cap: a byte more asked for tells whether the file goes on.
                    char more = 0;
                    const qint64 r = file.read(&more, 1);
                    if (r < 0)
                        return refuse(file.errorString());
                    break;
                }
                data.resize(std::min<qint64>(data.size() * 2, maxBytes));
            }
            const qint64 r = file.read(data.data() + have, data.size() - have);
            if (r < 0)
                return refuse(file.errorString());
            if (r == 0)
                break;
            have += r;
        }
    } catch (const std::bad_alloc &) {
        return refuse(QCoreApplication::translate("ReadOnlyFile", "not enough memory"));
    }
    data.truncate(have);
    bytes = std::move(data);
    return true;
}
