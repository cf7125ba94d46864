#include "GapBuffer.h"

#include <algorithm>
#include <cstring>

#include "PageAllocator.h"
#include "SpliceList.h"

namespace {
// A gap of this many units or more gives its pages back after a pass that left it.
constexpr int64_t LargeGap = int64_t(1) << 20;
// A tail this short is shifted rather than moving the gap across the text.
constexpr int64_t ShortTail = 4096;

bool isShortTail(int64_t tail, int64_t length)
{
    return tail <= ShortTail && tail <= length / 1024;
}

char16_t *allocUnits(int64_t n)
{
    return static_cast<char16_t *>(PageAllocator::allocate(static_cast<size_t>(n) * sizeof(char16_t)));
}
}

GapBuffer::~GapBuffer()
{
    PageAllocator::release(m_data);
}

int64_t GapBuffer::read(int64_t index, char16_t *dst, int64_t count) const
{
    if (index < 0)
        index = 0;
    if (count <= 0 || index >= m_length)
        return 0;
    count = std::min(count, m_length - index);
    int64_t copied = 0;
    if (index < m_gapPos) {
        int64_t n = std::min(count, m_gapPos - index);
        std::memcpy(dst, m_data + index, n * sizeof(char16_t));
        copied = n;
        index += n;
    }
    if (copied < count)
        std::memcpy(dst + copied, m_data + index + m_gapLen, (count - copied) * sizeof(char16_t));
    return count;
}

bool GapBuffer::insert(int64_t pos, const char16_t *src, int64_t len)
{
    if (len <= 0)
        return true;
    if (len > MaxLength - m_length)
        return false;
    pos = std::clamp<int64_t>(pos, 0, m_length);
    if (pos >= m_length) {
        if (!reserveEnd(m_length + len))
            return false;
        std::memcpy(m_data + m_length + m_gapLen, src, len * sizeof(char16_t));
        m_endReserve -= len;
        m_length += len;
        return true;
    }
    int64_t tail = m_length - pos;
    if (m_gapPos < pos && isShortTail(tail, m_length)) {
        if (!reserveEnd(m_length + len))
            return false;
        char16_t *at = m_data + pos + m_gapLen;
        std::memmove(at + len, at, tail * sizeof(char16_t));
        std::memcpy(at, src, len * sizeof(char16_t));
        m_endReserve -= len;
        m_length += len;
        return true;
    }
    if (!reserveGap(m_length + len))
        return false;
    moveGap(pos);
    std::memcpy(m_data + pos, src, len * sizeof(char16_t));
    m_gapPos += len;
    m_gapLen -= len;
    m_length += len;
    return true;
}

bool GapBuffer::appendReserved(int64_t n)
{
    if (n < 0 || n > m_endReserve || n > MaxLength - m_length)
        return false;
    m_endReserve -= n;
    m_length += n;
    return true;
}

void GapBuffer::removeRange(int64_t first, int64_t last)
{
    first = std::max<int64_t>(first, 0);
    last = std::min(last, m_length);
    if (first >= last)
        return;
    int64_t n = last - first;
    if (last == m_length && m_gapPos <= first) {
        m_endReserve += n;
        m_length -= n;
        return;
    }
    int64_t tail = m_length - last;
    if (m_gapPos < first && isShortTail(tail, m_length)) {
        char16_t *to = m_data + first + m_gapLen;
        std::memmove(to, to + n, tail * sizeof(char16_t));
        m_endReserve += n;
        m_length -= n;
        return;
    }
    // The gap takes the removed units in without moving them: only those between it and them move.
    if (m_gapPos >= last) {
        moveGap(last);
        m_gapPos = first;
    } else {
        moveGap(first);
    }
    m_gapLen += n;
    m_length -= n;
    if (m_length == 0 || m_gapPos == m_length) {
        m_endReserve += m_gapLen;
        m_gapPos = 0;
        m_gapLen = 0;
    }
}

bool GapBuffer::reserveEnd(int64_t need)
{
    if (m_length + m_endReserve >= need)
        return true;
    int64_t total = m_length + m_gapLen + m_endReserve;
    if (total >= 1024 && m_gapLen >= 2 * (need - m_length) - m_endReserve) {
        // Enough free units in all: give half of them to the end without a new block.
        int64_t freeUnits = m_gapLen + m_endReserve;
        int64_t newGap = freeUnits / 2;
        int64_t after = m_length - m_gapPos;
        std::memmove(m_data + m_gapPos + newGap, m_data + m_gapPos + m_gapLen, after * sizeof(char16_t));
        m_gapLen = newGap;
        m_endReserve = freeUnits - newGap;
        return true;
    }
    int64_t cap = total == 0 ? 8 : 2 * total;
    // Some room beyond the need, so that the first edits inside a text loaded whole need no new block.
    while (cap - m_gapLen < need + need / 64)
        cap *= 2;
    char16_t *data = allocUnits(cap);
    if (!data)
        return false;
    if (!m_data) {
        m_gapPos = m_gapLen = m_length = 0;
        m_endReserve = cap;
    } else {
        moveToBlock(data, m_gapPos, m_gapLen);
        m_endReserve = cap - m_length - m_gapLen;
    }
    m_data = data;
    return true;
}

bool GapBuffer::reserveGap(int64_t need)
{
    if (m_length + m_gapLen >= need)
        return true;
    const int64_t freeUnits = m_gapLen + m_endReserve;
    if (m_data && m_length + freeUnits >= need) {
        // Free units of the end become gap in the same block: the text after the gap moves up. A second block
        // would hold a copy of the whole text, twice the memory of a large file for one key at its top.
        // A modest gap: every unit of it that lies beyond the old text is a page faulted in.
        const int64_t newGap = std::max(need - m_length, std::min(freeUnits / 2, std::max<int64_t>(65536, m_length / 256)));
        const int64_t after = m_length - m_gapPos;
        std::memmove(m_data + m_gapPos + newGap, m_data + m_gapPos + m_gapLen, after * sizeof(char16_t));
        m_gapLen = newGap;
        m_endReserve = freeUnits - newGap;
        return true;
    }
    int64_t c = m_length + m_gapLen;
    if (c == 0)
        c = 8;
    while (c < need)
        c *= 2;
    int64_t units = 2 * c - m_length;
    char16_t *data = allocUnits(units);
    if (!data)
        return false;
    if (!m_data) {
        m_gapPos = m_length = 0;
        m_gapLen = units / 2;
        m_endReserve = units - m_gapLen;
    } else {
        int64_t newGap = c - m_length;
        moveToBlock(data, m_gapPos, newGap);
        m_gapLen = newGap;
        m_endReserve = units - m_length - newGap;
    }
    m_data = data;
    return true;
}

void GapBuffer::moveGap(int64_t pos)
{
    if (!m_data || pos == m_gapPos || pos >= m_length)
        return;
    if (pos < 0)
        pos = 0;
    if (pos == m_gapPos)
        return;
    if (m_gapLen == 0) {
        m_gapPos = pos;
        return;
    }
    if (pos < m_gapPos)
        std::memmove(m_data + pos + m_gapLen, m_data + pos, (m_gapPos - pos) * sizeof(char16_t));
    else
        std::memmove(m_data + m_gapPos, m_data + m_gapPos + m_gapLen, (pos - m_gapPos) * sizeof(char16_t));
    m_gapPos = pos;
}

namespace {
// Below this many units a plain loop beats a call: a pass over every word of a text makes millions of copies.
constexpr int64_t ShortCopy = 32;

// n units from src down to dst (dst <= src, the ranges may overlap).
inline void copyDown(char16_t *dst, const char16_t *src, int64_t n)
{
    if (n > ShortCopy) {
        std::memmove(dst, src, static_cast<size_t>(n) * sizeof(char16_t));
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        dst[i] = src[i];
}

// n units from src up to dst (dst >= src, the ranges may overlap).
inline void copyUp(char16_t *dst, const char16_t *src, int64_t n)
{
    if (n > ShortCopy) {
        std::memmove(dst, src, static_cast<size_t>(n) * sizeof(char16_t));
        return;
    }
    for (int64_t i = n; i-- > 0;)
        dst[i] = src[i];
}
} // namespace

void GapBuffer::splice(const SpliceList &edits, const char16_t *units, bool backward)
{
    SpliceEdit e;
    if (backward) {
        // Units are read before the gap and written at its end, from the back.
        const char16_t *r = m_data + m_gapPos;
        char16_t *w = m_data + m_gapPos + m_gapLen;
        int64_t at = m_gapPos; // the position of r in the old text
        const char16_t *u = units + edits.addedUnits();
        SpliceList::BackReader edit(edits);
        while (edit.next(e)) {
            const int64_t keep = at - (int64_t(e.pos) + e.removed);
            w -= keep;
            r -= keep;
            if (w != r)
                copyUp(w, r, keep);
            r -= e.removed;
            at = e.pos;
            w -= e.added;
            u -= e.added;
            copyDown(w, u, e.added);
        }
        m_gapPos = r - m_data;
        m_gapLen = w - r;
        m_length += edits.growth();
        releaseGap();
        return;
    }
    // Units are read after the gap and written at its start; the gap is never smaller than what is written
    // ahead, so nothing is overwritten before it is read.
    char16_t *w = m_data + m_gapPos;
    const char16_t *r = w + m_gapLen;
    int64_t at = m_gapPos; // the position of r in the old text
    SpliceList::Reader edit(edits);
    while (edit.next(e)) {
        const int64_t keep = e.pos - at;
        if (w != r)
            copyDown(w, r, keep);
        w += keep;
        r += keep + e.removed;
        at = int64_t(e.pos) + e.removed;
        copyDown(w, units, e.added);
        w += e.added;
        units += e.added;
    }
    m_gapPos = w - m_data;
    m_gapLen = r - w;
    m_length += edits.growth();
    releaseGap();
    if (m_gapPos == m_length) {
        m_endReserve += m_gapLen;
        m_gapLen = 0;
    }
}

void GapBuffer::releaseGap()
{
    // A gap this large is left by edits that shrank a large text; it is written again only a piece at a time.
    if (m_gapLen >= LargeGap)
        PageAllocator::discard(m_data + m_gapPos, static_cast<size_t>(m_gapLen) * sizeof(char16_t));
}

void GapBuffer::clear()
{
    int64_t freeUnits = m_length + m_gapLen + m_endReserve;
    m_length = 0;
    m_gapPos = 0;
    m_gapLen = freeUnits / 2;
    m_endReserve = freeUnits - m_gapLen;
}

bool GapBuffer::reserveGapAt(int64_t pos, int64_t units)
{
    pos = std::clamp<int64_t>(pos, 0, m_length);
    units = std::max<int64_t>(units, 0);
    if (units > MaxLength - m_length)
        return false;
    if (m_data && m_gapLen + m_endReserve >= units) {
        if (pos < m_length) {
            moveGap(pos);
        } else if (m_gapPos != m_length) {
            // All text before the gap: the part after it moves down (nothing to move when there is no gap).
            if (m_gapLen > 0)
                std::memmove(m_data + m_gapPos, m_data + m_gapPos + m_gapLen,
                             (m_length - m_gapPos) * sizeof(char16_t));
            m_gapPos = m_length;
        }
        if (m_gapLen < units) {
            const int64_t extra = units - m_gapLen;
            char16_t *after = m_data + m_gapPos + m_gapLen;
            std::memmove(after + extra, after, (m_length - m_gapPos) * sizeof(char16_t));
            m_gapLen += extra;
            m_endReserve -= extra;
        }
        return true;
    }
    const int64_t cap = m_length + units + std::max<int64_t>(1024, (m_length + units) / 8);
    char16_t *data = allocUnits(cap);
    if (!data)
        return false;
    // The gap is written soon: fault its pages in at once. The text's pages come as the copy writes them, while
    // the old block is given back piece by piece; taking them all first would hold the text twice.
    if (m_data)
        moveToBlock(data, pos, units);
    PageAllocator::populate(data + pos, units * sizeof(char16_t));
    m_data = data;
    m_gapPos = pos;
    m_gapLen = units;
    m_endReserve = cap - m_length - units;
    return true;
}

void GapBuffer::moveToBlock(char16_t *data, int64_t gapPos, int64_t gapLen)
{
    // Copied a piece at a time, each old piece given back once copied: a large text is never held twice.
    static constexpr int64_t Chunk = int64_t(1) << 20;
    auto copyOut = [this](int64_t from, int64_t to, char16_t *dst) {
        while (from < to) {
            const int64_t n = std::min(Chunk, to - from);
            read(from, dst, n);
            if (from < m_gapPos && from + n > m_gapPos) {
                PageAllocator::discard(m_data + from, (m_gapPos - from) * sizeof(char16_t));
                PageAllocator::discard(m_data + m_gapPos + m_gapLen, (from + n - m_gapPos) * sizeof(char16_t));
            } else {
                PageAllocator::discard(m_data + (from < m_gapPos ? from : from + m_gapLen), n * sizeof(char16_t));
            }
            from += n;
            dst += n;
        }
    };
    copyOut(0, gapPos, data);
    copyOut(gapPos, m_length, data + gapPos + gapLen);
    PageAllocator::release(m_data);
    m_data = nullptr;
}
