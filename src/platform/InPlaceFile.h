#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Rewrites an existing file in place (when it cannot be replaced by a new one) without ever
// leaving it cut short or half new: the room for the new size is taken before the first byte
// changes, the old bytes are kept, and a failed write puts them back. Before the first byte
// changes, a copy of the old bytes is written and flushed to disk beside the file (or, when
// its folder takes no new file, in the user's cache folder), so that a crash on the way
// leaves it; it goes once the new content is on disk. The copy takes its name only once it
// is whole.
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
    // The copy of the old content while the file is rewritten; empty before and after.
    QString backupPath() const { return m_backup; }

    // Added to the file's name to name the copy of its old content.
    static QString backupSuffix();
    // Where the copies go when the file's own folder takes none.
    static QString backupFolder();
    // Tests only: called after each piece of the new content is written.
    static void setWriteHook(void (*hook)());

    // Writes all n bytes at fd's position, going on after short writes; false with the system's error.
    static bool writeAll(int fd, const char *data, qint64 n, int &error);

private:
    bool fail(int error);
    bool reserve(qint64 newSize);
    bool makeBackup(const QString &path);
    bool writeBackup(const QString &folder, const QString &name, int &error);
    void removeBackup();
    void close();

    int m_fd = -1;
    qint64 m_oldSize = 0;
    qint64 m_written = 0;
    QByteArray m_old;
    QString m_error;
    QString m_backup;
};
