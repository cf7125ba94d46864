#pragma once

#include <QString>
#include <QtGlobal>

// What a save has to keep of an existing file besides its bytes: owner, group, mode bits, and
// whether other names (hard links) share it. Also which version of the file it is: the same
// file (device and inode) with the same size and modification time.
class FileIdentity
{
public:
    // The file path names, following symbolic links; exists() is false when there is none
    // (error() then tells why, 0 for a plain "no such file").
    static FileIdentity of(const QString &path);
    // The file open as fd.
    static FileIdentity ofOpen(int fd);

    bool exists() const { return m_exists; }
    bool isRegular() const { return m_regular; }
    quint64 links() const { return m_links; }
    uint owner() const { return m_owner; }
    uint group() const { return m_group; }
    // Permission, set-id and sticky bits.
    uint mode() const { return m_mode; }
    int error() const { return m_error; }
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }
    qint64 size() const { return m_size; }
    // Nanoseconds since the epoch.
    qint64 modifiedNs() const { return m_modifiedNs; }

    // The same file in the same version: device, inode, size and modification time all equal
    // (any difference counts, an older time too); two missing files are the same.
    bool sameVersion(const FileIdentity &other) const;

    // Gives the open file fd this owner, group and mode, and exactly the extended attributes of
    // the file attributesFrom when one is named (access lists too: none that it inherited from its
    // folder and that file lacks). False, with errno set, when it cannot be made so.
    bool applyTo(int fd, const QString &attributesFrom = QString()) const;

private:
    void fill(const void *stat);

    bool m_exists = false;
    bool m_regular = false;
    quint64 m_links = 0;
    uint m_owner = 0;
    uint m_group = 0;
    uint m_mode = 0;
    int m_error = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    qint64 m_modifiedNs = 0;
};
