#pragma once

#include <QStringView>
#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Buffer.h"

// Read-only access to a Buffer's text through the two halves of its gap buffer, for the
// scanners of this layer. Holds raw pointers: valid only while the text is not changed.
class TextReader
{
public:
    // Up to 8 units for findFirstOf.
    struct UnitSet
    {
        bool ascii[128] = {};
        char16_t units[8] = {};
        int count = 0;

        void add(char16_t c)
        {
            if (count < 8 && !contains(c)) {
                units[count++] = c;
                if (c < 128)
                    ascii[c] = true;
            }
        }
        bool contains(char16_t c) const
        {
            if (c < 128)
                return ascii[c];
            for (int i = 0; i < count; ++i) {
                if (units[i] == c)
                    return true;
            }
            return false;
        }
    };

    explicit TextReader(const Buffer &buffer)
        : m_first(buffer.store().firstPart())
        , m_gap(buffer.store().firstPartLength())
        , m_length(buffer.store().length())
    {
        const char16_t *second = buffer.store().secondPart();
        // Based so that m_second[pos] is the unit at pos for pos >= m_gap.
        m_second = second ? second - m_gap : nullptr;
    }

    // A part of a longer text, the units at [start, end) of it: positions stay those of the whole text, and
    // nothing outside the part is read.
    TextReader(const char16_t *units, int64_t start, int64_t end)
        : m_first(units ? units - start : nullptr)
        , m_second(nullptr)
        , m_start(start)
        , m_gap(end)
        , m_length(end)
    {
    }

    int64_t start() const { return m_start; }
    int64_t length() const { return m_length; }

    // The unit at pos; 0 outside the text.
    char16_t at(int64_t pos) const
    {
        if (static_cast<uint64_t>(pos - m_start) >= static_cast<uint64_t>(m_length - m_start))
            return 0;
        return pos < m_gap ? m_first[pos] : m_second[pos];
    }

    // Copies the n units from pos (all inside the text) to dst.
    void copy(int64_t pos, int64_t n, char16_t *dst) const
    {
        const int64_t end = pos + n;
        int64_t i = pos;
        for (; i < end && i < m_gap; ++i)
            *dst++ = m_first[i];
        for (; i < end; ++i)
            *dst++ = m_second[i];
    }

    // s (not empty) lies at pos, wholly before limit.
    bool matches(int64_t pos, QStringView s, int64_t limit) const
    {
        const int64_t n = s.size();
        if (n == 0 || pos < m_start || pos + n > std::min(limit, m_length))
            return false;
        for (int64_t i = 0; i < n; ++i) {
            if (at(pos + i) != s[i].unicode())
                return false;
        }
        return true;
    }

    // First position in [from, limit) whose unit satisfies pred; when there is none, limit
    // (clamped to the text) or from, whichever is greater. Walks each half by pointer.
    template <class Pred>
    int64_t findIf(int64_t from, int64_t limit, Pred pred) const
    {
        limit = std::min(limit, m_length);
        int64_t i = std::max<int64_t>(from, m_start);
        if (i >= limit)
            return std::max(limit, i);
        if (i < m_gap) {
            const char16_t *p = m_first + i;
            const char16_t *e = m_first + std::min(limit, m_gap);
            for (; p < e; ++p) {
                if (pred(*p))
                    return p - m_first;
            }
            i = std::min(limit, m_gap);
        }
        if (i < limit) {
            const char16_t *p = m_second + i;
            const char16_t *e = m_second + limit;
            for (; p < e; ++p) {
                if (pred(*p))
                    return p - m_second;
            }
        }
        return limit;
    }

    int64_t findFirstOf(int64_t from, int64_t limit, const UnitSet &set) const
    {
        limit = std::min(limit, m_length);
        int64_t i = std::max<int64_t>(from, m_start);
        if (i >= limit)
            return std::max(limit, i);
        if (i < m_gap) {
            const int64_t e = std::min(limit, m_gap);
            const char16_t *p = findAny(m_first + i, m_first + e, set);
            if (p < m_first + e)
                return p - m_first;
            i = e;
        }
        if (i < limit)
            return findAny(m_second + i, m_second + limit, set) - m_second;
        return limit;
    }

    // The first CR or LF in [from, limit), else limit.
    int64_t lineBreakFrom(int64_t from, int64_t limit) const
    {
        return findIf(from, limit, [](char16_t c) { return c == u'\n' || c == u'\r'; });
    }

    // First position p in [from, limit) where s (not empty) lies wholly before limit; -1 when none.
    int64_t indexOf(QStringView s, int64_t from, int64_t limit) const
    {
        if (s.isEmpty())
            return -1;
        limit = std::min(limit, m_length);
        const char16_t c = s[0].unicode();
        for (int64_t p = from; p + s.size() <= limit; ++p) {
            p = findIf(p, limit - s.size() + 1, [c](char16_t u) { return u == c; });
            if (p + s.size() > limit)
                break;
            if (matches(p, s, limit))
                return p;
        }
        return -1;
    }

private:
#if defined(__SSE2__)
    // Sixteen units at a time against the N units of the set.
    template <int N>
    static const char16_t *findAnyVector(const char16_t *p, const char16_t *e, const UnitSet &set)
    {
        __m128i needles[N];
        for (int k = 0; k < N; ++k)
            needles[k] = _mm_set1_epi16(static_cast<short>(set.units[k]));
        for (; e - p >= 16; p += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
            __m128i ma = _mm_cmpeq_epi16(a, needles[0]);
            __m128i mb = _mm_cmpeq_epi16(b, needles[0]);
            for (int k = 1; k < N; ++k) {
                ma = _mm_or_si128(ma, _mm_cmpeq_epi16(a, needles[k]));
                mb = _mm_or_si128(mb, _mm_cmpeq_epi16(b, needles[k]));
            }
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ma, mb)));
            if (mask)
                return p + __builtin_ctz(mask);
        }
        return p;
    }
#endif

    static const char16_t *findAny(const char16_t *p, const char16_t *e, const UnitSet &set)
    {
#if defined(__SSE2__)
        switch (set.count) {
        case 1: p = findAnyVector<1>(p, e, set); break;
        case 2: p = findAnyVector<2>(p, e, set); break;
        case 3: p = findAnyVector<3>(p, e, set); break;
        case 4: p = findAnyVector<4>(p, e, set); break;
        case 5: p = findAnyVector<5>(p, e, set); break;
        case 6: p = findAnyVector<6>(p, e, set); break;
        case 7: p = findAnyVector<7>(p, e, set); break;
        case 8: p = findAnyVector<8>(p, e, set); break;
        default: return e;
        }
#endif
        for (; p < e; ++p) {
            if (set.contains(*p))
                return p;
        }
        return e;
    }

    const char16_t *m_first;
    const char16_t *m_second;
    int64_t m_start = 0;
    int64_t m_gap;
    int64_t m_length;
};
