#pragma once

#include <QByteArray>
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
        // For showing and matching: bytes that are not UTF-8 read as U+FFFD.
        QString name;
        // The name's own bytes, which open it whatever they are.
        QByteArray raw;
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
    // The same for a path given as its bytes.
    static bool list(const QByteArray &dir, std::vector<Entry> &entries, Id &id, QString &errorText,
                     int *dirFd = nullptr);
    static void closeDir(int dirFd);
    // The names in dir that start with prefix, as their bytes, in the order the file system gives them; nothing
    // else is looked at, so that a folder of many files is read quickly. Empty when the folder cannot be read.
    static std::vector<QByteArray> namesStartingWith(const QByteArray &dir, const QByteArray &prefix);
    // The names in dir that hold any of marks, the same way.
    static std::vector<QByteArray> namesHolding(const QByteArray &dir, const std::vector<QByteArray> &marks);

    // A path that opens the entry raw of the open folder dirFd, for openers that take a QString: the name
    // itself when a QString gives its bytes back, else a path through the process's own open files (names
    // that are not UTF-8). Valid while the object lives; empty when the entry cannot be reached.
    class OpenablePath
    {
    public:
        OpenablePath(int dirFd, const QString &name, const QByteArray &raw);
        ~OpenablePath();
        OpenablePath(const OpenablePath &) = delete;
        OpenablePath &operator=(const OpenablePath &) = delete;
        const QString &path() const { return m_path; }
        // The folder to open path in: dirFd for a plain name, -1 for a path of its own.
        int dirFd() const { return m_dirFd; }

    private:
        QString m_path;
        int m_dirFd = -1;
        int m_handle = -1;
    };
};
