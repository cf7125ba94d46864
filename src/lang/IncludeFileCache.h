#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <cstdint>

// The texts of files that a document includes, for word completion. A file is read only when it is a regular
// file below MaxSize (a folder, pipe or device is never opened, so nothing can block), without any message, and
// read again only when its modification time or size changed. Used on the GUI thread.
class IncludeFileCache
{
public:
    static constexpr qint64 MaxSize = 4 * 1024 * 1024;
    // Texts kept in all, in units; the least recently used go first.
    static constexpr qint64 MaxKeptUnits = 32 * 1024 * 1024;

    static IncludeFileCache &instance();

    // The decoded text, or an empty string when the file is not there, not a regular file, too large or
    // unreadable. ok tells a readable empty file from those.
    QString text(const QString &path, bool *ok = nullptr);
    void clear();
    // Reads from disk so far (tests).
    int readCount() const { return m_reads; }

private:
    struct Entry
    {
        QDateTime modified;
        qint64 size = 0;
        QString text;
        uint64_t used = 0;
    };

    void trim();

    QHash<QString, Entry> m_entries;
    qint64 m_keptUnits = 0;
    uint64_t m_clock = 0;
    int m_reads = 0;
};
