#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// The entries of a folder and what each one is, read straight from the file system: one call per folder, no
// look-up per entry except for symbolic links, which are followed.
class DirScan
{
public:
    enum class Kind : unsigned char {
        File,   // a regular file, or a link to one
        Folder, // a folder, or a link to one
        Other,  // FIFOs, devices, sockets: nothing to read as text
        Broken, // a link that leads nowhere
    };
    struct Entry
    {
        QString name;
        Kind kind;
    };
    // What makes a folder the same folder whatever path reaches it.
    struct Id
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Id &o) const { return device == o.device && inode == o.inode; }
    };

    // The entries of dir without "." and "..", in the order the file system gives them; id is the folder's own.
    // False with errorText when the folder cannot be read. With dirFd, the folder stays open for opening its files
    // by name (ReadOnlyFile::open); the caller closes it with closeDir.
    static bool list(const QString &dir, std::vector<Entry> &entries, Id &id, QString &errorText,
                     int *dirFd = nullptr);
    static void closeDir(int dirFd);
};
