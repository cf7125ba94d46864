/*
 * Keeps eight remembered partner-search results, shared by all buffers, behind one mutex. store
 * reuses the slot holding the same key, else a free slot, else the least recently used one. It
 * also connects each buffer's destruction and text-change signals once, so that the buffer's
 * entries are wiped. find accepts an entry only while the buffer's edit counter, size and whole
 * key match and, where a line range was recorded, while the block-comment fingerprint of those
 * lines is unchanged.
 */
#include "PairCache.h"

#include <QMutexLocker>

#include "Buffer.h"
#include "LineFlag.h"

PairCache &PairCache::instance()
{
    // A function-local static: it is built on first use, and C++ makes that initialisation
    // thread-safe.
    static PairCache cache;
    return cache;
}

bool PairCache::sameKey(const Key &a, const Key &b)
{
    return a.buffer == b.buffer && a.search == b.search && a.pos == b.pos && a.arg == b.arg && a.open == b.open
        && a.close == b.close && a.lineComment == b.lineComment && a.blockBeg == b.blockBeg
        && a.blockEnd == b.blockEnd;
}

uint64_t PairCache::flagPrint(const Buffer &buffer, int first, int last)
{
    // Lines without the flag add nothing, and an empty range (first > last) gives 0. The unsigned
    // sum wraps on overflow and does not depend on the order of the lines.
    uint64_t print = 0;
    for (int line = first; line <= last; ++line) {
        if (buffer.lineFlags(line) & InBlockComment) {
            // A sum of mixed line numbers: any change of the set changes it in practice.
            uint64_t z = static_cast<uint64_t>(line) + 0x9E3779B97F4A7C15ull;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            print += z ^ (z >> 31);
        }
    }
    return print;
}

bool PairCache::find(const Key &key, int &result)
{
    const Buffer &buffer = *key.buffer;
    QMutexLocker lock(&m_mutex);
    for (Entry &e : m_entries) {
        if (!e.valid || e.editCounter != buffer.m_editCounter || e.size != buffer.size() || !sameKey(e.key, key))
            continue;
        // store keeps at most one valid entry per key, so a stale fingerprint ends the search; the
        // entry is marked invalid so that store can reuse it.
        if (e.flagFirst <= e.flagLast && flagPrint(buffer, e.flagFirst, e.flagLast) != e.flags) {
            e.valid = false;
            return false;
        }
        // store compares these clock stamps to pick the least recently used slot.
        e.used = ++m_clock;
        result = e.result;
        return true;
    }
    return false;
}

void PairCache::store(const Key &key, int result, int flagFirst, int flagLast)
{
    const Buffer &buffer = *key.buffer;
    const uint64_t flags = flagFirst <= flagLast ? flagPrint(buffer, flagFirst, flagLast) : 0;
    QMutexLocker lock(&m_mutex);
    // m_watched keeps the connections to one set per buffer. onBufferDestroyed removes the
    // address, so a later buffer at the same address is connected anew.
    if (!m_watched.contains(key.buffer)) {
        m_watched.insert(key.buffer);
        Buffer *b = const_cast<Buffer *>(key.buffer);
        // Entries must not outlive their buffer: another one could come at the same address.
        connect(b, &QObject::destroyed, this, &PairCache::onBufferDestroyed, Qt::DirectConnection);
        // Loading and reloading change the text without counting an edit.
        connect(b, &Buffer::onInserted, this, [this, b] { forget(b); }, Qt::DirectConnection);
        connect(b, &Buffer::onDeleted, this, [this, b] { forget(b); }, Qt::DirectConnection);
        connect(b, &Buffer::onLinesReplaced, this, [this, b] { forget(b); }, Qt::DirectConnection);
        connect(b, &Buffer::onCleared, this, [this, b] { forget(b); }, Qt::DirectConnection);
    }
    Entry *slot = &m_entries[0];
    for (Entry &e : m_entries) {
        if (e.valid && sameKey(e.key, key)) {
            slot = &e;
            break;
        }
        // With no same-key entry, any invalid entry wins over every valid one, the last invalid
        // one scanned counting; with all eight valid, the smallest stamp wins. For example, with
        // entries 2 and 5 free, slot 5 is taken.
        if (!e.valid || (slot->valid && e.used < slot->used))
            slot = &e;
    }
    slot->key = key;
    slot->editCounter = buffer.m_editCounter;
    slot->size = buffer.size();
    slot->result = result;
    slot->flagFirst = flagFirst;
    slot->flagLast = flagLast;
    slot->flags = flags;
    slot->used = ++m_clock;
    slot->valid = true;
}

void PairCache::clear()
{
    QMutexLocker lock(&m_mutex);
    // The connections and m_watched stay, so later stores do not reconnect.
    for (Entry &e : m_entries)
        e = Entry();
}

void PairCache::forget(const Buffer *buffer)
{
    QMutexLocker lock(&m_mutex);
    for (Entry &e : m_entries) {
        if (e.key.buffer == buffer)
            e = Entry();
    }
}

void PairCache::onBufferDestroyed(QObject *object)
{
    QMutexLocker lock(&m_mutex);
    m_watched.remove(object);
    for (Entry &e : m_entries) {
        if (static_cast<const QObject *>(e.key.buffer) == object)
            e = Entry();
    }
}
