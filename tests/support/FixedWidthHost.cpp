/*
 * Measures text as if every unit were charWidth pixels wide, with a TAB jumping to the next
 * multiple of tabStop counted from the start of the run. measureText and textWidth add up these
 * advances, and xToOffset walks the same advances until x falls inside a cell.
 */
#include "FixedWidthHost.h"

#include <algorithm>

#include "Buffer.h"

FixedWidthHost::FixedWidthHost(Buffer *buffer, int charWidth, int tabWidth)
    : m_buffer(buffer)
    , m_charWidth(charWidth)
    , m_tabWidth(tabWidth)
{
}

int64_t FixedWidthHost::advance(int64_t x, char16_t c) const
{
    if (c == u'\t') {
        const int64_t t = tabStop();
        // With charWidth 10 and tabWidth 4, t is 40: x 25 goes to 40, and x 40 goes to 80.
        return t * (x / t + 1);
    }
    return x + m_charWidth;
}

int64_t FixedWidthHost::measureText(int start, int count, int limit)
{
    // The count is clipped to the buffer's end.
    Q_UNUSED(limit);
    int64_t x = 0;
    const int64_t end = std::min<int64_t>(int64_t(start) + count, m_buffer->size());
    for (int64_t p = start; p < end; ++p)
        x = advance(x, m_buffer->charAt(p));
    return x;
}

int FixedWidthHost::xToOffset(int start, int limit, int64_t x)
{
    if (x <= 0)
        return 0;
    const int64_t end = std::min<int64_t>(limit, m_buffer->size());
    int64_t u = 0;
    for (int64_t p = start; p < end; ++p) {
        const char16_t c = m_buffer->charAt(p);
        if (c == u'\r' || c == u'\n')
            return static_cast<int>(p - start);
        u = advance(u, c);
        // Rounds down into a cell: with width 10, x 15 passes the first cell (u 10) and stops in
        // the second (u 20), returning 1.
        if (x < u)
            return static_cast<int>(p - start);
    }
    // The offset after the last unit, or 0 when start lies past the end.
    return static_cast<int>(std::max<int64_t>(end - start, 0));
}

int64_t FixedWidthHost::textWidth(const QString &text)
{
    int64_t x = 0;
    for (QChar c : text)
        x = advance(x, c.unicode());
    return x;
}
