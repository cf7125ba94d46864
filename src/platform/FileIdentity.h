#pragma once

#include <QString>
#include <QtGlobal>

// What a save has to keep of an existing file besides its bytes: owner, group, mode bits, and
// whether other names (hard links) share it.
class FileIdentity
{
public:
    // The file path names, following symbolic links; exists() is false when there is none
    // (error() then tells why, 0 for a plain "no such file").
    static FileIdentity of(const QString &path);

    bool exists() const { return m_exists; }
    bool isRegular() const { return m_regular; }
    quint64 links() const { return m_links; }
    uint owner() const { return m_owner; }
    uint group() const { return m_group; }
    // Permission, set-id and sticky bits.
    uint mode() const { return m_mode; }
    int error() const { return m_error; }

    // Gives the open file fd this owner, group and mode. False, with errno set, when they cannot
    // be given.
    bool applyTo(int fd) const;

private:
    bool m_exists = false;
    bool m_regular = false;
    quint64 m_links = 0;
    uint m_owner = 0;
    uint m_group = 0;
    uint m_mode = 0;
    int m_error = 0;
};
