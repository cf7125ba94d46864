/*
 * Measures text in the view's normal and bold fonts as integer pixel advances and caches each
 * measured string per font. It also detects fonts in which every printable ASCII unit, and every
 * run of them, has one fixed width, so callers can multiply instead of measuring. setFonts must
 * run before any measuring: it picks the fonts, rebuilds both QFontMetrics, empties the caches and
 * derives the tab stop. pieceEnd cuts text into the pieces that advance is then asked for.
 */
#include "TextMetrics.h"

#include <algorithm>

namespace {
// The cache is dropped whole when it grows past this; it refills with what is on screen.
constexpr int CacheLimit = 50000;
}

TextMetrics::TextMetrics()
    : m_metrics(m_font)
    , m_boldMetrics(m_boldFont)
{
}

int TextMetrics::uniformWidthOf(const QFont &font, const QFont &boldFont)
{
    const QFontMetrics m(font);
    const QFontMetrics b(boldFont);
    // The width of 'x' is the reference; a width of zero or less means the font gives no usable
    // width, so it counts as not uniform.
    const int w = m.horizontalAdvance(QLatin1Char('x'));
    if (w <= 0)
        return 0;
    QString all;
    // Each unit from space to tilde must match the reference in both fonts; one mismatch returns
    // 0.
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        if (m.horizontalAdvance(QChar(c)) != w || b.horizontalAdvance(QChar(c)) != w)
            return 0;
        all += QChar(c);
    }
    // Advances that are not whole pixels round differently for each length.
    const QString run = QString(PieceLength - 1, QLatin1Char('m'));
    for (const QString &t : {all, run, all.left(7), all + all.left(PieceLength - all.size() - 1)}) {
        // Several runs of different lengths, one of them a full piece minus one, must each measure
        // exactly w times their length.
        if (m.horizontalAdvance(t) != w * t.size() || b.horizontalAdvance(t) != w * t.size())
            return 0;
    }
    return w;
}

void TextMetrics::setFonts(const QFont &font, const QFont &boldFont, int tabWidth)
{
    m_font = font;
    m_boldFont = boldFont;
    m_uniformWidth = uniformWidthOf(m_font, m_boldFont);
    // Fully hinted copies are tried only when the fonts as given are not uniform, and they are
    // kept only if they pass.
    if (m_uniformWidth == 0) {
        QFont f = font;
        QFont b = boldFont;
        f.setHintingPreference(QFont::PreferFullHinting);
        b.setHintingPreference(QFont::PreferFullHinting);
        if (const int w = uniformWidthOf(f, b)) {
            m_font = f;
            m_boldFont = b;
            m_uniformWidth = w;
        }
    }
    m_metrics = QFontMetrics(m_font);
    m_boldMetrics = QFontMetrics(m_boldFont);
    // Cached widths belong to the old fonts, so both caches are emptied.
    m_cache[0].clear();
    m_cache[1].clear();
    // With tabWidth 4 and 7 px spaces the stop is 28; a tabWidth below 1 counts as 1, and the
    // result is at least 1 so nextTabStop never divides by zero.
    m_tabStop = std::max(1, m_metrics.horizontalAdvance(QString(std::max(1, tabWidth), QLatin1Char(' '))));
}

int TextMetrics::advance(QStringView text, bool bold) const
{
    if (text.isEmpty())
        return 0;
    QHash<QString, int> &cache = m_cache[bold ? 1 : 0];
    const QString key = text.toString();
    auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    // A full cache is dropped before inserting, so it never holds more than CacheLimit entries.
    if (cache.size() >= CacheLimit)
        cache.clear();
    const int w = (bold ? m_boldMetrics : m_metrics).horizontalAdvance(key);
    cache.insert(key, w);
    return w;
}

int TextMetrics::advance(QChar c, bool bold) const
{
    return advance(QStringView(&c, 1), bold);
}

int TextMetrics::pieceEnd(QStringView text, int from)
{
    // Example: from 10 in 100 units caps the end at 74; the class of the first unit (printable
    // ASCII or not) then ends the piece at the first unit of the other class.
    int end = std::min<int>(from + PieceLength, int(text.size()));
    if (from < end) {
        const bool simple = isSimple(text[from].unicode());
        for (int i = from + 1; i < end; ++i) {
            if (isSimple(text[i].unicode()) != simple) {
                end = i;
                break;
            }
        }
    }
    // The end moves back one unit only when that leaves at least one unit, so every call still
    // makes progress.
    if (end < text.size() && end > from + 1 && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        --end;
    return end;
}
