#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include "InodeFlag.h"

// Makes a file or folder unwritable for this process while it lives, and writable again after: by its mode for a
// user, by the immutable attribute for root (whom modes do not stop). isSet() is false, with why(), where neither
// can be done (root on a file system without the attribute).
class UnwritablePath
{
public:
    explicit UnwritablePath(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        struct stat st {};
        if (::stat(m_path.constData(), &st) != 0) {
            m_why = QStringLiteral("no such path: ") + path;
            return;
        }
        if (::geteuid() != 0) {
            m_mode = st.st_mode & 07777;
            m_set = ::chmod(m_path.constData(), m_mode & ~mode_t(0222)) == 0;
            if (!m_set)
                m_why = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_immutable = true;
        m_set = setImmutable(true);
        if (!m_set)
            m_why = QStringLiteral("root ignores modes, and the immutable attribute cannot be set here: ")
                    + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~UnwritablePath()
    {
        if (!m_set)
            return;
        if (m_immutable)
            setImmutable(false);
        else
            ::chmod(m_path.constData(), m_mode);
    }
    UnwritablePath(const UnwritablePath &) = delete;
    UnwritablePath &operator=(const UnwritablePath &) = delete;

    bool isSet() const { return m_set; }
    QString why() const { return m_why; }

private:
    bool setImmutable(bool on) { return changeInodeFlag(m_path, FS_IMMUTABLE_FL, on); }

    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_immutable = false;
    bool m_set = false;
    QString m_why;
};
