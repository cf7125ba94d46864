#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "CopyIdentity.h"

// Which file each copy of old content that an in-place save makes belongs to, by the file itself rather than by
// the name it was saved under: an open by another of its names (a hard link, another mount) finds the copies too.
// Kept in the user's cache folder, one small folder per file named by its inode and birth time (by its device and
// inode where the system tells no birth time; device numbers may change at the next start), holding a symbolic
// link to each copy whose name also holds the copy's identity. A record counts only while the file it links to is
// still the copy the save made: a copy removed and another made under its name, or a link put there by hand, is
// no copy of this file. An open looks up one name there.
class SaveBackupIndex
{
public:
    struct Record
    {
        QString path;
        CopyIdentity identity;
    };

    // Records, flushed to disk, that backup (the file identity names) holds old content of the file open as fd.
    // False when it cannot.
    static bool add(int fd, const QString &backup, const CopyIdentity &identity);
    // Forgets backup as a copy of the file open as fd, or of the file at path.
    static void remove(int fd, const QString &backup);
    static void remove(const QString &path, const QString &backup);
    // The copies recorded for the file at path that are still the files the saves made and that wellNamed takes
    // (the names saves give). Every other record of the file is dropped; those that cannot be looked at now (a
    // folder that cannot be read) stay, unlisted, as do all of them while a folder of the index is another user's
    // or open to others' writes.
    static QList<Record> recordsOf(const QString &path, const std::function<bool(const QString &)> &wellNamed);
    // Where the records are kept; empty when the user has no cache folder.
    static QString folder();

private:
    static void remove(const QString &key, const QByteArray &entryName);
};
