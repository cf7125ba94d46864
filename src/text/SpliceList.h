#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "SpliceEdit.h"

// The edits of one splice, ascending and without overlaps, packed for commands over millions of lines: each edit
// is the units kept since the previous one, then the units it removes and adds, in groups of 7 bits. The units
// kept are the same before and after the edits, so the list of the way back is this one with removed and added
// swapped, and it stays this small.
class SpliceList
{
    // A plain growing block: appending writes bytes without filling them first.
    class Bytes
    {
    public:
        Bytes() = default;
        Bytes(Bytes &&other) noexcept { *this = std::move(other); }
        Bytes &operator=(Bytes &&other) noexcept;
        Bytes(const Bytes &) = delete;
        Bytes &operator=(const Bytes &) = delete;
        ~Bytes();
        uint8_t *data() { return m_data; }
        const uint8_t *data() const { return m_data; }
        size_t size() const { return m_size; }
        size_t capacity() const { return m_capacity; }
        bool reserve(size_t capacity);
        void setSize(size_t size) { m_size = size; }

    private:
        uint8_t *m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

public:
    // Room for that many edits of the usual size, taken (and faulted in) at once.
    bool reserve(int64_t edits);
    // An edit at pos of the text before the edits, at or after the end of the last one; false when memory cannot
    // be had (nothing is added then).
    bool append(int64_t pos, int64_t removed, int64_t added)
    {
        const int64_t kept = pos - m_end;
        if (kept < 0 || removed < 0 || added < 0)
            return false;
        // Three groups of at most ten bytes each.
        if (m_bytes.capacity() - m_bytes.size() < 30 && !grow(30))
            return false;
        uint8_t *p = m_bytes.data() + m_bytes.size();
        p = put(p, uint64_t(kept));
        p = put(p, uint64_t(removed));
        p = put(p, uint64_t(added));
        m_bytes.setSize(size_t(p - m_bytes.data()));
        if (m_count++ == 0)
            m_first = pos;
        m_end = pos + removed;
        m_removed += removed;
        m_added += added;
        return true;
    }
    void clear();

    int64_t count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Where the first edit begins, and where the last one's removed units end.
    int64_t first() const { return m_first; }
    int64_t end() const { return m_end; }
    int64_t removedUnits() const { return m_removed; }
    int64_t addedUnits() const { return m_added; }
    int64_t growth() const { return m_added - m_removed; }
    // The edits that take the text after them back to the text before them.
    void invert();

    // The edits from the first on.
    class Reader
    {
    public:
        explicit Reader(const SpliceList &list)
            : m_p(list.m_bytes.data())
            , m_stop(list.m_bytes.data() + list.m_bytes.size())
        {
        }
        bool next(SpliceEdit &e)
        {
            if (m_p == m_stop)
                return false;
            const int64_t kept = read();
            e.pos = static_cast<int32_t>(m_end + kept);
            e.removed = static_cast<int32_t>(read());
            e.added = static_cast<int32_t>(read());
            m_end = int64_t(e.pos) + e.removed;
            return true;
        }

    private:
        int64_t read()
        {
            int64_t v = 0;
            int shift = 0;
            while (*m_p & 0x80) {
                v |= int64_t(*m_p++ & 0x7F) << shift;
                shift += 7;
            }
            return v | (int64_t(*m_p++) << shift);
        }
        const uint8_t *m_p;
        const uint8_t *m_stop;
        int64_t m_end = 0;
    };

    // The edits from the last one back.
    class BackReader
    {
    public:
        explicit BackReader(const SpliceList &list)
            : m_start(list.m_bytes.data())
            , m_p(list.m_bytes.data() + list.m_bytes.size())
            , m_end(list.m_end)
        {
        }
        bool next(SpliceEdit &e)
        {
            if (m_p == m_start)
                return false;
            e.added = static_cast<int32_t>(read());
            e.removed = static_cast<int32_t>(read());
            e.pos = static_cast<int32_t>(m_end - e.removed);
            m_end = e.pos - read();
            return true;
        }

    private:
        // A group ends with a byte below 0x80; the bytes before it in the group are 0x80 and up.
        int64_t read()
        {
            const uint8_t *last = --m_p;
            while (m_p != m_start && (m_p[-1] & 0x80))
                --m_p;
            int64_t v = 0;
            int shift = 0;
            for (const uint8_t *q = m_p; q <= last; ++q) {
                v |= int64_t(*q & 0x7F) << shift;
                shift += 7;
            }
            return v;
        }
        const uint8_t *m_start;
        const uint8_t *m_p;
        int64_t m_end;
    };

private:
    // Room for bytes more; false when memory cannot be had.
    bool grow(size_t bytes);
    static uint8_t *put(uint8_t *p, uint64_t v)
    {
        while (v >= 0x80) {
            *p++ = static_cast<uint8_t>(v | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<uint8_t>(v);
        return p;
    }

    Bytes m_bytes;
    int64_t m_count = 0;
    int64_t m_first = 0;
    int64_t m_end = 0;
    int64_t m_removed = 0;
    int64_t m_added = 0;
};
