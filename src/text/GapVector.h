#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "PageAllocator.h"

// A gap-organised array of fixed-size records: records [0, gapPos) at indexes [0, gapPos),
// the others after a gap of gapLen free slots. Insertion and removal near the last place
// touched cost O(distance), not O(size). Storage comes from PageAllocator and grows by doubling.
template <typename T>
class GapVector
{
    static_assert(std::is_trivially_copyable_v<T>, "GapVector holds plain records");

public:
    GapVector() = default;
    ~GapVector() { PageAllocator::release(m_items); }
    GapVector(const GapVector &) = delete;
    GapVector &operator=(const GapVector &) = delete;

    int64_t size() const { return m_size; }
    int64_t capacity() const { return m_size + m_gapLen; }
    int64_t gapPos() const { return m_gapPos; }
    int64_t gapLen() const { return m_gapLen; }
    bool isEmpty() const { return m_size == 0; }

    T &operator[](int64_t i) { return m_items[i < m_gapPos ? i : i + m_gapLen]; }
    const T &operator[](int64_t i) const { return m_items[i < m_gapPos ? i : i + m_gapLen]; }

    // Room for n records without another allocation; false when memory cannot be had.
    bool reserve(int64_t n)
    {
        if (m_size + m_gapLen >= n)
            return true;
        int64_t cap = m_size + m_gapLen;
        if (cap == 0)
            cap = 8;
        while (cap < n)
            cap *= 2;
        T *items = static_cast<T *>(PageAllocator::allocate(sizeof(T) * static_cast<size_t>(cap)));
        if (!items)
            return false;
        if (m_items) {
            std::memcpy(items, m_items, sizeof(T) * m_gapPos);
            int64_t after = m_size - m_gapPos;
            std::memcpy(items + cap - after, m_items + m_gapPos + m_gapLen, sizeof(T) * after);
            PageAllocator::release(m_items);
        } else {
            m_gapPos = 0;
            m_size = 0;
        }
        m_items = items;
        m_gapLen = cap - m_size;
        return true;
    }

    void moveGap(int64_t i)
    {
        if (!m_items)
            return;
        if (i < 0)
            i = 0;
        if (i > m_size)
            i = m_size;
        if (i == m_gapPos)
            return;
        if (i < m_gapPos)
            std::memmove(m_items + i + m_gapLen, m_items + i, sizeof(T) * (m_gapPos - i));
        else
            std::memmove(m_items + m_gapPos, m_items + m_gapPos + m_gapLen, sizeof(T) * (i - m_gapPos));
        m_gapPos = i;
    }

    // Shrinking drops records from the end; growing appends zeroed records.
    bool resize(int64_t n)
    {
        if (n < 0)
            n = 0;
        if (!reserve(n))
            return false;
        if (n < m_size) {
            moveGap(m_size);
            m_gapLen += m_size - n;
            m_gapPos = n;
            m_size = n;
        } else if (n > m_size) {
            moveGap(m_size);
            std::memset(static_cast<void *>(m_items + m_size), 0, sizeof(T) * (n - m_size));
            m_gapLen -= n - m_size;
            m_gapPos = n;
            m_size = n;
        }
        return true;
    }

    bool insert(int64_t i, const T &value)
    {
        const T v = value; // value may live in the block that reserve replaces
        if (!reserve(m_size + 1))
            return false;
        moveGap(i);
        m_items[m_gapPos] = v;
        ++m_gapPos;
        --m_gapLen;
        ++m_size;
        return true;
    }

    bool insert(int64_t i, const T *values, int64_t n)
    {
        if (n <= 0)
            return true;
        if (!reserve(m_size + n))
            return false;
        moveGap(i);
        std::memcpy(m_items + m_gapPos, values, sizeof(T) * n);
        m_gapPos += n;
        m_gapLen -= n;
        m_size += n;
        return true;
    }

    // Removes n records starting at i, bounded by the size.
    void remove(int64_t i, int64_t n = 1)
    {
        if (i < 0 || i >= m_size || n <= 0)
            return;
        if (n > m_size - i)
            n = m_size - i;
        // The gap takes the records in without moving them: only those between it and them move.
        if (m_gapPos >= i + n) {
            moveGap(i + n);
            m_gapPos = i;
        } else {
            moveGap(i);
        }
        m_gapLen += n;
        m_size -= n;
    }

    // Drops every record and keeps the block.
    void clear()
    {
        m_gapLen += m_size;
        m_gapPos = 0;
        m_size = 0;
    }

    // Releases the block as well.
    void release()
    {
        PageAllocator::release(m_items);
        m_items = nullptr;
        m_gapPos = m_gapLen = m_size = 0;
    }

private:
    T *m_items = nullptr;
    int64_t m_gapPos = 0;
    int64_t m_gapLen = 0;
    int64_t m_size = 0;
};
