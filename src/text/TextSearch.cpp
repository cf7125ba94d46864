#include "TextSearch.h"

#include <algorithm>
#include <cstring>
#include <new>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Buffer.h"
#include "GapBuffer.h"

namespace {
// One expression match may take this many backtracking steps and this much heap (KiB) before
// it is given up as too complex: enough for any sane expression on a long line, small enough
// that a catastrophic one ends in well under a second.
constexpr uint32_t MatchLimit = 10'000'000;
constexpr uint32_t HeapLimitKiB = 256 * 1024;
// What a match may take for free: about what a plain scan of its subject costs. A match that
// needs more is run again with four times the limit, and the steps of its failed tries are
// paid from the budget of the whole search, so that many lines that are each just within
// MatchLimit cannot add up to hours.
constexpr int64_t FreeSteps = 1024;
constexpr int64_t FreeStepsPerUnit = 32;
constexpr int64_t SearchStepBudget = 50'000'000;
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMax = 16 * 1024 * 1024;
constexpr int MaxQuickPattern = 65535;

inline char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

inline char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// First i in [lo, hi) with t[i] == a or t[i] == b; -1 when none.
int64_t findUnit(const char16_t *t, int64_t lo, int64_t hi, char16_t a, char16_t b)
{
    int64_t i = lo;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    for (; i + 16 <= hi; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i + 8));
        const __m128i ex = _mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb));
        const __m128i ey = _mm_or_si128(_mm_cmpeq_epi16(y, va), _mm_cmpeq_epi16(y, vb));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(ex)) | (static_cast<unsigned>(_mm_movemask_epi8(ey)) << 16);
        if (m)
            return i + (__builtin_ctz(m) >> 1);
    }
#endif
    for (; i < hi; ++i) {
        if (t[i] == a || t[i] == b)
            return i;
    }
    return -1;
}

// Last i in [lo, hi) with t[i] == a or t[i] == b; -1 when none.
int64_t findUnitBack(const char16_t *t, int64_t lo, int64_t hi, char16_t a, char16_t b)
{
    int64_t i = hi;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    for (; i - 8 >= lo; i -= 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i - 8));
        const unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb))));
        if (m)
            return i - 8 + ((31 - __builtin_clz(m)) >> 1);
    }
#endif
    while (i > lo) {
        --i;
        if (t[i] == a || t[i] == b)
            return i;
    }
    return -1;
}

// The end of a line's text: its next line start without the break (LF, CR LF or CR).
int64_t textEnd(const Buffer &buffer, int64_t lineStart, int64_t next)
{
    int64_t e = next;
    if (e > lineStart) {
        const char16_t c = buffer.charAt(e - 1);
        if (c == u'\n') {
            --e;
            if (e > lineStart && buffer.charAt(e - 1) == u'\r')
                --e;
        } else if (c == u'\r') {
            --e;
        }
    }
    return e;
}

const char16_t EmptySubject[1] = {0};

// Units before a match's start that its look-behinds may read, from the longest single look-behind that the
// engine reports. A look-behind inside another (also behind a look-ahead there, or in a group it calls) starts
// where the outer one got to, so a chain of them reaches at most the longest times their number; the engine
// refuses one that would reach itself again. Openers are counted by their text, also where they are escaped
// or in a class: a reach too long costs a few units, one too short misses hits.
int64_t lookBehindReach(const std::u16string &pattern, uint32_t longest)
{
    int64_t openers = 0;
    for (size_t i = 0; i + 2 < pattern.size(); ++i) {
        if (pattern[i] != u'(')
            continue;
        // (?<= (?<! (?<*, and the alphabetic forms such as (*plb: (with every other (* verb).
        if (pattern[i + 1] == u'*')
            ++openers;
        else if (pattern[i + 1] == u'?' && pattern[i + 2] == u'<' && i + 3 < pattern.size()
                 && (pattern[i + 3] == u'=' || pattern[i + 3] == u'!' || pattern[i + 3] == u'*'))
            ++openers;
    }
    return static_cast<int64_t>(longest) * std::max<int64_t>(openers, 1);
}
}

struct TextSearch::Regex
{
    pcre2_code *code = nullptr;
    pcre2_code *anchored = nullptr;
    pcre2_match_data *matchData = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *jitStack = nullptr;
    uint32_t options = 0;
    // Units of context the expression may look at before its start (look-behind, \b).
    int64_t contextBefore = 1;

    ~Regex()
    {
        releaseCode();
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(jitStack);
    }

    void releaseCode()
    {
        pcre2_match_data_free(matchData);
        pcre2_code_free(anchored);
        pcre2_code_free(code);
        matchData = nullptr;
        anchored = nullptr;
        code = nullptr;
    }

    // 1 match, 0 none, -1 given up (limits, memory). budget: the steps the search has left
    // beyond the free ones; the failed tries are taken from it. A match comes back only where
    // opts allow it, whatever the library answered.
    int exec(pcre2_code *c, const char16_t *subject, size_t length, size_t offset, uint32_t opts, size_t limit,
             int64_t &budget)
    {
        int rc = execLimited(c, subject, length, offset, opts, limit, budget);
        if (rc <= 0 || !refused(offset, opts))
            return rc;
        // The JIT gives an empty match where PCRE2_NOTEMPTY or PCRE2_NOTEMPTY_ATSTART forbid one (after
        // (*ACCEPT) behind a look-ahead); the interpreter answers right.
        opts |= PCRE2_NO_JIT;
        rc = execLimited(c, subject, length, offset, opts, limit, budget);
        // Should it not, the refused place is no hit and the search goes on one unit later, where an
        // empty match is no longer at the start.
        while (rc > 0 && refused(offset, opts)) {
            offset = std::max<size_t>(offset, pcre2_get_ovector_pointer(matchData)[0]) + 1;
            if (offset > length || offset > limit)
                return 0;
            opts &= ~uint32_t(PCRE2_NOTEMPTY_ATSTART);
            rc = execLimited(c, subject, length, offset, opts, limit, budget);
        }
        return rc;
    }

    // The last match lies before offset, or is empty where opts forbid that.
    bool refused(size_t offset, uint32_t opts) const
    {
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(matchData);
        if (ov[0] < offset)
            return true;
        if (ov[1] != ov[0])
            return false;
        return (opts & PCRE2_NOTEMPTY) || ((opts & PCRE2_NOTEMPTY_ATSTART) && ov[0] == offset);
    }

    int execLimited(pcre2_code *c, const char16_t *subject, size_t length, size_t offset, uint32_t opts,
                    size_t limit, int64_t &budget)
    {
        pcre2_set_offset_limit(context, limit);
        const auto s = reinterpret_cast<PCRE2_SPTR16>(subject);
        const int64_t remaining = static_cast<int64_t>(length - std::min(offset, length));
        int64_t steps = std::min<int64_t>(MatchLimit, FreeSteps + FreeStepsPerUnit * remaining);
        for (;;) {
            pcre2_set_match_limit(context, static_cast<uint32_t>(steps));
            int rc = pcre2_match(c, s, length, offset, opts, matchData, context);
            if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
                rc = pcre2_match(c, s, length, offset, opts | PCRE2_NO_JIT, matchData, context);
            if (rc >= 0)
                return 1;
            if (rc != PCRE2_ERROR_MATCHLIMIT)
                return rc == PCRE2_ERROR_NOMATCH ? 0 : -1;
            budget -= steps;
            const int64_t more = std::min<int64_t>({steps * 4, MatchLimit, budget});
            if (more <= steps)
                return -1;
            steps = more;
        }
    }
};

TextSearch::TextSearch() = default;

TextSearch::~TextSearch() = default;

void TextSearch::clear()
{
    m_flags = 0;
    m_ignoreCase = false;
    m_wholeWord = false;
    m_algorithm = 0;
    m_patternLength = 0;
    m_matchLength = 0;
    m_bitTable.reset();
    m_pattern.clear();
    m_searchFn = nullptr;
    m_backFn = nullptr;
    if (m_regex)
        m_regex->releaseCode();
    m_regex.reset();
    m_matches.clear();
    m_tooComplex = false;
    m_errorText.clear();
}

bool TextSearch::setup(const QString &pattern, unsigned flags, int algorithm)
{
    return setup(reinterpret_cast<const char16_t *>(pattern.utf16()), static_cast<int>(pattern.size()), flags, algorithm);
}

bool TextSearch::allocBitTable(uint32_t fill)
{
    m_bitTable.reset(new (std::nothrow) uint32_t[65536]);
    if (!m_bitTable)
        return false;
    std::fill_n(m_bitTable.get(), 65536, fill);
    return true;
}

void TextSearch::setBits(char16_t c, uint32_t bits)
{
    m_bitTable[c] |= bits;
    if (m_ignoreCase) {
        m_bitTable[lower(c)] |= bits;
        m_bitTable[upper(c)] |= bits;
    }
}

bool TextSearch::setup(const char16_t *pattern, int n, unsigned flags, int algorithm)
{
    // Keep the regex object (its JIT stack and match context) across setups.
    std::unique_ptr<Regex> regex = std::move(m_regex);
    clear();
    m_regex = std::move(regex);
    if (m_regex)
        m_regex->releaseCode();

    m_flags = flags;
    m_ignoreCase = (flags & SearchFlag::IgnoreCase) != 0;
    m_wholeWord = (flags & SearchFlag::WholeWordOnly) != 0;
    m_algorithm = static_cast<uint8_t>((flags & SearchFlag::RegExp) ? SearchAlgorithm::RegExp : algorithm);
    m_patternLength = m_matchLength = n;
    if (n <= 0 || !pattern)
        return false;
    try {
        m_pattern.assign(pattern, static_cast<size_t>(n));
    } catch (...) {
        return false;
    }

    if (m_algorithm == SearchAlgorithm::RegExp) {
        if (setupRegex())
            return true;
        m_regex.reset();
        return false;
    }
    m_regex.reset();
    if (m_ignoreCase) {
        for (char16_t &c : m_pattern)
            c = lower(c);
    }
    const char16_t *p = m_pattern.data();
    // The bit-parallel searches never come back here, so only brute force is checked.
    m_backFn = &TextSearch::bruteBackward;
    m_backFromLowest = true;
    m_backEndsBeforeFrom = false;

    if (n == 1) {
        m_searchFn = &TextSearch::singleForward;
        return true;
    }
    switch (m_algorithm) {
    case SearchAlgorithm::ShiftAnd:
    case SearchAlgorithm::Tessolin:
        if (n > MaxBitPattern)
            break;
        if (!allocBitTable(0))
            return false;
        std::fill_n(m_shift, 256, static_cast<uint16_t>(n));
        for (int k = 0; k < n; ++k) {
            setBits(p[k], 1u << k);
            const auto s = static_cast<uint16_t>(n - k - 1);
            m_shift[p[k] & 0xFF] = s;
            if (m_ignoreCase)
                m_shift[upper(p[k]) & 0xFF] = s;
        }
        if (m_algorithm == SearchAlgorithm::ShiftAnd) {
            m_searchFn = &TextSearch::shiftAndForward;
            m_backFn = &TextSearch::shiftAndBackward;
            m_backFromLowest = false;
            m_backEndsBeforeFrom = true;
        } else {
            m_searchFn = &TextSearch::tessolinForward;
        }
        return true;
    case SearchAlgorithm::BNDM:
        if (n > MaxBitPattern)
            break;
        if (!allocBitTable(0))
            return false;
        for (int k = 0; k < n; ++k)
            setBits(p[k], 1u << (n - 1 - k));
        m_searchFn = &TextSearch::bndmForward;
        return true;
    case SearchAlgorithm::SBNDM:
        if (n > MaxBitPattern - 1)
            break;
        if (!allocBitTable(1))
            return false;
        for (int k = 0; k < n; ++k)
            setBits(p[k], 1u << (n - k));
        m_searchFn = &TextSearch::sbndmForward;
        return true;
    case SearchAlgorithm::QuickSearch:
        break;
    default:
        m_searchFn = &TextSearch::bruteForward;
        return true;
    }

    // QuickSearch, also for patterns too long for the bit tables.
    if (n > MaxQuickPattern)
        return false;
    std::fill_n(m_shift, 256, static_cast<uint16_t>(n + 1));
    std::fill_n(m_backShift, 256, static_cast<uint16_t>(n + 1));
    for (int k = 0; k < n; ++k) {
        const auto s = static_cast<uint16_t>(n - k);
        m_shift[p[k] & 0xFF] = s;
        if (m_ignoreCase)
            m_shift[upper(p[k]) & 0xFF] = s;
    }
    for (int k = n - 1; k >= 0; --k) {
        const auto s = static_cast<uint16_t>(k + 1);
        m_backShift[p[k] & 0xFF] = s;
        if (m_ignoreCase)
            m_backShift[upper(p[k]) & 0xFF] = s;
    }
    m_searchFn = &TextSearch::quickForward;
    if (m_algorithm == SearchAlgorithm::QuickSearch) {
        m_backFn = &TextSearch::quickBackward;
        m_backFromLowest = false;
    }
    return true;
}

bool TextSearch::setupRegex()
{
    try {
        if (!m_regex)
            m_regex = std::make_unique<Regex>();
        Regex &r = *m_regex;
        if (!r.context) {
            r.context = pcre2_match_context_create(nullptr);
            if (!r.context)
                return false;
            pcre2_set_depth_limit(r.context, MatchLimit);
            pcre2_set_heap_limit(r.context, HeapLimitKiB);
            r.jitStack = pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr);
            if (r.jitStack)
                pcre2_jit_stack_assign(r.context, nullptr, r.jitStack);
        }
        // One unit is one character: lone surrogates in the text are harmless, and a pattern
        // cannot switch UTF checking on.
        r.options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY
            | PCRE2_NEVER_UTF | PCRE2_USE_OFFSET_LIMIT;
        if (m_ignoreCase)
            r.options |= PCRE2_CASELESS;
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        r.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(m_pattern.data()), m_pattern.size(), r.options, &error,
                               &errorOffset, nullptr);
        if (!r.code) {
            PCRE2_UCHAR16 message[256];
            if (pcre2_get_error_message(error, message, 256) < 0)
                message[0] = 0;
            m_errorText = QStringLiteral("%1 at %2")
                              .arg(QString::fromUtf16(reinterpret_cast<const char16_t *>(message)))
                              .arg(errorOffset);
            return false;
        }
        pcre2_jit_compile(r.code, PCRE2_JIT_COMPLETE); // without JIT the interpreter runs
        r.matchData = pcre2_match_data_create_from_pattern(r.code, nullptr);
        if (!r.matchData)
            return false;
        uint32_t lookbehind = 0;
        pcre2_pattern_info(r.code, PCRE2_INFO_MAXLOOKBEHIND, &lookbehind);
        // One more than the look-behinds reach (\b there reads the unit before), so that they
        // never get to the start of a subject that begins inside the line.
        r.contextBefore = lookBehindReach(m_pattern, lookbehind) + 1;
        m_searchFn = nullptr;
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Literal searches over one contiguous run t[lo, hi): the first (last) window inside it.

bool TextSearch::equalAt(const char16_t *t) const
{
    const char16_t *p = m_pattern.data();
    const int n = m_patternLength;
    if (!m_ignoreCase)
        return std::memcmp(t, p, static_cast<size_t>(n) * sizeof(char16_t)) == 0;
    for (int i = 0; i < n; ++i) {
        if (lower(t[i]) != p[i])
            return false;
    }
    return true;
}

int64_t TextSearch::singleForward(const char16_t *t, int64_t lo, int64_t hi) const
{
    const char16_t c = m_pattern[0];
    return findUnit(t, lo, hi, c, m_ignoreCase ? upper(c) : c);
}

int64_t TextSearch::bruteForward(const char16_t *t, int64_t lo, int64_t hi) const
{
    const int n = m_patternLength;
    const char16_t c = m_pattern[0];
    const char16_t cu = m_ignoreCase ? upper(c) : c;
    const int64_t lastStart = hi - n;
    for (int64_t s = lo; s <= lastStart; ++s) {
        s = findUnit(t, s, lastStart + 1, c, cu);
        if (s < 0)
            return -1;
        if (equalAt(t + s))
            return s;
    }
    return -1;
}

int64_t TextSearch::quickForward(const char16_t *t, int64_t lo, int64_t hi) const
{
    const int n = m_patternLength;
    const char16_t *p = m_pattern.data();
    const char16_t lastUnit = p[n - 1];
    int64_t start = lo;
    while (start < hi - n - 1) {
        // The last unit first: most windows fail there without a full comparison.
        const char16_t c = t[start + n - 1];
        if ((c == lastUnit || (m_ignoreCase && lower(c) == lastUnit)) && equalAt(t + start))
            return start;
        start += m_shift[t[start + n] & 0xFF];
    }
    return bruteForward(t, start, hi);
}

int64_t TextSearch::shiftAndForward(const char16_t *t, int64_t lo, int64_t hi) const
{
    const uint32_t *mask = m_bitTable.get();
    const uint32_t hit = 1u << (m_patternLength - 1);
    uint32_t d = 0;
    for (int64_t a = lo; a < hi; ++a) {
        d = ((d << 1) | 1u) & mask[t[a]];
        if (d & hit)
            return a - m_patternLength + 1;
    }
    return -1;
}

int64_t TextSearch::tessolinForward(const char16_t *t, int64_t lo, int64_t hi) const
{
    const uint32_t *mask = m_bitTable.get();
    const int n = m_patternLength;
    const uint32_t hit = 1u << (n - 1);
    int64_t a = lo;
    for (;;) {
        uint32_t d = 0;
        for (; a < hi; ++a) {
            d = ((d << 1) | 1u) & mask[t[a]];
            if (d & hit)
                return a - n + 1;
            if (!d)
                break;
        }
        if (a >= hi)
            return -1;
        // No prefix is pending after a, so the next hit ends at a + n or later: look only at
        // units that could end or begin one.
        a += n;
        while (a < hi) {
            const uint32_t m = mask[t[a]];
            if (!m) {
                a += n;
            } else if (n < 3 || (m & (mask[t[a - 1]] << 1))) {
                break;
            } else {
                a += n - 1; // t[a] can only be the first unit of a hit
            }
        }
        if (a >= hi)
            return -1;
        a = a - n + 1 + m_shift[t[a] & 0xFF];
    }
}

int64_t TextSearch::bndmForward(const char16_t *t, int64_t lo, int64_t hi) const
{
    const uint32_t *mask = m_bitTable.get();
    const int n = m_patternLength;
    const uint32_t prefix = 1u << (n - 1);
    int64_t a = lo;
    while (a <= hi - n) {
        int j = n;
        int shift = n;
        uint32_t d = ~0u;
        while (d) {
            d &= mask[t[a + j - 1]];
            --j;
            if (d & prefix) {
                if (j == 0)
                    return a;
                shift = j;
            }
            d <<= 1;
        }
        a += shift;
    }
    return -1;
}

int64_t TextSearch::sbndmForward(const char16_t *t, int64_t lo, int64_t hi) const
{
    // Every entry has bit 0; the last pattern unit has bit 1, the first bit n.
    const uint32_t *mask = m_bitTable.get();
    const int n = m_patternLength;
    const uint32_t prefix = 1u << n;
    int64_t a = lo;
    while (a <= hi - n) {
        const int64_t e = a + n - 1;
        uint32_t d = ((mask[t[e]] & ~1u) << 1) & mask[t[e - 1]];
        if (!d) {
            a += n - 1; // the last two units of the window occur nowhere side by side
            continue;
        }
        int64_t j = e - 1;
        int64_t shift = n - 1;
        for (;;) {
            if (d & prefix) {
                if (j == a)
                    return a;
                shift = j - a;
            }
            if (j == a)
                break;
            --j;
            d = (d << 1) & mask[t[j]];
            if (!d)
                break;
        }
        a += shift;
    }
    return -1;
}

int64_t TextSearch::bruteBackward(const char16_t *t, int64_t lo, int64_t hi, int64_t sMax) const
{
    const int n = m_patternLength;
    const char16_t c = m_pattern[0];
    const char16_t cu = m_ignoreCase ? upper(c) : c;
    int64_t s = std::min(sMax, hi - n) + 1;
    while (s > lo) {
        s = findUnitBack(t, lo, s, c, cu);
        if (s < 0)
            return -1;
        if (equalAt(t + s))
            return s;
    }
    return -1;
}

int64_t TextSearch::quickBackward(const char16_t *t, int64_t lo, int64_t hi, int64_t sMax) const
{
    int64_t c = std::min(sMax, hi - m_patternLength);
    if (c < lo)
        return -1;
    while (c > lo) {
        if (equalAt(t + c))
            return c;
        c -= m_backShift[t[c - 1] & 0xFF];
    }
    return equalAt(t + lo) ? lo : -1;
}

int64_t TextSearch::shiftAndBackward(const char16_t *t, int64_t lo, int64_t hi, int64_t sMax) const
{
    const uint32_t *mask = m_bitTable.get();
    const int n = m_patternLength;
    const uint32_t top = 1u << (n - 1);
    uint32_t d = 0;
    for (int64_t q = std::min(hi, sMax + n) - 1; q >= lo; --q) {
        d = mask[t[q]] & (top | (d >> 1));
        if (d & 1u)
            return q;
    }
    return -1;
}

// Runs the chosen search on the first part, the windows across the gap (copied), and the
// second part, in text order.
int64_t TextSearch::scanForward(const GapBuffer &text, int64_t from, int64_t last) const
{
    const int n = m_patternLength;
    if (last - from < n)
        return -1;
    const int64_t gap = text.gapPos();
    if (from < gap) {
        const int64_t hi = std::min(last, gap);
        if (hi - from >= n) {
            const int64_t r = (this->*m_searchFn)(text.firstPart(), from, hi);
            if (r >= 0)
                return r;
        }
        if (n > 1 && gap < last) {
            const int64_t bs = std::max(from, gap - n + 1);
            const int64_t be = std::min(last, gap + n - 1);
            if (be - bs >= n) {
                m_bridge.resize(static_cast<size_t>(be - bs));
                text.read(bs, m_bridge.data(), be - bs);
                const int64_t r = (this->*m_searchFn)(m_bridge.data(), 0, be - bs);
                if (r >= 0)
                    return bs + r;
            }
        }
    }
    const int64_t lo = std::max(from, gap);
    if (last - lo >= n) {
        const int64_t r = (this->*m_searchFn)(text.secondPart(), lo - gap, last - gap);
        if (r >= 0)
            return r + gap;
    }
    return -1;
}

// The last window [s, s + n) inside [lo, hiEnd) with s <= sMax, in reverse text order.
int64_t TextSearch::scanBackward(const GapBuffer &text, int64_t lo, int64_t hiEnd, int64_t sMax) const
{
    const int n = m_patternLength;
    sMax = std::min(sMax, hiEnd - n);
    if (sMax < lo)
        return -1;
    const int64_t gap = text.gapPos();
    if (hiEnd > gap) {
        const int64_t l2 = std::max(lo, gap);
        if (sMax >= l2) {
            const int64_t r = (this->*m_backFn)(text.secondPart(), l2 - gap, hiEnd - gap, sMax - gap);
            if (r >= 0)
                return r + gap;
        }
    }
    if (lo < gap) {
        if (n > 1 && gap < hiEnd) {
            const int64_t bs = std::max(lo, gap - n + 1);
            const int64_t be = std::min(hiEnd, gap + n - 1);
            if (be - bs >= n && sMax >= bs) {
                m_bridge.resize(static_cast<size_t>(be - bs));
                text.read(bs, m_bridge.data(), be - bs);
                const int64_t r = (this->*m_backFn)(m_bridge.data(), 0, be - bs, sMax - bs);
                if (r >= 0)
                    return bs + r;
            }
        }
        const int64_t h1 = std::min(hiEnd, gap);
        if (h1 - lo >= n) {
            const int64_t r = (this->*m_backFn)(text.firstPart(), lo, h1, sMax);
            if (r >= 0)
                return r;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Regular expressions: one line at a time, without its break, on a contiguous run.

// Matches on the line text [lineStart, textEnd) from pos, with starts up to startLimit. The
// subject begins a little before pos so that ^, \b and look-behind see the text there; the
// gap is moved out of the subject when it splits it. 1 match, 0 none, -1 given up.
int TextSearch::regexMatch(Buffer &buffer, int64_t lineStart, int64_t end, int64_t pos, int64_t startLimit,
                           bool anchored, uint32_t emptyOptions, int64_t &start, int64_t &stop)
{
    Regex &r = *m_regex;
    pcre2_code *code = r.code;
    if (anchored) {
        if (!r.anchored) {
            int error = 0;
            PCRE2_SIZE errorOffset = 0;
            r.anchored = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(m_pattern.data()), m_pattern.size(),
                                       r.options | PCRE2_ANCHORED, &error, &errorOffset, nullptr);
            if (!r.anchored)
                return -1;
            pcre2_jit_compile(r.anchored, PCRE2_JIT_COMPLETE);
        }
        code = r.anchored;
    }
    const int64_t subjectStart = std::max(lineStart, pos - r.contextBefore);
    const GapBuffer &text = buffer.store();
    const int64_t gap = text.gapPos();
    if (text.gapLen() > 0 && subjectStart < gap && gap < end) {
        // Move the gap the shorter way out of the subject (never to the very end, which the
        // store does not do).
        if (end < text.length() && end - gap < gap - subjectStart)
            buffer.moveGap(end);
        else
            buffer.moveGap(subjectStart);
    }
    const char16_t *subject = end > subjectStart ? buffer.charPtr(subjectStart) : EmptySubject;
    const uint32_t options = (subjectStart > lineStart ? PCRE2_NOTBOL : 0) | emptyOptions;
    const int rc = r.exec(code, subject, static_cast<size_t>(end - subjectStart), static_cast<size_t>(pos - subjectStart),
                          options, static_cast<size_t>(startLimit - subjectStart), m_stepBudget);
    if (rc <= 0) {
        if (rc < 0)
            m_tooComplex = true;
        return rc;
    }
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(r.matchData);
    const uint32_t pairs = pcre2_get_ovector_count(r.matchData);
    start = subjectStart + static_cast<int64_t>(ov[0]);
    stop = std::max(start, subjectStart + static_cast<int64_t>(ov[1]));
    m_matches.resize(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        if (ov[2 * i] == PCRE2_UNSET || ov[2 * i + 1] == PCRE2_UNSET)
            m_matches[i] = {-1, -1};
        else
            m_matches[i] = {subjectStart + static_cast<int64_t>(ov[2 * i]), subjectStart + static_cast<int64_t>(ov[2 * i + 1])};
    }
    return 1;
}

int64_t TextSearch::regexForward(Buffer &buffer, int64_t from, int64_t last, EmptyMatch empty)
{
    const int64_t length = buffer.size();
    const int entries = buffer.lineTable().count();
    // Searches that go on from the last hit start on its line or the next: no lookup then.
    auto holds = [&](int line) {
        return line >= 0 && line + 1 < entries && buffer.lineStartPosition(line) <= from
               && from < buffer.lineStartPosition(line + 1);
    };
    int line = m_lineHint;
    if (from >= length || !holds(line)) {
        ++line;
        if (from >= length || !holds(line))
            line = buffer.positionToLine(from);
    }
    int64_t pos = from;
    for (;;) {
        const int64_t ls = buffer.lineStartPosition(line);
        const int64_t next = line + 1 < entries ? buffer.lineStartPosition(line + 1) : length;
        const int64_t end = textEnd(buffer, ls, next);
        m_lineHint = line;
        // Starts below last; an empty match may also lie at last where this line's text ends
        // there (not at a line start, which belongs to the line after the range).
        const int64_t limit = last > end || (last == end && end > ls) ? end : last - 1;
        // The closing entry of the table is no line.
        if (line + 1 < entries && pos <= limit) {
            uint32_t emptyOptions = 0;
            if (empty == EmptyMatch::PassOver)
                emptyOptions = PCRE2_NOTEMPTY;
            else if (empty == EmptyMatch::NotAtFrom && pos == from)
                emptyOptions = PCRE2_NOTEMPTY_ATSTART;
            int64_t s = 0;
            int64_t e = 0;
            // The first match on a line decides; one that runs past the range is no hit.
            const int rc = regexMatch(buffer, ls, end, pos, limit, false, emptyOptions, s, e);
            if (rc < 0)
                return -1;
            if (rc > 0) {
                if (e > last)
                    return -1;
                m_matchLength = static_cast<int>(e - s);
                return s;
            }
        }
        if (next >= last || line + 1 >= entries || next <= ls)
            return -1;
        ++line;
        pos = next;
    }
}

int64_t TextSearch::regexBackward(Buffer &buffer, int64_t from)
{
    const int64_t length = buffer.size();
    const int entries = buffer.lineTable().count();
    for (int line = buffer.positionToLine(std::min(from, length)); line >= 0; --line) {
        // The closing entry of the table is no line.
        if (line + 1 >= entries)
            continue;
        const int64_t ls = buffer.lineStartPosition(line);
        const int64_t next = line + 1 < entries ? buffer.lineStartPosition(line + 1) : length;
        const int64_t end = textEnd(buffer, ls, next);
        const int64_t limit = std::min(from - 1, end);
        if (limit < ls)
            continue;
        // Walk the matches that start up to limit, each search going on from the end of the
        // previous match, in a window before from that widens until it holds a match: the cost
        // follows the distance to the hit, not the line. Of the last match found, a later
        // start can only lie inside it; those few are tried anchored from the top down.
        int64_t best = -1;
        int64_t bestEnd = -1;
        Captures bestCaptures;
        for (int64_t window = 1024;; window *= 4) {
            const int64_t windowStart = std::max(ls, limit - window);
            int64_t p = windowStart;
            while (p <= limit) {
                int64_t s = 0;
                int64_t e = 0;
                const int rc = regexMatch(buffer, ls, end, p, limit, false, 0, s, e);
                if (rc < 0)
                    return -1;
                if (rc == 0)
                    break;
                best = s;
                bestEnd = e;
                bestCaptures.swap(m_matches);
                // Every round moves on, whatever the match.
                p = std::max(p + 1, e > s ? e : s + 1);
            }
            if (best >= 0 || windowStart == ls)
                break;
        }
        if (best < 0)
            continue;
        for (int64_t q = std::min(bestEnd - 1, limit); q > best; --q) {
            int64_t s = 0;
            int64_t e = 0;
            const int rc = regexMatch(buffer, ls, end, q, q, true, 0, s, e);
            if (rc < 0)
                return -1;
            if (rc > 0) {
                m_matchLength = static_cast<int>(e - s);
                return s;
            }
        }
        m_matches.swap(bestCaptures);
        m_matchLength = static_cast<int>(bestEnd - best);
        return best;
    }
    return -1;
}

bool TextSearch::matchesLine(Buffer &buffer, int line)
{
    if (!m_regex || !m_regex->code)
        return false;
    const int entries = buffer.lineTable().count();
    if (line < 0 || line >= entries)
        return false;
    const int64_t ls = buffer.lineStartPosition(line);
    const int64_t next = line + 1 < entries ? buffer.lineStartPosition(line + 1) : buffer.size();
    const int64_t end = textEnd(buffer, ls, next);
    int64_t s = 0;
    int64_t e = 0;
    if (!m_batch)
        m_stepBudget = SearchStepBudget;
    if (regexMatch(buffer, ls, end, ls, end, false, 0, s, e) <= 0)
        return false;
    m_matchLength = static_cast<int>(e - s);
    return true;
}

// ---------------------------------------------------------------------------------------------

int64_t TextSearch::forwardOnce(Buffer &buffer, int64_t from, int64_t last, EmptyMatch empty)
{
    if (m_regex)
        return regexForward(buffer, from, last, empty);
    return scanForward(buffer.store(), from, last);
}

int64_t TextSearch::backwardOnce(Buffer &buffer, int64_t from, int64_t lowest)
{
    if (m_regex)
        return regexBackward(buffer, from);
    const int n = m_patternLength;
    const int64_t length = buffer.size();
    if (m_backEndsBeforeFrom)
        return scanBackward(buffer.store(), 0, from, from - n);
    return scanBackward(buffer.store(), m_backFromLowest ? std::max<int64_t>(lowest, 0) : 0, length, from - 1);
}

int64_t TextSearch::lookBehind() const
{
    return m_regex && m_regex->code ? m_regex->contextBefore - 1 : 0;
}

void TextSearch::beginBatch()
{
    m_batch = true;
    m_stepBudget = SearchStepBudget;
}

void TextSearch::endBatch()
{
    m_batch = false;
}

int TextSearch::findForward(Buffer &buffer, int from, int last, EmptyMatch empty)
{
    m_tooComplex = false;
    if (!m_batch)
        m_stepBudget = SearchStepBudget;
    if (!isValid())
        return -1;
    const int64_t length = buffer.size();
    int64_t end = last < 0 || last > length ? length : last;
    // An empty range still holds an empty hit where a line ends at it.
    for (int64_t pos = std::max(from, 0); pos <= end;) {
        const int64_t h = forwardOnce(buffer, pos, end, empty);
        // A hit before where the search began would send every caller's loop back.
        if (h < pos)
            return -1;
        if (!m_wholeWord || (buffer.isWordBegin(h) && buffer.isWordEnd(h + m_matchLength)))
            return static_cast<int>(h);
        // The hit length of an expression is not its pattern length: go on one unit later.
        pos = h + 1;
        if (empty == EmptyMatch::NotAtFrom)
            empty = EmptyMatch::Hit;
    }
    return -1;
}

int TextSearch::findBackward(Buffer &buffer, int from, int lowest)
{
    m_tooComplex = false;
    if (!m_batch)
        m_stepBudget = SearchStepBudget;
    if (!isValid())
        return -1;
    const int64_t length = buffer.size();
    // Past the end, an expression's empty match at the end is before from.
    int64_t pos = from < 0 || from > length ? length + (m_regex ? 1 : 0) : from;
    while (pos > 0) {
        const int64_t h = backwardOnce(buffer, pos, lowest);
        if (h < 0 || h >= pos)
            return -1;
        if (!m_wholeWord || (buffer.isWordBegin(h) && buffer.isWordEnd(h + m_matchLength)))
            return static_cast<int>(h);
        pos = h;
    }
    return -1;
}
