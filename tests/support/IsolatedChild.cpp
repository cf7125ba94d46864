/*
 * Runs a test body in a forked child and hands its QStringList back to the parent through a pipe
 * using QDataStream. On request, the child first gets its own mount namespace with a size-limited
 * tmpfs on mountPoint, then runs setup, then drops every capability. Any of these steps that fails
 * sends the parent a message after SkipMark instead of a report. The parent reads until end of
 * file, waits for the child, and returns either that skip reason or the report.
 */
#include "IsolatedChild.h"

#include <QDataStream>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The parent tells a skip message from a serialized report by this first byte.
constexpr char SkipMark = '\x01';

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 n = bytes.size();
    // Loops because a write may take only part of the bytes; EINTR is retried, and an error or a
    // zero-byte write gives false.
    while (n > 0) {
        const ssize_t r = ::write(fd, p, size_t(n));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= r;
    }
    return true;
}

bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A single write, so a short write counts as a failure.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

[[noreturn]] void skip(int fd, const QString &why)
{
    // The reason carries strerror of the errno left by the failed call; the exit status is 0, so
    // the parent goes by the mark, not the status.
    writeAll(fd, QByteArray(1, SkipMark) + why.toUtf8() + ": " + std::strerror(errno));
    ::_exit(0);
}

// A mount namespace of this process's own: directly as root, else inside a user namespace
// where this user is root.
bool ownMountNamespace()
{
    // Works directly when the process has the privilege; otherwise falls back to a user namespace.
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    // The IDs are read before unshare, since inside the new user namespace they stay unmapped
    // until the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // The kernel requires setgroups to be denied before an unprivileged process writes gid_map;
    // the result is not checked because the gid_map write below fails anyway if this did not work.
    writeProcFile("/proc/self/setgroups", "deny");
    // Maps root inside the namespace to this one user and group, a range of one ID each.
    return writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
           && writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
}
} // namespace

IsolatedChild::Result IsolatedChild::run(const Options &options, const std::function<void()> &setup,
                                         const std::function<QStringList()> &body)
{
    Result result;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        result.skipped = QStringLiteral("no pipe");
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        result.skipped = QStringLiteral("no child process");
        return result;
    }
    // The child closes the read end, so the parent sees end of file once the child's write end is
    // closed at its exit.
    if (pid == 0) {
        ::close(channel[0]);
        const int out = channel[1];
        if (options.tmpfsBytes > 0) {
            if (!ownMountNamespace())
                skip(out, QStringLiteral("no mount namespace of its own"));
            // Nothing mounted here may reach the rest of the machine.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                skip(out, QStringLiteral("mounts cannot be made private"));
            // For example, tmpfsBytes 1048576 with tmpfsInodes 64 gives
            // "size=1048576,nr_inodes=64".
            QByteArray size = "size=" + QByteArray::number(options.tmpfsBytes);
            if (options.tmpfsInodes > 0)
                size += ",nr_inodes=" + QByteArray::number(options.tmpfsInodes);
            if (::mount("tmpfs", QFile::encodeName(options.mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        size.constData())
                != 0)
                skip(out, QStringLiteral("no tmpfs"));
        }
        if (setup)
            setup();
        // The zeroed data clears the effective, permitted and inheritable sets; this comes after
        // setup, so setup still runs with the capabilities.
        if (options.dropCapabilities) {
            __user_cap_header_struct header {};
            header.version = _LINUX_CAPABILITY_VERSION_3;
            __user_cap_data_struct data[2] {};
            if (::syscall(SYS_capset, &header, data) != 0)
                skip(out, QStringLiteral("capabilities cannot be dropped"));
        }
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << body();
        // _exit then ends the child without running atexit handlers or the destructors of objects
        // copied from the parent.
        writeAll(out, bytes);
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray bytes;
    char buffer[4096];
    // The parent reads everything before calling waitpid, so a child with a large report cannot
    // block on a full pipe.
    for (;;) {
        const ssize_t r = ::read(channel[0], buffer, sizeof buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        bytes.append(buffer, r);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A skip is checked before the exit status, because a skipping child exits with 0.
    if (bytes.startsWith(SkipMark)) {
        result.skipped = QString::fromUtf8(bytes.mid(1));
        return result;
    }
    // A crash, a nonzero exit or an empty output becomes a one-line report showing the raw wait
    // status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.isEmpty()) {
        result.report << QStringLiteral("child ended with status %1").arg(status);
        return result;
    }
    QDataStream stream(bytes);
    stream >> result.report;
    return result;
}
