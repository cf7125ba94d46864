#pragma once

#include <QString>
#include <QStringList>

// Which file each copy of old content that an in-place save makes belongs to, by the file itself rather than by
// the name it was saved under: an open by another of its names (a hard link, another mount) finds the copies too.
// Kept in the user's cache folder, one small folder per file named by its inode and birth time (by its device and
// inode where the system tells no birth time; device numbers may change at the next start), holding a symbolic
// link to each copy. An open looks up one name there.
class SaveBackupIndex
{
public:
    // Records, flushed to disk, that backup holds the old content of the file open as fd. False when it cannot.
    static bool add(int fd, const QString &backup);
    // Forgets backup as a copy of the file open as fd, or of the file at path.
    static void remove(int fd, const QString &backup);
    static void remove(const QString &path, const QString &backup);
    // The copies recorded for the file at path that are still there; records of copies gone are dropped.
    static QStringList backupsOf(const QString &path);
    // Where the records are kept; empty when the user has no cache folder.
    static QString folder();

private:
    static void remove(const QString &key, const QByteArray &entryName);
};
