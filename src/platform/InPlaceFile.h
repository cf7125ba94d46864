#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Rewrites an existing file in place (when it cannot be replaced by a new one) without ever
// leaving it cut short or half new: the room for the new size is taken before the first byte
// changes, the old bytes are kept, and a failed write puts them back.
class InPlaceFile
{
public:
    InPlaceFile() = default;
    // Puts the old bytes back unless committed.
    ~InPlaceFile();
    InPlaceFile(const InPlaceFile &) = delete;
    InPlaceFile &operator=(const InPlaceFile &) = delete;

    // Opens path for a new content of newSize bytes. False, with nothing changed, when it
    // cannot be opened or read, or there is no room for newSize bytes.
    bool open(const QString &path, qint64 newSize);
    // Writes the next bytes of the new content. A failure puts the old content back.
    bool write(const char *data, qint64 n);
    // Cuts the file to the bytes written and syncs it. A failure puts the old content back.
    bool commit();
    // Puts the old content back (after a failed write the file is restored already).
    void rollback();

    // The system's text for the first failure.
    QString errorString() const { return m_error; }

    // Writes all n bytes at fd's position, going on after short writes; false with the system's error.
    static bool writeAll(int fd, const char *data, qint64 n, int &error);

private:
    bool fail(int error);
    bool reserve(qint64 newSize);
    void close();

    int m_fd = -1;
    qint64 m_oldSize = 0;
    qint64 m_written = 0;
    QByteArray m_old;
    QString m_error;
};
