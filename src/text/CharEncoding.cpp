/*
 * Guesses the encoding, byte-order-mark length and line end of a file from its first bytes.
 * classifyCharEncoding first looks for a byte-order mark, then scans the sample once while keeping
 * Shift_JIS, EUC-JP and UTF-8 hypotheses side by side, and returns early when NULs look like ASCII
 * in UTF-16. detectNewLineCode counts breaks in a window read as units of the chosen encoding.
 * detectCharEncoding ties these together, falling back to the locale's codec. When the sample is
 * full but holds no break, it reads on with newLinesAfterSample.
 */
#include "CharEncoding.h"

#include <QFile>

#include "ReadOnlyFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TextCodec.h"

namespace {

// The most bytes classified, and the most bytes scanned for line ends.
constexpr qsizetype ClassifyWindow = 1024 * 1024;
constexpr qsizetype NewLineWindow = 64 * 1024;

// Membership tables with one flag per byte value, built at compile time, so each candidate test in
// the scan is a single lookup.
struct ByteTables
{
    std::array<bool, 256> sjisLead{};
    std::array<bool, 256> sjisTrail{};
    std::array<bool, 256> eucByte{};

    constexpr ByteTables()
    {
        for (int c = 0; c < 256; ++c) {
            sjisLead[c] = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFD);
            sjisTrail[c] = (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFD);
            eucByte[c] = c >= 0xA1 && c <= 0xFE;
        }
    }
};

constexpr ByteTables Tables;

inline bool isContinuation(uint8_t c) { return (c & 0xC0) == 0x80; }

// ASCII in UTF-16: this NUL and the bytes at +2, +4 and +6 are NUL, the ones between are not,
// so that a run of NUL padding is not taken for UTF-16.
inline bool isUtf16NulPattern(const uint8_t *p, qsizetype i, qsizetype size)
{
    // The i + 6 < size guard keeps every read inside the sample. For example, UTF-16LE
    // "A\0B\0C\0D" has its first NUL at offset 1, and offsets 3, 5 and 7 are also NUL while 2, 4
    // and 6 are not.
    return i + 6 < size && p[i + 2] == 0 && p[i + 4] == 0 && p[i + 6] == 0 && p[i + 1] != 0 && p[i + 3] != 0
        && p[i + 5] != 0;
}

// Decides early: any CR LF pair at once, or the fourth lone CR or lone LF. Otherwise the majority
// of lone breaks wins, and no breaks gives the default. For example, "a\nb\rc\n" counts two LF
// against one CR, giving LF.
template <typename Unit>
NewLineCode scanNewLines(const Unit &unitAt, qsizetype count)
{
    int loneCr = 0;
    int loneLf = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const uint16_t u = unitAt(i);
        if (u == '\r') {
            if (i + 1 < count && unitAt(i + 1) == '\n')
                return CRLF;
            if (++loneCr == 4)
                return CR;
        } else if (u == '\n') {
            if (++loneLf == 4)
                return LF;
        }
    }
    if (loneCr == 0 && loneLf == 0)
        return DefaultNewLineCode;
    // A tie goes to CR.
    return loneLf > loneCr ? LF : CR;
}

// Byte offset of the first CR or LF unit in [p, p + size) (whole units of the encoding), -1 when none.
qsizetype firstBreak(const uint8_t *p, qsizetype size, CharEncoding code)
{
    auto isBreak = [](uint16_t u) { return u == '\r' || u == '\n'; };
    switch (code) {
    case CharEncoding::Utf16LE:
        // Steps whole two-byte units, so an odd trailing byte is ignored.
        for (qsizetype i = 0; i + 1 < size; i += 2) {
            if (isBreak(uint16_t(p[i] | p[i + 1] << 8)))
                return i;
        }
        return -1;
    case CharEncoding::Utf16BE:
        for (qsizetype i = 0; i + 1 < size; i += 2) {
            if (isBreak(uint16_t(p[i] << 8 | p[i + 1])))
                return i;
        }
        return -1;
    default: {
        // In the single-byte encodings classified here, a multi-byte character never holds a CR or
        // LF byte. Shift_JIS trail bytes start at 0x40, and EUC-JP and UTF-8 bytes start at 0x80,
        // so any such byte is a real break.
        const uint8_t *e = std::find_if(p, p + size, [&](uint8_t c) { return isBreak(c); });
        return e < p + size ? e - p : -1;
    }
    }
}

// The sample held no line break: the file is read on to its first one, and the line ends are
// decided from there. A file without any keeps the default, and so does one that gives far more than
// its size told (files of the system's own tell 0), which the load then refuses.
NewLineCode newLinesAfterSample(QFile &file, CharEncoding code)
{
    constexpr qint64 Block = 64 * 1024;
    const int unit = code == CharEncoding::Utf16LE || code == CharEncoding::Utf16BE ? 2 : 1;
    // A negative size counts as 0. Reading stops once the position passes the size plus the
    // allowed excess.
    const qint64 limit = std::max<qint64>(file.size(), 0) + ReadOnlyFile::BeyondSizeBytes;
    QByteArray buf;
    for (;;) {
        if (file.pos() > limit)
            return DefaultNewLineCode;
        // Whole units only: an odd byte waits for the next block.
        const qsizetype whole = buf.size() - buf.size() % unit;
        const qsizetype at = firstBreak(reinterpret_cast<const uint8_t *>(buf.constData()), whole, code);
        if (at >= 0) {
            // Drops what lies before the first break, so that the window starts at it and is
            // filled up to NewLineWindow.
            buf.remove(0, at);
            while (buf.size() < NewLineWindow) {
                const QByteArray more = file.read(NewLineWindow - buf.size());
                if (more.isEmpty())
                    break;
                buf.append(more);
            }
            return detectNewLineCode(buf.constData(), buf.constData() + buf.size(), code);
        }
        // Only a possible odd byte of an incomplete unit is kept for the next block.
        buf.remove(0, whole);
        const QByteArray block = file.read(Block);
        if (block.isEmpty())
            return DefaultNewLineCode;
        buf.append(block);
    }
}

} // namespace

CharEncoding classifyCharEncoding(const char *first, const char *last, int &bomLength)
{
    const auto *p = reinterpret_cast<const uint8_t *>(first);
    // A null or reversed range counts as empty, so nothing below is read.
    qsizetype size = first && last > first ? last - first : 0;

    bomLength = 0;
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        bomLength = 3;
        return CharEncoding::Utf8;
    }
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bomLength = 2;
        return CharEncoding::Utf16LE;
    }
    if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        bomLength = 2;
        return CharEncoding::Utf16BE;
    }
    size = std::min(size, ClassifyWindow);

    // A Valid flag falls on the first byte that cannot belong to its encoding. A Count holds the
    // bytes of multi-byte characters accepted. An InPair flag marks the next byte as the trail of
    // the pair just counted, and utf8Pending holds the continuation bytes still to skip.
    bool sjisValid = true, eucValid = true, utf8Valid = true;
    qsizetype sjisCount = 0, eucCount = 0, utf8Count = 0;
    bool sjisPairSeen = false;
    bool sjisInPair = false, eucInPair = false;
    int utf8Pending = 0;
    // NULs are counted by the parity of their offset.
    qsizetype nulCount[2] = {0, 0};

    // The last two bytes are only looked at: a sample cut inside a character is not held against it.
    const qsizetype end = size - 2;
    // When size is below 2, end is at most 0 and the loop never runs.
    for (qsizetype i = 0; i < end; ++i) {
#if defined(__SSE2__)
        // Runs of ASCII without NUL change nothing but ending a pair: passed sixteen bytes at a time.
        if (i + 16 <= end) {
            const qsizetype from = i;
            while (i + 16 <= end) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                // The mask has a bit for each byte that is 0x80 or above, or NUL. The lowest set
                // bit is the first byte the scalar code must look at.
                const auto stop = static_cast<unsigned>(
                    _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
                if (stop) {
                    i += __builtin_ctz(stop);
                    break;
                }
                i += 16;
            }
            if (i > from)
                sjisInPair = eucInPair = false;
            if (i >= end)
                break;
        }
#endif
        const uint8_t c = p[i];
        if (c < 0x80) {
            sjisInPair = eucInPair = false;
            if (c == 0) {
                // NULs at even offsets mean the high byte comes first. For example, "\0A\0B\0C\0D"
                // gives Utf16BE.
                ++nulCount[i & 1];
                if (isUtf16NulPattern(p, i, size))
                    return nulCount[0] > nulCount[1] ? CharEncoding::Utf16BE : CharEncoding::Utf16LE;
            } else if (c == '\r' && p[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        // Safe because i < size - 2, so p[i + 2] is also inside the sample.
        const uint8_t n = p[i + 1]; // i + 2 < size here
        if (sjisValid) {
            if (sjisInPair) {
                sjisInPair = false;
            } else if (Tables.sjisLead[c] && Tables.sjisTrail[n]) {
                sjisInPair = true;
                sjisPairSeen = true;
                sjisCount += 2;
            } else if (c < 0xA1 || c > 0xDF) {
                sjisValid = false;
            }
        }
        if (eucValid) {
            if (eucInPair) {
                eucInPair = false;
            } else if ((Tables.eucByte[c] && Tables.eucByte[n]) || (c == 0x8E && n >= 0xA1 && n <= 0xDF)) {
                eucInPair = true;
                eucCount += 2;
            } else {
                eucValid = false;
            }
        }
        if (utf8Valid) {
            if (utf8Pending > 0) {
                --utf8Pending;
            } else if ((c & 0xE0) == 0xC0 && isContinuation(n)) {
                utf8Pending = 1;
                utf8Count += 2;
            } else if ((c & 0xF0) == 0xE0 && isContinuation(n) && isContinuation(p[i + 2])) {
                utf8Pending = 2;
                utf8Count += 3;
            } else if (c >= 0xF0 && c <= 0xF4 && isContinuation(n) && isContinuation(p[i + 2])
                       && (i + 3 >= size || isContinuation(p[i + 3]))) {
                utf8Pending = 3;
                utf8Count += 4;
            } else {
                utf8Valid = false;
            }
        }
    }

    // Real Shift_JIS and EUC-JP text is never valid UTF-8 for long, so valid UTF-8 with any
    // multi-byte character wins: short UTF-8 lines otherwise count more Shift_JIS pairs.
    if (utf8Valid && utf8Count > 0)
        return CharEncoding::Utf8;
    // An encoding wins here only with strictly more multi-byte bytes than both others.
    if (sjisValid && sjisCount > utf8Count && sjisCount > eucCount)
        return CharEncoding::ShiftJis;
    if (eucValid && eucCount > utf8Count && eucCount > sjisCount)
        return CharEncoding::EucJp;
    // With no clear count, valid Shift_JIS that formed a pair wins only if EUC-JP failed. If
    // Shift_JIS failed, EUC-JP wins only when UTF-8 failed too. Pure ASCII keeps every count at 0
    // and ends as Utf8.
    if (sjisValid) {
        if (sjisPairSeen && !eucValid)
            return CharEncoding::ShiftJis;
    } else if (eucValid && !utf8Valid) {
        return CharEncoding::EucJp;
    }
    return CharEncoding::Utf8;
}

NewLineCode detectNewLineCode(const char *first, const char *last, CharEncoding code)
{
    const auto *p = reinterpret_cast<const uint8_t *>(first);
    // The window is capped at NewLineWindow bytes, and UTF-16 scans size / 2 units, dropping an
    // odd byte.
    const qsizetype size = std::min<qsizetype>(first && last > first ? last - first : 0, NewLineWindow);
    switch (code) {
    case CharEncoding::Utf16LE:
        return scanNewLines([p](qsizetype i) { return uint16_t(p[2 * i] | p[2 * i + 1] << 8); }, size / 2);
    case CharEncoding::Utf16BE:
        return scanNewLines([p](qsizetype i) { return uint16_t(p[2 * i] << 8 | p[2 * i + 1]); }, size / 2);
    default:
        return scanNewLines([p](qsizetype i) { return uint16_t(p[i]); }, size);
    }
}

bool detectCharEncoding(const QString &path, QString &errorText, TextCodec &codec, int &bomLength,
                        NewLineCode &newLineCode, DetectFailure *failure)
{
    // Reset first, so that a caller sees None on success.
    if (failure)
        *failure = DetectFailure::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = file.errorString();
        if (failure)
            *failure = DetectFailure::CannotOpen;
        return false;
    }
    char sample[EncodingSampleSize];
    qsizetype size = 0;
    // Loops because a read may return fewer bytes than asked for. It stops at the end of the file
    // or on an error.
    while (size < EncodingSampleSize) {
        const qint64 n = file.read(sample + size, EncodingSampleSize - size);
        if (n <= 0)
            break;
        size += n;
    }

    const CharEncoding code = classifyCharEncoding(sample, sample + size, bomLength);
    // An encoding without a codec of its own falls back to the locale's codec.
    std::optional<TextCodec> found = TextCodec::forEncoding(code);
    if (!found)
        found = TextCodec::forLocale();
    if (!found) {
        // On NoCodec, errorText carries the encoding's name.
        errorText = QString::fromLatin1(TextCodec::nameOf(code));
        if (failure)
            *failure = DetectFailure::NoCodec;
        return false;
    }
    codec = *found;
    // Only a full sample without a break needs more of the file. A shorter sample already holds
    // everything that could be read.
    if (size == EncodingSampleSize && firstBreak(reinterpret_cast<const uint8_t *>(sample), size, code) < 0)
        newLineCode = newLinesAfterSample(file, code);
    else
        newLineCode = detectNewLineCode(sample, sample + size, code);
    return true;
}
