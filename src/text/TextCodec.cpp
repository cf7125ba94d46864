/*
 * Pairs the toolkit's text codecs with the program's CharEncoding ids. A fixed table gives each
 * known id a MIB number, a fallback name and its byte-order mark, and the codec objects for those
 * ids are looked up once and cached. The factory functions return nothing when no codec is found,
 * and wrap maps any codec it is given back to the cached object for its id, so that equality,
 * which compares codec pointers, holds across aliases. Text is converted either by one-shot decode
 * and encode or by stateful converters made per stream.
 */
#include "TextCodec.h"

#include <array>

namespace {

struct KnownCodec
{
    CharEncoding encoding;
    int mib;
    const char *name;
    const char *bom;
    // The length is kept apart from the string because the mark is raw bytes; it is zero where an
    // encoding has no mark.
    int bomLength;
};

// Indexed by CharEncoding.
constexpr std::array<KnownCodec, 5> Known = {{
    {CharEncoding::Utf8, 106, "UTF-8", "\xEF\xBB\xBF", 3},
    {CharEncoding::Utf16LE, 1014, "UTF-16LE", "\xFF\xFE", 2},
    {CharEncoding::Utf16BE, 1013, "UTF-16BE", "\xFE\xFF", 2},
    {CharEncoding::ShiftJis, 17, "Shift_JIS", "", 0},
    {CharEncoding::EucJp, 18, "EUC-JP", "", 0},
}};

// True only for ids that index Known, so every Known[...] lookup guarded by it stays in range; any
// value outside 0 to 4 takes the fallback paths.
bool isKnown(CharEncoding e) { return int(e) >= 0 && int(e) < int(Known.size()); }

// Looked up once: the toolkit's lookups take a global lock, and grep detects every file it opens.
const std::array<QTextCodec *, 5> &knownCodecs()
{
    // The lambda runs once, on first use, and C++ makes this static's initialization thread-safe;
    // an entry stays null when both the MIB and the name lookup fail.
    static const std::array<QTextCodec *, 5> codecs = [] {
        std::array<QTextCodec *, 5> a{};
        for (size_t i = 0; i < Known.size(); ++i) {
            a[i] = QTextCodec::codecForMib(Known[i].mib);
            if (!a[i])
                a[i] = QTextCodec::codecForName(Known[i].name);
        }
        return a;
    }();
    return codecs;
}

} // namespace

TextCodec::TextCodec() : m_codec(knownCodecs()[0]), m_encoding(CharEncoding::Utf8)
{
    // The default constructor relies on the UTF-8 entry having been found.
    Q_ASSERT(m_codec);
}

std::optional<TextCodec> TextCodec::forEncoding(CharEncoding encoding)
{
    if (!isKnown(encoding))
        return std::nullopt;
    QTextCodec *codec = knownCodecs()[size_t(encoding)];
    if (!codec)
        return std::nullopt;
    return TextCodec(codec, encoding);
}

std::optional<TextCodec> TextCodec::wrap(QTextCodec *codec)
{
    if (!codec)
        return std::nullopt;
    // Matching by MIB rather than by pointer sends a codec reached through any alias to the cached
    // object for its id.
    const int mib = codec->mibEnum();
    for (const KnownCodec &k : Known) {
        if (k.mib == mib)
            return forEncoding(k.encoding);
    }
    // Unknown codecs keep their own object; name() then asks the codec, and byteOrderMark() gives
    // nothing.
    return TextCodec(codec, CharEncoding::Other);
}

std::optional<TextCodec> TextCodec::forName(const QByteArray &name)
{
    // An empty name is answered without a lookup.
    return name.isEmpty() ? std::nullopt : wrap(QTextCodec::codecForName(name));
}

std::optional<TextCodec> TextCodec::forLocale()
{
    return wrap(QTextCodec::codecForLocale());
}

QByteArray TextCodec::nameOf(CharEncoding encoding)
{
    // Any id that is not known falls back to row 0, the UTF-8 entry.
    return QByteArray(Known[isKnown(encoding) ? size_t(encoding) : 0].name);
}

QByteArray TextCodec::name() const
{
    return isKnown(m_encoding) ? nameOf(m_encoding) : m_codec->name();
}

QByteArray TextCodec::byteOrderMark() const
{
    if (!isKnown(m_encoding))
        return {};
    const KnownCodec &k = Known[size_t(m_encoding)];
    return QByteArray(k.bom, k.bomLength);
}

int TextCodec::byteOrderMarkLength() const
{
    return isKnown(m_encoding) ? Known[size_t(m_encoding)].bomLength : 0;
}

std::unique_ptr<QTextDecoder> TextCodec::makeDecoder() const
{
    // IgnoreHeader leaves a leading mark in the output as U+FEFF instead of consuming it.
    return std::unique_ptr<QTextDecoder>(m_codec->makeDecoder(QTextCodec::IgnoreHeader));
}

std::unique_ptr<QTextEncoder> TextCodec::makeEncoder() const
{
    // Not the toolkit's default, which starts the output with a byte-order mark.
    return std::unique_ptr<QTextEncoder>(m_codec->makeEncoder(QStringConverterBase::Flag::Default));
}

QString TextCodec::decode(QByteArrayView bytes) const
{
    // Stateless means each call starts fresh, with nothing carried over from or into another call.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader | QStringConverterBase::Flag::Stateless);
    return m_codec->toUnicode(bytes.data(), int(bytes.size()), &state);
}

QByteArray TextCodec::encode(QStringView text, qsizetype *invalidChars) const
{
    QTextCodec::ConverterState state(QStringConverterBase::Flag::Stateless);
    qsizetype n = text.size();
    // The toolkit's own UTF-8 codec counts a lone high surrogate at the end; the ICU-backed
    // ones drop it without counting it.
    const bool droppedSurrogate = n > 0 && text[n - 1].isHighSurrogate() && m_encoding != CharEncoding::Utf8 && !isUtf16();
    // Example: "ab" plus a lone high surrogate in Shift_JIS: n goes from 3 to 2, the output is
    // "ab" followed by the codec's bytes for "?", and invalid ends at 1, the count the UTF-8 codec
    // would report.
    if (droppedSurrogate)
        --n;
    QByteArray out = m_codec->fromUnicode(text.data(), int(n), &state);
    qsizetype invalid = state.invalidChars;
    if (droppedSurrogate) {
        out += m_codec->fromUnicode(QStringView(u"?"));
        ++invalid;
    }
    if (invalidChars)
        *invalidChars = invalid;
    return out;
}

bool TextCodec::canEncode(QStringView text) const
{
    qsizetype invalid = 0;
    encode(text, &invalid);
    // The whole text is encoded just to count failures, so the cost grows with its length.
    return invalid == 0;
}
