#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Scanning 16-bit text for CR and LF eight units at a time: loading and line counting
// spend most of their time here.
namespace BreakScan {

inline bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// The first CR or LF in [p, end), or end.
inline const char16_t *find(const char16_t *p, const char16_t *end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(0x0D);
    const __m128i lf = _mm_set1_epi16(0x0A);
    while (end - p >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        p += 8;
    }
#endif
    while (p < end && !isBreak(*p))
        ++p;
    return p;
}

// The number of CR and LF units in [p, end).
inline int64_t count(const char16_t *p, const char16_t *end)
{
    int64_t n = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(0x0D);
    const __m128i lf = _mm_set1_epi16(0x0A);
    const __m128i ones = _mm_set1_epi16(1);
    while (end - p >= 8) {
        // Each lane counts its hits (a hit is -1) for at most 16384 rounds, well inside int16.
        __m128i acc = _mm_setzero_si128();
        for (int round = 0; round < 16384 && end - p >= 8; ++round, p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            acc = _mm_sub_epi16(acc, _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        }
        const __m128i sums = _mm_madd_epi16(acc, ones);
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), sums);
        n += int64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; p < end; ++p)
        n += isBreak(*p);
    return n;
}

} // namespace BreakScan
