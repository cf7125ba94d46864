#include "GrepEngine.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "Buffer.h"
#include "CharEncoding.h"
#include "OutputLine.h"
#include "ReadOnlyFile.h"
#include "SearchAlgorithm.h"
#include "SearchFlag.h"
#include "ShownName.h"
#include "TextSearch.h"

namespace {
inline bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Line breaks in d[from, to): each LF, and each CR that no LF follows (d[to] is read when to < n).
qint64 countBreaks(const char *d, qsizetype from, qsizetype to, qsizetype n)
{
    qint64 count = 0;
    qsizetype i = from;
    // CR is rare outside old Mac text: without one, only LF is counted.
    const bool cr = std::memchr(d + from, '\r', size_t(to - from)) != nullptr;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i crv = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    // Byte-wise counters, summed up before any of them can wrap.
    while (i + 16 <= to && (!cr || i + 17 <= n)) {
        __m128i acc = zero;
        for (int k = 0; k < 255 && i + 16 <= to && (!cr || i + 17 <= n); ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v, lf));
            if (cr) {
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 1));
                acc = _mm_sub_epi8(acc, _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, crv)));
            }
        }
        const __m128i sums = _mm_sad_epu8(acc, zero);
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; i < to; ++i) {
        if (d[i] == '\n' || (d[i] == '\r' && !(i + 1 < n && d[i + 1] == '\n')))
            ++count;
    }
    return count;
}

// Where the complete lines of d[0, n) end: after the last LF, or after the last CR that is not the final byte
// (an LF may follow it in the next piece); 0 when no line is complete. No break lies before from but maybe a
// final CR, so a line longer than a piece is not scanned again for every piece.
qsizetype completeLinesEnd(const char *d, qsizetype n, qsizetype from)
{
    for (qsizetype i = n - 1; i >= std::max<qsizetype>(from - 1, 0); --i) {
        if (d[i] == '\n' || (d[i] == '\r' && i + 1 < n))
            return i + 1;
    }
    return 0;
}

// No byte-order mark of UTF-16 and no NUL in the part of the sample that the encoding detection reads: the text
// is UTF-8, Shift_JIS or EUC-JP, whose ASCII bytes are ASCII characters.
bool isAsciiCompatible(const char *d, qsizetype n)
{
    if (n >= 2 && ((uchar(d[0]) == 0xFF && uchar(d[1]) == 0xFE) || (uchar(d[0]) == 0xFE && uchar(d[1]) == 0xFF)))
        return false;
    const qsizetype sample = std::min<qsizetype>(n, EncodingSampleSize) - 2;
    return sample <= 0 || !std::memchr(d, 0, size_t(sample));
}

bool isAscii(const char *p, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))))
            return false;
    }
#endif
    for (; i < n; ++i) {
        if (uchar(p[i]) >= 0x80)
            return false;
    }
    return true;
}

bool hasUtf8Mark(const char *d, qsizetype n)
{
    return n >= 3 && uchar(d[0]) == 0xEF && uchar(d[1]) == 0xBB && uchar(d[2]) == 0xBF;
}
} // namespace

// The exclusion expression, matched against file names.
struct GrepEngine::Exclusion
{
    pcre2_code *code = nullptr;
    pcre2_match_data *matchData = nullptr;
    pcre2_match_context *context = nullptr;

    ~Exclusion()
    {
        pcre2_match_data_free(matchData);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
    bool compile(const QString &expression)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.utf16()), size_t(expression.size()),
                             PCRE2_NEVER_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF, &error, &offset, nullptr);
        if (!code)
            return false;
        matchData = pcre2_match_data_create_from_pattern(code, nullptr);
        context = pcre2_match_context_create(nullptr);
        // A name is short, but an expression can still take forever on it.
        pcre2_set_match_limit(context, 1'000'000);
        return matchData && context;
    }
    bool matches(const QString &name) const
    {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(name.utf16()), size_t(name.size()), 0, 0, matchData,
                           context)
            >= 0;
    }
};

GrepEngine::GrepEngine(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_textSearch(std::make_unique<TextSearch>())
    , m_buffer(std::make_unique<Buffer>())
{
}

GrepEngine::~GrepEngine() = default;

void GrepEngine::terminate()
{
    m_stop.store(true, std::memory_order_relaxed);
}

bool GrepEngine::stopRequested()
{
    if (!m_stop.load(std::memory_order_relaxed))
        return false;
    if (!m_terminated) {
        m_terminated = true;
        output(tr("\n* grep terminated.\n"));
    }
    return true;
}

bool GrepEngine::setPattern(const QString &pat)
{
    unsigned flags = 0;
    if (m_options.ignoreCase)
        flags |= SearchFlag::IgnoreCase;
    if (m_options.wholeWordOnly)
        flags |= SearchFlag::WholeWordOnly;
    // Grep searches with the skipping Shift-And whatever the algorithm chosen for other searches.
    const int algorithm = m_options.regExp ? SearchAlgorithm::RegExp : SearchAlgorithm::Tessolin;
    if (!m_textSearch->setup(pat, flags, algorithm))
        return false;
    m_prefilter = GrepPrefilter(pat, flags | (m_options.regExp ? unsigned(SearchFlag::RegExp) : 0u));
    // An expression is matched line by line; only a literal can hold a break that joins two lines.
    m_patternHasBreak = !m_options.regExp && (pat.contains(QLatin1Char('\n')) || pat.contains(QLatin1Char('\r')));
    return true;
}

bool GrepEngine::setExclusion(const QString &expression)
{
    m_exclusion.reset();
    if (expression.isEmpty())
        return true;
    auto exclusion = std::make_unique<Exclusion>();
    if (!exclusion->compile(expression))
        return false;
    m_exclusion = std::move(exclusion);
    return true;
}

bool GrepEngine::excluded(const QString &name) const
{
    return m_exclusion && m_exclusion->matches(name);
}

void GrepEngine::doGrep(const QString &pat, const QString &ext, const QString &dirStr, const QString &exclude)
{
    QString dir = dirStr;
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    int count = 0;
    if (setPattern(pat)) {
        if (!setExclusion(exclude))
            output(tr("* the exclusion '%1' is not a valid expression: no file is excluded\n").arg(exclude));
        m_ancestors.clear();
        count = grepDir(ext, dir);
    }
    flushOutput();
    Q_EMIT finished(count);
}

QString GrepEngine::absoluteDir(const QString &dir)
{
    return QDir::cleanPath(QDir(QDir::fromNativeSeparators(dir)).absolutePath());
}

QStringList GrepEngine::nameFilters(const QString &ext)
{
    QStringList filters;
    for (const QString &part : ext.split(QLatin1Char(';'))) {
        const QString f = part.trimmed();
        // The Windows meaning: every file, with or without a dot.
        filters << (f == QLatin1String("*.*") ? QStringLiteral("*") : f);
    }
    return filters;
}

bool GrepEngine::wildcardMatch(QStringView pattern, QStringView name)
{
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        bool step = false;
        if (p < pattern.size()) {
            const char16_t pc = pattern[p].unicode();
            if (pc == u'*') {
                starP = p++;
                starN = n;
                continue;
            }
            if (pc == u'?') {
                step = true;
            } else if (pc == u'[') {
                const qsizetype close = pattern.indexOf(QLatin1Char(']'), p + 2);
                if (close > 0) {
                    qsizetype k = p + 1;
                    const bool negate = pattern[k] == u'!' || pattern[k] == u'^';
                    if (negate)
                        ++k;
                    bool in = false;
                    const char16_t c = fold(name[n].unicode());
                    for (; k < close; ++k) {
                        const char16_t lo = fold(pattern[k].unicode());
                        if (k + 2 < close && pattern[k + 1] == u'-') {
                            in = in || (c >= lo && c <= fold(pattern[k + 2].unicode()));
                            k += 2;
                        } else {
                            in = in || c == lo;
                        }
                    }
                    if (in != negate) {
                        p = close + 1;
                        ++n;
                        continue;
                    }
                } else if (name[n] == u'[') {
                    step = true;
                }
            } else {
                step = fold(pc) == fold(name[n].unicode());
            }
        }
        if (step) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

int GrepEngine::grepDir(const QString &ext, const QString &dir)
{
    const QByteArray raw = QFile::encodeName(dir.isEmpty() ? QStringLiteral("/") : dir);
    return grepDirIn(ext, raw, shownName(raw));
}

QString GrepEngine::shownName(const QByteArray &raw)
{
    const auto *p = reinterpret_cast<const uchar *>(raw.constData());
    const qsizetype n = raw.size();
    qsizetype plain = 0;
    while (plain < n && p[plain] >= 0x20 && p[plain] < 0x7F)
        ++plain;
    if (plain == n)
        return QString::fromLatin1(raw);
    QString out = QString::fromLatin1(raw.constData(), plain);
    for (qsizetype i = plain; i < n;) {
        const uchar c = p[i];
        int len = 0;
        char32_t u = 0;
        if (c < 0x80) {
            len = 1;
            u = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            u = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            u = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            u = c & 0x07;
        }
        bool valid = len > 0 && i + len <= n;
        for (int k = 1; valid && k < len; ++k) {
            valid = (p[i + k] & 0xC0) == 0x80;
            u = (u << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are no UTF-8 either.
        if (valid && ((len == 3 && (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))) || (len == 4 && (u < 0x10000 || u > 0x10FFFF))))
            valid = false;
        if (!valid) {
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
            ++i;
            continue;
        }
        i += len;
        // Shown as every name is shown on one line.
        ShownName::append(out, u);
    }
    return out;
}

int GrepEngine::grepDirIn(const QString &ext, const QByteArray &dir, const QString &shown)
{
    if (stopRequested())
        return 0;
    if (!m_dirClock.isValid() || m_dirClock.elapsed() >= BatchMs) {
        m_dirClock.start();
        Q_EMIT greppingDir(shown);
    }

    DirScan::Id id;
    QString errorText;
    int dirFd = -1;
    if (!DirScan::list(dir, m_entries, id, errorText, &dirFd)) {
        output(tr("* cannot read the folder %1: %2\n").arg(shown, errorText));
        return 0;
    }
    // A link back to a folder above would lead round for ever.
    if (std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end()) {
        DirScan::closeDir(dirFd);
        output(tr("* %1 leads back to a folder above it: not searched again\n").arg(shown));
        return 0;
    }
    const QStringList filters = nameFilters(ext);
    const bool everyFile = filters.contains(QStringLiteral("*"));
    std::vector<DirScan::Entry> files;
    std::vector<DirScan::Entry> folders;
    for (DirScan::Entry &e : m_entries) {
        if (e.kind == DirScan::Kind::Folder) {
            folders.push_back(std::move(e));
        } else if (e.kind == DirScan::Kind::File) {
            bool fits = everyFile;
            for (qsizetype i = 0; !fits && i < filters.size(); ++i)
                fits = wildcardMatch(filters[i], e.name);
            if (fits)
                files.push_back(std::move(e));
        }
        // FIFOs, devices, sockets and broken links hold no text to search.
    }
    auto byName = [](const DirScan::Entry &a, const DirScan::Entry &b) {
        return a.name < b.name || (a.name == b.name && a.raw < b.raw);
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);

    const QByteArray prefix = dir.endsWith('/') ? dir : dir + '/';
    const QString shownPrefix = shown.endsWith(QLatin1Char('/')) ? shown : shown + QLatin1Char('/');
    int count = 0;
    for (const DirScan::Entry &e : files) {
        if (m_terminated)
            break;
        if (excluded(e.name))
            continue;
        const QString path = shownPrefix + shownName(e.raw);
        // Opened by name in the open folder: no walk down the whole path for every file.
        const DirScan::OpenablePath openable(dirFd, e.name, e.raw);
        if (openable.path().isEmpty()) {
            output(tr("* cannot read %1: %2\n").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        m_rawPath = prefix + e.raw;
        count += grepFileIn(openable.dirFd(), openable.path(), path);
    }
    DirScan::closeDir(dirFd);
    if (m_options.grepSubDir) {
        m_ancestors.push_back(id);
        for (const DirScan::Entry &e : folders) {
            if (m_terminated)
                break;
            count += grepDirIn(ext, prefix + e.raw, shownPrefix + shownName(e.raw));
        }
        m_ancestors.pop_back();
    }
    return count;
}

int GrepEngine::grepFile(const QString &path)
{
    m_rawPath = QFile::encodeName(path);
    return grepFileIn(-1, path, path);
}

void GrepEngine::output(const QString &text)
{
    m_pending += text;
    maybeFlush();
}

void GrepEngine::maybeFlush()
{
    if (!m_outputClockStarted || m_pending.size() >= BatchChars || m_outputClock.elapsed() >= BatchMs)
        flushOutput();
}

void GrepEngine::setOutputWindow(int batches)
{
    m_outputWindow = std::max(batches, 0);
    m_outputSlots.acquire(m_outputSlots.available());
    m_outputSlots.release(m_outputWindow);
}

void GrepEngine::flushOutput()
{
    if (m_pending.isEmpty())
        return;
    // Wait for room; a stop ends the waiting (the rest goes out at once).
    if (m_outputWindow > 0) {
        while (!m_stop.load(std::memory_order_relaxed) && !m_outputSlots.tryAcquire(1, 10)) {
        }
    }
    m_outputClock.start();
    m_outputClockStarted = true;
    const QString text = std::move(m_pending);
    m_pending = QString();
    m_pending.reserve(BatchChars + BatchChars / 8);
    if (!m_pendingHeadings.isEmpty()) {
        Q_EMIT headingsShown(m_pendingHeadings, m_pendingPaths);
        m_pendingHeadings.clear();
        m_pendingPaths.clear();
    }
    Q_EMIT doOutput(text);
}

void GrepEngine::beginHit(const QString &path, int line)
{
    if (!m_headingDone) {
        m_headingDone = true;
        m_pending += OutputLine::heading(path);
        m_pendingHeadings << OutputLine::headingText(path);
        m_pendingPaths << m_rawPath;
    }
    OutputLine::appendHitPrefix(m_pending, line);
}

void GrepEngine::endHit(int &count)
{
    ++count;
    maybeFlush();
}

void GrepEngine::appendLine(const char *p, qsizetype n)
{
    // Most lines of source text are ASCII, which UTF-8 gives back byte for byte (Shift_JIS may read 0x5C as a
    // yen sign).
    if (m_codec.encoding() == CharEncoding::Utf8 && isAscii(p, n)) {
        m_pending.append(QLatin1StringView(p, n));
        return;
    }
    m_pending += decodeLine(p, n);
}

QString GrepEngine::decodeLine(const char *p, qsizetype n) const
{
    if (m_codec.encoding() == CharEncoding::Utf8)
        return QString::fromUtf8(p, n);
    return m_codec.decode(QByteArrayView(p, n));
}

bool GrepEngine::confirmLine(QStringView line)
{
    Buffer &b = *m_buffer;
    b.clear();
    if (!line.isEmpty() && !b.basicInsertText(0, reinterpret_cast<const char16_t *>(line.utf16()), line.size()))
        return false;
    return m_textSearch->findForward(b, 0) >= 0;
}

bool GrepEngine::readMore(ReadOnlyFile &file, qint64 &have, bool &eof, const QString &path, qint64 least)
{
    qint64 want = std::max(m_chunkSize, least);
    if (qint64(m_data.size()) < have + want)
        m_data.resize(size_t(have + want));
    if (file.size() > 0)
        want = std::min(want, file.size() - m_read);
    const qint64 r = want > 0 ? file.read(m_data.data() + have, want) : 0;
    if (r < 0) {
        output(tr("* cannot read %1: %2\n").arg(path, file.errorString()));
        return false;
    }
    m_read += r;
    have += r;
    notePeak();
    // Files of the size 0 that still hold text (as in /proc) are read to their end.
    eof = r == 0 || (file.size() > 0 && m_read >= file.size());
    return true;
}

int GrepEngine::grepFileIn(int dirFd, const QString &name, const QString &path)
{
    if (stopRequested())
        return 0;
    ++m_filesSearched;
    m_headingDone = false;
    ReadOnlyFile file;
    if (!file.open(name, dirFd)) {
        if (file.isRegular())
            output(tr("* cannot read %1: %2\n").arg(path, file.errorString()));
        return 0;
    }
    m_read = 0;
    qint64 have = 0;
    bool eof = false;
    // The encoding is told from the first bytes, as when the file is opened.
    if (!readMore(file, have, eof, path, EncodingSampleSize))
        return 0;

    const char *d = m_data.data();
    const bool asciiText = isAsciiCompatible(d, have);
    // Small files in an ASCII-compatible encoding need their encoding only once a place is found (the sample
    // is still there then); every other file is detected now.
    const bool bytesPossible = m_prefilter.isUsable() && asciiText;
    std::optional<TextCodec> codec;
    int bomLength = 0;
    if (!bytesPossible || !eof || !m_prefilter.isAscii()) {
        const CharEncoding e = classifyCharEncoding(d, d + std::min<qint64>(have, EncodingSampleSize), bomLength);
        codec = TextCodec::forEncoding(e);
        if (!codec)
            codec = TextCodec::forLocale();
        if (!codec) {
            output(tr("* %1: no text codec for %2\n").arg(path, QString::fromLatin1(TextCodec::nameOf(e))));
            return 0;
        }
    }
    // One budget of expression steps for the whole file: many lines that each take long add up to no more.
    m_textSearch->beginBatch();
    // The non-ASCII bytes of a pattern stand for its characters in UTF-8 text only.
    const int count = bytesPossible && (m_prefilter.isAscii() || codec->encoding() == CharEncoding::Utf8)
        ? grepBytes(path, file, have, eof, codec)
        : grepDecoded(path, file, bomLength, have, eof, *codec, 0, 0);
    m_textSearch->endBatch();
    return count;
}

void GrepEngine::reportTooComplex(const QString &path, qint64 line)
{
    output(tr("* %1: the expression is too complex for this file: not searched from line %2 on\n")
               .arg(path)
               .arg(line));
}

int GrepEngine::grepBytes(const QString &path, ReadOnlyFile &file, qint64 have, bool eof, std::optional<TextCodec> codec)
{
    int count = 0;
    // A place found is a match (word ends aside) for a literal in UTF-8, and for an ASCII one in EUC-JP, whose
    // multi-byte characters have no ASCII bytes. In Shift_JIS an ASCII byte may end a double-byte character.
    bool exact = false;
    auto settle = [&] {
        if (!codec) {
            int bomLength = 0;
            const char *d = m_data.data();
            codec = TextCodec::forEncoding(
                classifyCharEncoding(d, d + std::min<qint64>(have, EncodingSampleSize), bomLength));
            if (!codec)
                codec = TextCodec();
        }
        m_codec = *codec;
        const CharEncoding e = m_codec.encoding();
        exact = m_prefilter.isLiteral()
            && (e == CharEncoding::Utf8 || (e == CharEncoding::EucJp && m_prefilter.isAscii()));
    };
    if (codec)
        settle();

    qsizetype start = hasUtf8Mark(m_data.data(), have) ? 3 : 0;
    qint64 line = 0; // the line, from 0, that starts at start
    qsizetype unscanned = 0; // m_data holds no break before this
    for (;;) {
        const char *d = m_data.data();
        const qsizetype cut = eof ? have : completeLinesEnd(d, have, unscanned);
        unscanned = have;
        if (cut > start) {
            qsizetype counted = start;
            qint64 countedLine = line;
            qsizetype pos = start;
            qsizetype ls = 0; // the line of the last place found: [ls, le), its break to brk
            qsizetype le = -1;
            qsizetype brk = 0;
            while (pos < cut) {
                const qsizetype c = m_prefilter.find(d, cut, pos);
                if (c < 0)
                    break;
                if (stopRequested())
                    return count;
                if (!codec)
                    settle();
                if (c >= le) {
                    ls = c;
                    while (ls > start && !isBreak(d[ls - 1]))
                        --ls;
                    le = c;
                    while (le < cut && !isBreak(d[le]))
                        ++le;
                    brk = le;
                    if (brk < cut)
                        brk += d[brk] == '\r' && brk + 1 < cut && d[brk + 1] == '\n' ? 2 : 1;
                }
                bool matched = false;
                if (exact) {
                    bool unsure = false;
                    if (!m_prefilter.matchesWordAt(d, cut, c, unsure)) {
                        pos = c + 1;
                        continue;
                    }
                    matched = !unsure || confirmLine(decodeLine(d + ls, le - ls));
                } else {
                    matched = confirmLine(decodeLine(d + ls, le - ls));
                    if (!matched && m_textSearch->tooComplex()) {
                        reportTooComplex(path, countedLine + countBreaks(d, counted, ls, have) + 1);
                        return count;
                    }
                }
                if (matched) {
                    countedLine += countBreaks(d, counted, ls, have);
                    counted = ls;
                    beginHit(path, int(countedLine + 1));
                    appendLine(d + ls, brk - ls);
                    endHit(count);
                }
                pos = brk;
            }
            if (eof)
                return count;
            line = countedLine + countBreaks(d, counted, cut, have);
            // The unfinished line moves to the front and the next piece is read after it.
            std::memmove(m_data.data(), d + cut, size_t(have - cut));
            have -= cut;
            unscanned = have;
            start = 0;
        } else if (eof) {
            return count;
        }
        if (have - start > m_longLine) {
            // A line too long to hold: the decoding way searches it in pieces.
            if (!codec)
                settle();
            return grepDecoded(path, file, start, have, eof, m_codec, line, count);
        }
        if (stopRequested() || !readMore(file, have, eof, path))
            return count;
    }
}

QString GrepEngine::longLineText()
{
    return tr("[a line of more than %1 MiB: not shown]\n").arg(LongLine >> 20);
}

void GrepEngine::notePeak()
{
    m_peakHeld = std::max(m_peakHeld, qint64(m_data.size()) + 2 * qint64(m_buffer->size()));
}

int GrepEngine::grepDecoded(const QString &path, ReadOnlyFile &file, qint64 from, qint64 have, bool eof,
                            const TextCodec &codec, qint64 lineBase, int count)
{
    m_codec = codec;
    // One decoding state for the whole file, so that a character split between two pieces decodes whole.
    const std::unique_ptr<QTextDecoder> decoder = codec.makeDecoder();
    Buffer &b = *m_buffer;
    b.clear();
    qint64 skip = std::min(from, have);
    int64_t unscanned = 0; // the buffer holds no break before this
    // A line too long to hold whole (line 0 of the buffer) is searched in pieces for a literal, each piece
    // starting with the last units of the one before: the first Context of them were searched already and stand
    // as the context of word ends. Once a hit is shown, or at once for an expression, the rest is passed over.
    enum class Long { No, Searching, Passing };
    Long longLine = Long::No;
    constexpr int Context = 2;
    int carried = 0;
    for (;;) {
        const QString text = decoder->toUnicode(m_data.data() + skip, int(have - skip));
        skip = 0;
        have = 0;
        if (!text.isEmpty() && !b.basicInsertText(b.size(), text)) {
            output(tr("* %1: not enough memory to search it\n").arg(path));
            return count;
        }
        notePeak();
        // Only whole lines are searched; an unfinished one waits for the next piece.
        int64_t complete = b.size();
        if (!eof) {
            complete = 0;
            for (int64_t i = b.size() - 1; i >= std::max<int64_t>(unscanned - 1, 0); --i) {
                const char16_t c = b.charAt(i);
                if (c == u'\n' || (c == u'\r' && i + 1 < b.size())) {
                    complete = i + 1;
                    break;
                }
            }
        }
        unscanned = b.size();
        if (complete > 0 && longLine == Long::Passing) {
            // The rest of the long line goes, up to its break.
            const int64_t end = b.lineCount() > 1 ? b.lineStartPosition(1) : b.size();
            b.basicDeleteText(0, end);
            complete -= end;
            ++lineBase;
            longLine = Long::No;
            carried = 0;
            unscanned = b.size();
        }
        if (complete > 0) {
            int at = carried;
            for (;;) {
                if (stopRequested())
                    return count;
                // In slices of whole lines, so that a stop is seen soon inside a large piece too. A match that
                // holds a line break would run over a slice's end: such patterns are searched in one go.
                int64_t until = complete;
                if (!m_patternHasBreak && complete - at > SearchSlice) {
                    const int sliceLine = b.positionToLine(at + SearchSlice);
                    until = std::min<int64_t>(complete, b.lineStartPosition(sliceLine + 1));
                }
                const int h = m_textSearch->findForward(b, at, int(until));
                if (h < 0) {
                    if (m_textSearch->tooComplex()) {
                        reportTooComplex(path, lineBase + b.positionToLine(at) + 1);
                        return count;
                    }
                    if (until >= complete)
                        break;
                    at = int(until);
                    continue;
                }
                const int l = b.positionToLine(h);
                beginHit(path, int(lineBase + l + 1));
                if (l == 0 && longLine == Long::Searching)
                    m_pending += longLineText();
                else
                    m_pending += getLineText(b, l);
                endHit(count);
                const int64_t next = b.lineStartPosition(l + 1);
                if (next <= h || next >= complete)
                    break;
                at = int(next);
            }
            longLine = Long::No;
            carried = 0;
            if (eof)
                return count;
            lineBase += b.positionToLine(complete);
            b.basicDeleteText(0, complete);
            unscanned = b.size();
        } else if (eof) {
            return count;
        } else if (b.size() > m_longLine) {
            if (longLine == Long::No) {
                if (m_options.regExp) {
                    output(tr("* %1: line %2 is longer than %3 MiB: not searched with the expression\n")
                               .arg(path)
                               .arg(lineBase + 1)
                               .arg(LongLine >> 20));
                    longLine = Long::Passing;
                } else {
                    longLine = Long::Searching;
                }
            }
            if (longLine == Long::Searching) {
                if (stopRequested())
                    return count;
                const int h = m_textSearch->findForward(b, carried);
                if (h >= 0 && h + m_textSearch->m_matchLength <= b.size() - Context) {
                    beginHit(path, int(lineBase + 1));
                    m_pending += longLineText();
                    endHit(count);
                    longLine = Long::Passing;
                } else {
                    // A match that runs over the end is found with the next piece.
                    const int64_t keep = m_textSearch->patternLength() + 2 * Context;
                    if (b.size() > keep) {
                        b.basicDeleteText(0, b.size() - keep);
                        carried = Context;
                    }
                }
            }
            if (longLine == Long::Passing) {
                // A final CR stays: the LF that may follow makes one break with it.
                const int64_t keep = b.charAt(b.size() - 1) == u'\r' ? 1 : 0;
                b.basicDeleteText(0, b.size() - keep);
                carried = 0;
            }
            unscanned = b.size();
        }
        if (stopRequested() || !readMore(file, have, eof, path))
            return count;
    }
}
