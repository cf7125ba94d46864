#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/stat.h>

#include "CopyIdentity.h"
#include "FileIdentity.h"

class LeftoverNames;

// Rewrites an existing file in place (when it cannot be replaced by a new one) without ever
// leaving it cut short or half new: before anything of the file changes, a copy of the old
// bytes is written and flushed to disk beside the file (or, when its folder takes no new file,
// in the user's cache folder), so that a crash on the way leaves it; then the room for the new
// size is taken, and a failed write puts the old bytes and times back. The copy goes once the
// new content is on disk. It takes its name only once it is whole; one that a crash left is
// never replaced or removed here (backupsOf finds them, by any name of the file).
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
    // Puts the old content and times back (after a failed write the file is restored already).
    void rollback();

    // The file as open() found it; none when it could not be opened.
    const FileIdentity &oldVersion() const { return m_oldVersion; }
    // After a failed open or a rollback: the file, holding the old bytes again (its time may be new when the
    // system would not let it be put back); none when the old bytes could not be put back.
    const FileIdentity &restoredVersion() const { return m_restoredVersion; }

    // The system's text for the first failure.
    QString errorString() const { return m_error; }
    // The copy of the old content while the file is rewritten; empty before and after.
    QString backupPath() const { return m_backup; }

    // Added to the file's name to name the copy of its old content.
    static QString backupSuffix();
    // Added to the copy's name, before a random part, while the copy is written.
    static QString partialInfix();
    // Where the copies go when the file's own folder takes none.
    static QString backupFolder();
    // A copy of old content as it was found: where, and which file it was then.
    struct Backup
    {
        QString path;
        CopyIdentity identity;
    };
    // The copies of the old content of the file at path that earlier saves left, beside it and in the backup
    // folder, in the order of their names, then those that saves under its other names left (as recorded, while
    // each is still the copy the save made and named as saves name them). names: the folders' names read once for
    // many files (a batch's); none: each folder is looked at now.
    static QList<Backup> backupsOf(const QString &path, LeftoverNames *names = nullptr);
    // Deletes backup, one of backupsOf(path), while it is still that file, and its record; false with errorText.
    static bool discardBackup(const QString &path, const Backup &backup, QString &errorText);
    // The same for the copy at backup that backupsOf(path) finds now.
    static bool discardBackup(const QString &path, const QString &backup, QString &errorText);
    // Removes what copies of the file at path cut short by a crash left (NAME.save-backup.partial-XXXXXX,
    // beside it and in the backup folder, and those that saves under its other names left as recorded): the file
    // was whole when they were made. Those still being written and those of other users stay.
    static void removeStalePartials(const QString &path, LeftoverNames *names = nullptr);
    // Tests only: called after each piece of the new content is written.
    static void setWriteHook(void (*hook)());

    // Writes all n bytes at fd's position, going on after short writes; false with the system's error.
    static bool writeAll(int fd, const char *data, qint64 n, int &error);

private:
    bool fail(int error);
    bool reserve(qint64 newSize);
    // Cuts the file back to its old size when it has another, and gives it its old times when it was changed.
    bool restoreSizeAndTimes(bool changed);
    bool makeBackup(const QString &path);
    bool writeBackup(const QString &folder, const QString &name, int &error);
    void removeBackup();
    void close();

    int m_fd = -1;
    qint64 m_oldSize = 0;
    struct timespec m_oldTimes[2] = {};
    FileIdentity m_oldVersion;
    FileIdentity m_restoredVersion;
    qint64 m_written = 0;
    // Some byte of the file may have been written.
    bool m_touched = false;
    QByteArray m_old;
    QString m_error;
    QString m_backup;
    CopyIdentity m_backupIdentity;
};
