/*
 * Keeps the decoded texts of included files by path, each stamped with the file's modification
 * time and size when read and with a use tick from m_clock. text() returns a kept text while both
 * stamps still match; otherwise it reads and decodes the file anew, and trim() then drops the
 * least recently used texts.
 */
#include "IncludeFileCache.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "CharEncoding.h"
#include "TextCodec.h"

IncludeFileCache &IncludeFileCache::instance()
{
    static IncludeFileCache cache;
    return cache;
}

QString IncludeFileCache::text(const QString &path, bool *ok)
{
    if (ok)
        *ok = false;
    const QFileInfo info(path);
    // isFile() is false for folders, pipes, sockets and devices.
    if (!info.exists() || !info.isFile() || info.size() >= MaxSize) {
        // Forgetting the entry keeps m_keptUnits equal to the sum of the kept text sizes.
        if (const auto it = m_entries.find(path); it != m_entries.end()) {
            m_keptUnits -= it->text.size();
            m_entries.erase(it);
        }
        return QString();
    }
    const QDateTime modified = info.lastModified();
    if (const auto it = m_entries.find(path); it != m_entries.end()) {
        if (it->modified == modified && it->size == info.size()) {
            it->used = ++m_clock;
            if (ok)
                *ok = true;
            return it->text;
        }
        m_keptUnits -= it->text.size();
        m_entries.erase(it);
    }

    QFile file(path);
    // A sequential device is refused even when it opened.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return QString();
    const QByteArray bytes = file.read(MaxSize);
    ++m_reads;
    int bomLength = 0;
    const qsizetype sample = std::min<qsizetype>(bytes.size(), EncodingSampleSize);
    const CharEncoding encoding = classifyCharEncoding(bytes.constData(), bytes.constData() + sample, bomLength);
    const std::optional<TextCodec> codec = TextCodec::forEncoding(encoding);
    // Nothing is kept on failure, so the next call reads the file again.
    if (!codec)
        return QString();
    Entry entry;
    entry.modified = modified;
    entry.size = info.size();
    // min keeps the slice in range if bomLength exceeds what was read.
    entry.text = codec->decode(QByteArrayView(bytes).sliced(std::min<qsizetype>(bomLength, bytes.size())));
    entry.used = ++m_clock;
    m_keptUnits += entry.text.size();
    const QString text = entry.text;
    m_entries.insert(path, std::move(entry));
    // The new entry holds the highest tick, so trim() never drops it.
    trim();
    if (ok)
        *ok = true;
    return text;
}

void IncludeFileCache::clear()
{
    m_entries.clear();
    m_keptUnits = 0;
}

void IncludeFileCache::trim()
{
    // Each eviction scans every entry for the lowest tick, and one entry always stays, whatever
    // its size.
    while (m_keptUnits > MaxKeptUnits && m_entries.size() > 1) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        m_keptUnits -= oldest->text.size();
        m_entries.erase(oldest);
    }
}
