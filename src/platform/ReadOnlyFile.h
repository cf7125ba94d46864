#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A regular file opened for reading only. Opening never blocks: a FIFO, a device or a socket is refused before
// anything is read from it. Reads end at a limit: files of the system's own (/proc) report the size 0 and may
// give gigabytes all the same.
class ReadOnlyFile
{
public:
    // What a file may give beyond the size it reported when it was opened.
    static constexpr qint64 BeyondSizeBytes = 16 * 1024 * 1024;

    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // False with errorString() when the file cannot be opened or is no regular file (then isRegular() is false).
    // With dirFd (an open folder), path is a name in that folder. The read limit becomes size() + BeyondSizeBytes.
    bool open(const QString &path, int dirFd = -1);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool isRegular() const { return m_regular; }
    qint64 size() const { return m_size; }
    // Up to n bytes (fewer only at the end); 0 at the end, -1 with errorString() on a read error or when the file
    // would give more than the read limit.
    qint64 read(char *data, qint64 n);
    qint64 readLimit() const { return m_limit; }
    void setReadLimit(qint64 bytes) { m_limit = bytes; }
    QString errorString() const { return m_error; }

    // The whole of a regular file of at most maxBytes, opened without blocking. False with error (when given)
    // when it cannot be opened or read, is no regular file, or is (or gives) more than maxBytes.
    static bool readAll(const QString &path, qint64 maxBytes, QByteArray &bytes, QString *error = nullptr);

private:
    bool fail(const QString &error);

    int m_fd = -1;
    bool m_regular = true;
    qint64 m_size = 0;
    qint64 m_read = 0;
    qint64 m_limit = 0;
    QString m_error;
};
