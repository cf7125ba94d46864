#include "GrepPrefilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Buffer.h"
#include "SearchFlag.h"

namespace {
bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// How often a byte turns up in source text and prose, roughly: the filter compares two bytes of the pattern at
// once, and the rarer they are, the fewer false places it stops at.
int commonness(uint8_t c)
{
    if (c == ' ' || c == 'e' || c == 't')
        return 100;
    if (c >= 0x80)
        return 30;
    if (std::strchr("aoinsrhl", c))
        return 80;
    if (std::strchr("dcumfpgwybv", c))
        return 60;
    if (c >= 'a' && c <= 'z')
        return 40;
    if (std::strchr("();,.=_\t", c))
        return 55;
    if (c >= '0' && c <= '9')
        return 45;
    return 20;
}

// Skips a bracket expression starting at i (s[i] == '['); returns the index after its closing ']'.
int skipClass(const QString &s, int i)
{
    ++i;
    if (i < s.size() && s[i] == u'^')
        ++i;
    // With empty classes allowed, "[]" closes at once.
    while (i < s.size()) {
        const char16_t c = s[i].unicode();
        if (c == u'\\') {
            i += 2;
        } else if (c == u'[' && i + 1 < s.size() && (s[i + 1] == u':' || s[i + 1] == u'.' || s[i + 1] == u'=')) {
            const char16_t kind = s[i + 1].unicode();
            const int end = s.indexOf(QString(QChar(kind)) + QLatin1Char(']'), i + 2);
            i = end < 0 ? int(s.size()) : end + 2;
        } else if (c == u']') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return i;
}
} // namespace

GrepPrefilter::GrepPrefilter(const QString &pattern, unsigned flags)
{
    m_foldCase = (flags & SearchFlag::IgnoreCase) != 0;
    QString literal;
    if (flags & SearchFlag::RegExp) {
        literal = requiredLiteral(pattern);
    } else {
        // Breaks would let a match run over the line cuts of the reader; U+FFFD also stands for bytes that are not
        // valid in the file's encoding; a lone surrogate has no UTF-8 form.
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (c == u'\n' || c == u'\r' || c == QChar::ReplacementCharacter)
                return;
            if (c.isHighSurrogate() && i + 1 < pattern.size() && pattern[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate())
                return;
        }
        literal = pattern;
        m_literal = true;
        m_wholeWord = (flags & SearchFlag::WholeWordOnly) != 0;
    }
    if (literal.isEmpty())
        return;
    m_ascii = true;
    for (QChar c : literal)
        m_ascii = m_ascii && c.unicode() < 0x80;
    m_bytes = literal.toUtf8();
    m_fold = QByteArray(m_bytes.size(), '\0');
    if (m_foldCase) {
        for (qsizetype i = 0; i < m_bytes.size(); ++i) {
            const char16_t c = static_cast<uint8_t>(m_bytes[i]);
            if (isAsciiLetter(c)) {
                m_bytes[i] = char(c | 0x20);
                m_fold[i] = 0x20;
            }
        }
    }
    // The two rarest places of the pattern are compared first.
    const qsizetype m = m_bytes.size();
    qsizetype a = 0;
    for (qsizetype i = 1; i < m; ++i) {
        if (commonness(uint8_t(m_bytes[i])) < commonness(uint8_t(m_bytes[a])))
            a = i;
    }
    qsizetype b = a == 0 ? m - 1 : 0;
    for (qsizetype i = 0; i < m; ++i) {
        if (i != a && commonness(uint8_t(m_bytes[i])) < commonness(uint8_t(m_bytes[b])))
            b = i;
    }
    m_first = std::min(a, b);
    m_second = std::max(a, b);
}

bool GrepPrefilter::equalAt(const char *p) const
{
    const qsizetype m = m_bytes.size();
    if (!m_foldCase)
        return std::memcmp(p, m_bytes.constData(), size_t(m)) == 0;
    const char *b = m_bytes.constData();
    const char *f = m_fold.constData();
    for (qsizetype i = 0; i < m; ++i) {
        if (char(p[i] | f[i]) != b[i])
            return false;
    }
    return true;
}

#if defined(__x86_64__)
// Thirty-two bytes at a time where the processor has AVX2. Returns the place found, or -1 with i at the first place
// not looked at.
__attribute__((target("avx2"))) qsizetype GrepPrefilter::findWide(const char *data, qsizetype last,
                                                                    qsizetype &i) const
{
    const __m256i wantA = _mm256_set1_epi8(m_bytes[m_first]);
    const __m256i wantB = _mm256_set1_epi8(m_bytes[m_second]);
    const __m256i foldA = _mm256_set1_epi8(m_fold[m_first]);
    const __m256i foldB = _mm256_set1_epi8(m_fold[m_second]);
    for (; i + 31 <= last; i += 32) {
        const __m256i a = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + m_first)), foldA);
        const __m256i b = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + m_second)), foldB);
        auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, wantA), _mm256_cmpeq_epi8(b, wantB))));
        for (; mask; mask &= mask - 1) {
            const qsizetype at = i + __builtin_ctz(mask);
            if (equalAt(data + at))
                return at;
        }
    }
    return -1;
}
#endif

qsizetype GrepPrefilter::find(const char *data, qsizetype n, qsizetype from) const
{
    const qsizetype m = m_bytes.size();
    if (m == 0 || from < 0 || from > n - m)
        return -1;
    const qsizetype last = n - m; // the last place the bytes fit
    qsizetype i = from;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        const qsizetype at = findWide(data, last, i);
        if (at >= 0)
            return at;
    }
#endif
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(m_bytes[m_first]);
    const __m128i wantB = _mm_set1_epi8(m_bytes[m_second]);
    const __m128i foldA = _mm_set1_epi8(m_fold[m_first]);
    const __m128i foldB = _mm_set1_epi8(m_fold[m_second]);
    // Both loads stay inside [0, n): data + i + m_second + 15 <= data + last + m - 1.
    for (; i + 15 <= last; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + m_first)), foldA);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + m_second)), foldB);
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantA),
                                                                          _mm_cmpeq_epi8(b, wantB))));
        for (; mask; mask &= mask - 1) {
            const qsizetype at = i + __builtin_ctz(mask);
            if (equalAt(data + at))
                return at;
        }
    }
#endif
    for (; i <= last; ++i) {
        if (equalAt(data + i))
            return i;
    }
    return -1;
}

bool GrepPrefilter::matchesWordAt(const char *data, qsizetype n, qsizetype pos, bool &unsure) const
{
    unsure = false;
    if (!m_wholeWord)
        return true;
    // Buffer::isWordBegin and isWordEnd: a unit of 32 or below beside the match, or a unit of another class. Every
    // class of an ASCII unit differs from every class of a non-ASCII one, and every non-ASCII unit comes from bytes
    // of 0x80 and above, so only two non-ASCII neighbours need the text.
    auto boundary = [&unsure](uint8_t outside, uint8_t inside) {
        if (outside < 0x80 && inside < 0x80)
            return outside <= 32 || charClass(outside) != charClass(inside);
        if (outside >= 0x80 && inside >= 0x80)
            unsure = true;
        return true;
    };
    const qsizetype end = pos + m_bytes.size();
    if (pos > 0 && !boundary(uint8_t(data[pos - 1]), uint8_t(data[pos])))
        return false;
    if (end < n && !boundary(uint8_t(data[end]), uint8_t(data[end - 1])))
        return false;
    return true;
}

QString GrepPrefilter::requiredLiteral(const QString &s)
{
    // Inline options and quoting change how the rest reads: no run is sure then.
    if (s.contains(QLatin1String("(?")) || s.contains(QLatin1String("\\Q")) || s.contains(QLatin1String("(*")))
        return QString();
    QString best;
    QString run;
    auto endRun = [&]() {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    // Single-letter escapes that stand for one position or class and carry nothing after them.
    const QLatin1String plainEscapes("bBdDwWsShHvVRXAzZGKNnrtfea");
    int i = 0;
    int depth = 0;
    while (i < s.size()) {
        const char16_t c = s[i].unicode();
        QString atom; // one literal character that may still get a quantifier
        int next = i + 1;
        if (c == u'\\') {
            if (i + 1 >= s.size())
                return QString(); // a trailing backslash does not compile
            const char16_t e = s[i + 1].unicode();
            next = i + 2;
            if (e < 0x80 && !isAsciiAlnum(e) && e != u'_') {
                atom = QChar(e);
            } else if (e < 0x80 && plainEscapes.contains(QChar(e)) && !(e == u'N' && next < s.size() && s[next] == u'{')) {
                // a class or an assertion
            } else {
                // An escape with a payload (hexadecimal, octal, back references, properties, names): skip all of
                // it that could belong to it.
                if (e == u'c')
                    ++next;
                while (next < s.size()) {
                    const char16_t p = s[next].unicode();
                    if (p == u'{' || p == u'<' || p == u'\'') {
                        const char16_t close = p == u'{' ? u'}' : p == u'<' ? u'>' : u'\'';
                        const int end = s.indexOf(QChar(close), next + 1);
                        next = end < 0 ? int(s.size()) : end + 1;
                        break;
                    }
                    if (!isAsciiAlnum(p))
                        break;
                    ++next;
                }
            }
        } else if (c == u'[') {
            next = skipClass(s, i);
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0)
                return QString();
        } else if (c == u'|') {
            if (depth == 0)
                return QString(); // either side may match alone
        } else if (c == u'.' || c == u'^' || c == u'$') {
        } else if (c == u'*' || c == u'+' || c == u'?' || c == u'{') {
            // A quantifier with nothing literal before it (after a group or class); the literal cases are read
            // with their atom below.
            if (c == u'{') {
                const int close = s.indexOf(QLatin1Char('}'), i);
                next = close < 0 ? int(s.size()) : close + 1;
            }
        } else if (depth == 0 && c < 0x80) {
            atom = QChar(c);
        }
        if (depth > 0 || atom.isEmpty()) {
            endRun();
            i = next;
            continue;
        }
        // What follows the atom decides whether it is required and whether the run goes on.
        bool required = true;
        bool goesOn = true;
        if (next < s.size()) {
            const char16_t q = s[next].unicode();
            if (q == u'?' || q == u'*') {
                required = false;
                goesOn = false;
            } else if (q == u'+') {
                goesOn = false;
            } else if (q == u'{') {
                const int close = s.indexOf(QLatin1Char('}'), next);
                const QString body = close < 0 ? QString() : s.mid(next + 1, close - next - 1);
                bool digitsOnly = !body.isEmpty();
                for (QChar d : body)
                    digitsOnly = digitsOnly && (d.isDigit() || d == u',');
                if (digitsOnly) {
                    goesOn = false;
                    const QString least = body.section(QLatin1Char(','), 0, 0);
                    required = !least.isEmpty() && least.toInt() > 0;
                } else {
                    // A brace that is no quantifier: read it as ending the run.
                    goesOn = false;
                }
            }
        }
        if (atom[0].unicode() >= 0x80 || !required) {
            endRun();
        } else {
            run += atom;
            if (!goesOn)
                endRun();
        }
        i = next;
    }
    endRun();
    return best;
}
