#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

// Whether a file was opened or read while it was watched (inotify): the only way to see that something never
// touched a file, without waiting for it.
class FileAccessWatch
{
public:
    explicit FileAccessWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileAccessWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileAccessWatch(const FileAccessWatch &) = delete;
    FileAccessWatch &operator=(const FileAccessWatch &) = delete;

    bool isValid() const { return m_fd >= 0 && m_wd >= 0; }
    bool opened() { return collect() & IN_OPEN; }
    bool read() { return collect() & IN_ACCESS; }

private:
    // Every event so far, as IN_OPEN and IN_ACCESS bits.
    uint32_t collect()
    {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = m_fd >= 0 ? ::read(m_fd, buf, sizeof buf) : -1;
            if (n <= 0)
                break;
            for (const char *p = buf; p < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                m_seen |= e->mask;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return m_seen;
    }

    int m_fd = -1;
    int m_wd = -1;
    uint32_t m_seen = 0;
};
