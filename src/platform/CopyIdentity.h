#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Which file a copy that a save made is: its device, inode, birth time and owner. It stays with the file through
// renames; a file made anew under the same name, or put there by hand, is another. A record that names a copy
// holds it, so that what is listed, opened or deleted as that copy is the very file the save made.
class CopyIdentity
{
public:
    // The file open as fd; invalid when it cannot be told.
    static CopyIdentity ofOpen(int fd);
    // The file at path itself (a symbolic link is not followed); invalid when there is none. error, when given,
    // gets the system's error number then.
    static CopyIdentity of(const QString &path, int *error = nullptr);
    // As it is written into a record's name, and read back; invalid for text not made by token().
    QByteArray token() const;
    static CopyIdentity fromToken(const QByteArray &token);

    bool isValid() const { return m_valid; }
    bool isRegular() const { return m_regular; }
    uint owner() const { return m_owner; }
    bool operator==(const CopyIdentity &other) const;
    bool operator!=(const CopyIdentity &other) const { return !(*this == other); }

    // Deletes path while it is still the file this identity names (not a link to it, not another file put under
    // its name since). False with the system's error number, ESTALE when it is another file now.
    bool removeIfSame(const QString &path, int &error) const;

private:
    void fill(const void *statx);

    bool m_valid = false;
    bool m_regular = false;
    // Not told by every file system.
    bool m_hasBirth = false;
    quint32 m_deviceMajor = 0;
    quint32 m_deviceMinor = 0;
    quint64 m_inode = 0;
    qint64 m_birthSec = 0;
    quint32 m_birthNsec = 0;
    uint m_owner = 0;
};
