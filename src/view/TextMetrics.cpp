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

void TextMetrics::setFonts(const QFont &font, const QFont &boldFont, int tabWidth)
{
    m_font = font;
    m_boldFont = boldFont;
    m_metrics = QFontMetrics(m_font);
    m_boldMetrics = QFontMetrics(m_boldFont);
    m_cache[0].clear();
    m_cache[1].clear();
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
    int end = std::min<int>(from + PieceLength, int(text.size()));
    if (end < text.size() && end > from + 1 && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        --end;
    return end;
}
