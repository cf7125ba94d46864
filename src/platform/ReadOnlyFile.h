#pragma once

#include <QString>
#include <QtGlobal>

// A regular file opened for reading only. Opening never blocks: a FIFO, a device or a socket is refused before
// anything is read from it.
class ReadOnlyFile
{
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // False with errorString() when the file cannot be opened or is no regular file (then isRegular() is false).
    // With dirFd (an open folder), path is a name in that folder.
    bool open(const QString &path, int dirFd = -1);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool isRegular() const { return m_regular; }
    qint64 size() const { return m_size; }
    // Up to n bytes (fewer only at the end); 0 at the end, -1 with errorString() on a read error.
    qint64 read(char *data, qint64 n);
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    bool m_regular = true;
    qint64 m_size = 0;
    QString m_error;
};
