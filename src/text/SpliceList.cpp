#include "SpliceList.h"

#include <algorithm>
#include <cstdlib>

#include "PageAllocator.h"

namespace {
// Bytes of an edit that moves a unit or two on an ordinary line.
constexpr int64_t UsualBytes = 3;
constexpr size_t LargeList = size_t(1) << 16;
} // namespace

SpliceList::Bytes &SpliceList::Bytes::operator=(Bytes &&other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

SpliceList::Bytes::~Bytes()
{
    std::free(m_data);
}

bool SpliceList::Bytes::reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return true;
    auto *data = static_cast<uint8_t *>(std::realloc(m_data, capacity));
    if (!data)
        return false;
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool SpliceList::grow(size_t bytes)
{
    return m_bytes.reserve(std::max(m_bytes.size() + bytes, m_bytes.capacity() * 2));
}

bool SpliceList::reserve(int64_t edits)
{
    const size_t more = static_cast<size_t>(std::max<int64_t>(edits, 0) * UsualBytes);
    if (m_bytes.capacity() - m_bytes.size() >= more)
        return true;
    if (!m_bytes.reserve(m_bytes.size() + more))
        return false;
    // Pages faulted in all at once cost far less than one fault per page as the edits come.
    if (m_bytes.capacity() - m_bytes.size() >= LargeList)
        PageAllocator::populate(m_bytes.data() + m_bytes.size(), m_bytes.capacity() - m_bytes.size());
    return true;
}

void SpliceList::clear()
{
    m_bytes.setSize(0);
    m_count = m_first = m_end = m_removed = m_added = 0;
}

void SpliceList::invert()
{
    // Each edit's removed and added groups trade places; the kept units stay as they are.
    uint8_t *p = m_bytes.data();
    uint8_t *const stop = p + m_bytes.size();
    uint8_t swap[24];
    while (p != stop) {
        while (*p & 0x80)
            ++p;
        ++p;
        uint8_t *removed = p;
        while (*p & 0x80)
            ++p;
        uint8_t *added = ++p;
        while (*p & 0x80)
            ++p;
        uint8_t *after = ++p;
        const size_t r = size_t(added - removed);
        const size_t a = size_t(after - added);
        if (r == 1 && a == 1) {
            std::swap(removed[0], added[0]);
            continue;
        }
        std::copy(removed, after, swap);
        std::copy(swap + r, swap + r + a, removed);
        std::copy(swap, swap + r, removed + a);
    }
    m_end += m_added - m_removed;
    std::swap(m_added, m_removed);
}
