#include "JapaneseDecoder.h"

#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TextCodec.h"
#include "WorkCounter.h"

namespace {

// Table entries: the unit in the low 16 bits.
enum : uint32_t {
    Good = 1u << 16,   // the codec reads these bytes as this one unit, whatever follows
    TwoWay = 1u << 17, // and writes that unit back as other bytes
    Break = 1u << 18,  // the unit is CR or LF
};
constexpr int TwoWayShift = 17;
constexpr char16_t Replacement = 0xFFFD;
// EUC-JP: the first of three bytes (JIS X 0212).
constexpr unsigned char ThreeByteLead = 0x8F;

// Bytes in one character that starts with lead, by the lead byte alone.
int charBytes(unsigned char lead, CharEncoding encoding)
{
    if (encoding == CharEncoding::ShiftJis)
        return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    if (lead == ThreeByteLead)
        return 3;
    return lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE) ? 2 : 1;
}

bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// What the codec makes of each of many short byte strings on its own, in one call (one call each
// would take a thousand times as long): joined holds them, each followed by LF, after which the
// codec holds nothing back. False when the answers cannot be told apart.
bool decodeEach(QTextCodec *codec, const QByteArray &joined, size_t count, QString &all, std::vector<QStringView> &answers)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader | QStringConverterBase::Flag::Stateless);
    all = codec->toUnicode(joined.constData(), int(joined.size()), &state);
    answers.clear();
    answers.reserve(count);
    qsizetype from = 0;
    for (qsizetype k = 0; k < all.size(); ++k) {
        if (all[k] == u'\n') {
            answers.push_back(QStringView(all).mid(from, k - from));
            from = k + 1;
        }
    }
    return answers.size() == count && from == all.size();
}

// One unit that the codec gives for good bytes.
bool isGoodUnit(QStringView answer)
{
    return answer.size() == 1 && answer[0] != Replacement && !QChar::isSurrogate(answer[0].unicode());
}

uint32_t entry(char16_t unit)
{
    return Good | unit | (isBreak(unit) ? uint32_t(Break) : 0u);
}

} // namespace

struct JapaneseDecoder::Tables
{
    CharEncoding encoding = CharEncoding::Other;
    std::array<uint32_t, 256> one{};
    std::vector<uint32_t> two;   // lead << 8 | trail
    std::vector<uint32_t> three; // EUC-JP 8F x y: x << 8 | y
    // After such a byte the codec holds nothing back, whatever came before it.
    std::array<bool, 256> ends{};
    // TAB, LF, CR and 0x20 to 0x7E read as themselves: they are copied 16 at a time.
    bool blocks = false;
    std::array<bool, 256> plain{};

    explicit Tables(CharEncoding e);
    void markTwoWay(const TextCodec &codec);
};

JapaneseDecoder::Tables::Tables(CharEncoding e)
    : encoding(e)
    , two(65536, 0)
    , three(e == CharEncoding::EucJp ? 65536 : 0, 0)
{
    const std::optional<TextCodec> codec = TextCodec::forEncoding(e);
    if (!codec)
        return;
    QTextCodec *qt = codec->qtCodec();
    // Each byte alone, and each pair of bytes, LF left out: it separates the answers.
    auto index = [](int b) { return b < '\n' ? b : b - 1; };
    QByteArray joined;
    for (int b = 0; b < 256; ++b) {
        if (b != '\n')
            joined.append(char(b)).append('\n');
    }
    QString allOne;
    std::vector<QStringView> oneAnswers;
    if (!decodeEach(qt, joined, 255, allOne, oneAnswers))
        return; // nothing good: every byte goes to the codec
    joined.clear();
    joined.reserve(255 * 255 * 3);
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            if (a != '\n' && b != '\n')
                joined.append(char(a)).append(char(b)).append('\n');
        }
    }
    QString allTwo;
    std::vector<QStringView> twoAnswers;
    if (!decodeEach(qt, joined, 255 * 255, allTwo, twoAnswers))
        return;
    auto pairAnswer = [&](int a, int b) { return twoAnswers[size_t(index(a) * 255 + index(b))]; };

    // A byte reads alone when it gives one unit, and any byte after it gives what it gives alone.
    std::array<bool, 256> single{};
    single['\n'] = true;
    for (int a = 0; a < 256; ++a) {
        if (a == '\n' || !isGoodUnit(oneAnswers[size_t(index(a))]))
            continue;
        bool alone = true;
        for (int b = 0; b < 256 && alone; ++b) {
            if (b == '\n')
                continue;
            const QStringView pair = pairAnswer(a, b);
            const QStringView second = oneAnswers[size_t(index(b))];
            alone = pair.size() == 1 + second.size() && pair[0] == oneAnswers[size_t(index(a))][0]
                    && pair.mid(1) == second;
        }
        single[a] = alone;
    }
    for (int a = 0; a < 256; ++a) {
        if (single[a])
            one[a] = entry(a == '\n' ? u'\n' : oneAnswers[size_t(index(a))][0].unicode());
    }
    // A pair after which LF reads as LF is a whole character; one good unit makes it good.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            if (!single[a] && a != '\n' && b != '\n' && isGoodUnit(pairAnswer(a, b)))
                two[size_t(a << 8 | b)] = entry(pairAnswer(a, b)[0].unicode());
        }
    }
    std::vector<QStringView> threeAnswers;
    QString allThree;
    if (!three.empty() && !single[ThreeByteLead]) {
        joined.clear();
        joined.reserve(255 * 255 * 4);
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                if (a != '\n' && b != '\n')
                    joined.append(char(ThreeByteLead)).append(char(a)).append(char(b)).append('\n');
            }
        }
        if (!decodeEach(qt, joined, 255 * 255, allThree, threeAnswers))
            threeAnswers.clear();
        for (size_t k = 0; k < threeAnswers.size(); ++k) {
            const int a = int(k / 255) + (int(k / 255) >= '\n' ? 1 : 0);
            const int b = int(k % 255) + (int(k % 255) >= '\n' ? 1 : 0);
            if (!(two[size_t(ThreeByteLead << 8 | a)] & Good) && isGoodUnit(threeAnswers[k]))
                three[size_t(a << 8 | b)] = entry(threeAnswers[k][0].unicode());
        }
    }

    // Bytes below 0x40 are no trail byte of either encoding; one ends what the codec holds when
    // it reads alone and reads so after any lead byte (and any two EUC-JP bytes 8F x) as well.
    ends['\n'] = true;
    for (int b = 0; b < 0x40; ++b) {
        if (b == '\n' || !single[b])
            continue;
        const QStringView alone = oneAnswers[size_t(index(b))];
        bool reset = true;
        for (int a = 0; a < 256 && reset; ++a) {
            if (a == '\n')
                continue;
            reset = pairAnswer(a, b).endsWith(alone);
            if (reset && !threeAnswers.empty())
                reset = threeAnswers[size_t(index(a) * 255 + index(b))].endsWith(alone);
        }
        if (reset && !three.empty() && threeAnswers.empty())
            reset = false;
        ends[b] = reset;
    }

    blocks = true;
    for (int b = 0; b < 128; ++b) {
        plain[b] = b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b < 0x7F);
        if (plain[b] && one[b] != entry(char16_t(b)))
            blocks = false;
    }
    markTwoWay(*codec);
}

// The good codes whose unit the codec writes back as other bytes, found in one call as well.
void JapaneseDecoder::Tables::markTwoWay(const TextCodec &codec)
{
    struct Code
    {
        uint32_t *entry;
        QByteArray bytes;
    };
    std::vector<Code> codes;
    QString units;
    for (int k = 0; k < 65536; ++k) {
        if (two[size_t(k)] & Good)
            codes.push_back({&two[size_t(k)], QByteArray() + char(k >> 8) + char(k & 0xFF)});
        if (!three.empty() && (three[size_t(k)] & Good))
            codes.push_back({&three[size_t(k)], QByteArray() + char(ThreeByteLead) + char(k >> 8) + char(k & 0xFF)});
    }
    units.reserve(qsizetype(codes.size() * 2));
    for (const Code &c : codes)
        units.append(QChar(char16_t(*c.entry & 0xFFFF))).append(u'\n');
    const QByteArray written = codec.encode(units);
    // Trail bytes are never LF: the answers part at LF.
    std::vector<QByteArrayView> answers;
    qsizetype from = 0;
    for (qsizetype k = 0; k < written.size(); ++k) {
        if (written[k] == '\n') {
            answers.push_back(QByteArrayView(written.constData() + from, k - from));
            from = k + 1;
        }
    }
    const bool joinedWorks = answers.size() == codes.size();
    for (size_t k = 0; k < codes.size(); ++k) {
        const QByteArray back = joinedWorks ? answers[k].toByteArray() : codec.encode(QString(QChar(char16_t(*codes[k].entry))));
        if (back != codes[k].bytes)
            *codes[k].entry |= TwoWay;
    }
}

std::optional<JapaneseDecoder> JapaneseDecoder::make(const TextCodec &codec)
{
    if (codec.encoding() == CharEncoding::ShiftJis) {
        static const Tables shiftJis(CharEncoding::ShiftJis);
        return JapaneseDecoder(shiftJis, codec.qtCodec());
    }
    if (codec.encoding() == CharEncoding::EucJp) {
        static const Tables eucJp(CharEncoding::EucJp);
        return JapaneseDecoder(eucJp, codec.qtCodec());
    }
    return std::nullopt;
}

JapaneseDecoder::JapaneseDecoder(const Tables &tables, QTextCodec *codec)
    : m_tables(&tables)
    , m_codec(codec)
    , m_state(std::make_unique<QTextCodec::ConverterState>(QTextCodec::IgnoreHeader))
{
}

qint64 JapaneseDecoder::decode(const char *s, qint64 n, char16_t *dst, int32_t *breakAt, qint64 &breaks)
{
    WorkCounter::add(n);
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    const Tables &t = *m_tables;
    char16_t *const first = dst;
    int32_t *const firstBreak = breakAt;
    qint64 i = m_inCodec ? toCodec(s, 0, n, dst, breakAt, first) : 0;
    while (i < n) {
#if defined(__SSE2__)
        if (t.blocks) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i space = _mm_set1_epi8(0x20);
            const __m128i del = _mm_set1_epi8(0x7F);
            const __m128i tab = _mm_set1_epi8('\t');
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i lf = _mm_set1_epi8('\n');
            while (n - i >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(v, zero));
                const __m128i isBreak = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
                // Signed: bytes of 0x80 and up are below the space as well.
                const __m128i low = _mm_cmplt_epi8(v, space);
                const __m128i allowed = _mm_or_si128(isBreak, _mm_cmpeq_epi8(v, tab));
                const auto bad = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(allowed, low))
                                                       | _mm_movemask_epi8(_mm_cmpeq_epi8(v, del)));
                auto hits = static_cast<unsigned>(_mm_movemask_epi8(isBreak));
                const int take = bad ? __builtin_ctz(bad) : 16;
                hits &= (1u << take) - 1;
                const auto at = static_cast<int32_t>(dst - first);
                for (; hits; hits &= hits - 1)
                    *breakAt++ = at + __builtin_ctz(hits);
                i += take;
                dst += take;
                if (bad)
                    break;
            }
            if (i >= n)
                break;
        }
#endif
        // At least one character, then on until a byte the block copy takes (or the rest is short).
        do {
            const unsigned b = u[i];
            uint32_t e = t.one[b];
            int len = 1;
            if (!(e & Good)) {
                len = 2;
                e = i + 1 < n ? t.two[b << 8 | u[i + 1]] : 0;
                if (!(e & Good) && b == ThreeByteLead && !t.three.empty() && i + 2 < n) {
                    len = 3;
                    e = t.three[u[i + 1] << 8 | u[i + 2]];
                }
                if (!(e & Good)) {
                    i = toCodec(s, i, n, dst, breakAt, first);
                    continue;
                }
                m_twoWay += (e >> TwoWayShift) & 1;
            }
            if (e & Break)
                *breakAt++ = static_cast<int32_t>(dst - first);
            *dst++ = char16_t(e);
            i += len;
        } while (i < n && (!t.blocks || n - i < 16 || !t.plain[u[i]]));
    }
    breaks = breakAt - firstBreak;
    return dst - first;
}

qint64 JapaneseDecoder::toCodec(const char *s, qint64 from, qint64 n, char16_t *&dst, int32_t *&breakAt,
                                const char16_t *first)
{
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    if (!m_inCodec)
        m_walkedHave = 0; // the codec begins a character here, and so does the count
    qint64 end = from;
    while (end < n && !m_tables->ends[u[end]])
        ++end;
    const bool closed = end < n;
    if (closed)
        ++end;
    walk(u + from, end - from);
    const QString q = m_codec->toUnicode(s + from, static_cast<int>(end - from), m_state.get());
    // The codec gives at most one unit a byte, and what it held back from the call before.
    Q_ASSERT(q.size() <= end - from + ExtraRoom);
    const qsizetype units = std::min<qsizetype>(q.size(), end - from + ExtraRoom);
    for (qsizetype k = 0; k < units; ++k) {
        const char16_t c = q[k].unicode();
        if (isBreak(c))
            *breakAt++ = static_cast<int32_t>(dst - first);
        else if (c == Replacement)
            ++m_invalid;
        *dst++ = c;
    }
    m_inCodec = !closed;
    return end;
}

void JapaneseDecoder::walk(const unsigned char *u, qint64 n)
{
    const Tables &t = *m_tables;
    for (qint64 k = 0; k < n; ++k) {
        if (m_walkedHave == 0) {
            m_walkedNeed = charBytes(u[k], t.encoding);
            if (m_walkedNeed == 1)
                continue;
        }
        m_walked[m_walkedHave++] = u[k];
        if (m_walkedHave < m_walkedNeed)
            continue;
        const uint32_t e = m_walkedNeed == 2 ? t.two[size_t(m_walked[0] << 8 | m_walked[1])]
                           : t.three.empty()  ? 0
                                              : t.three[size_t(m_walked[1] << 8 | m_walked[2])];
        m_twoWay += (e >> TwoWayShift) & 1;
        m_walkedHave = 0;
    }
}

QString JapaneseDecoder::finish()
{
    if (!m_inCodec)
        return QString();
    m_inCodec = false;
    // The codec keeps a cut character to itself: a line break after it brings it out.
    QString tail = m_codec->toUnicode("\n", 1, m_state.get());
    if (tail.endsWith(QLatin1Char('\n')))
        tail.chop(1);
    if (!tail.isEmpty())
        m_invalid += std::max<qint64>(tail.count(QChar(Replacement)), 1);
    return tail;
}
