#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>

// Integer pixel widths of the view's two fonts, with a cache for the short pieces that the painter, the width
// measure and hit testing ask for again and again. Everything that places text asks here, so that they agree.
class TextMetrics
{
public:
    // Text longer than this is measured in pieces of this size (never splitting a surrogate pair).
    static constexpr int PieceLength = 64;

    TextMetrics();
    // Takes the two fonts; when they are not uniform as given but are with full hinting, the hinted ones are
    // kept instead (font() and boldFont() are then what the view must draw with).
    void setFonts(const QFont &font, const QFont &boldFont, int tabWidth);

    // Every printable ASCII unit (U+0020 to U+007E) is uniformWidth() wide in both fonts, and a run of them is as
    // wide as its length times that: widths of such text need no tokens and no font calls.
    bool isUniform() const { return m_uniformWidth > 0; }
    int uniformWidth() const { return m_uniformWidth; }
    static bool isSimple(char16_t c) { return c >= 0x20 && c <= 0x7E; }

    const QFont &font() const { return m_font; }
    const QFont &boldFont() const { return m_boldFont; }
    const QFontMetrics &metrics() const { return m_metrics; }

    int advance(QStringView text, bool bold = false) const;
    int advance(QChar c, bool bold = false) const;
    // Width of TabWidth spaces; at least 1.
    int tabStop() const { return m_tabStop; }
    // x of the TAB stop after x.
    int64_t nextTabStop(int64_t x) const { return m_tabStop * (x / m_tabStop + 1); }
    // No x goes past this: a line wider in pixels is shown and measured up to here, so that any x plus a width, a
    // margin or the viewport's width still fits in an int (the scroll bars count in int).
    static constexpr int MaxX = INT32_MAX - (1 << 24);
    // Width of the box drawn for a control character: the letter 64 above it.
    int controlWidth(char16_t c) const { return advance(QChar(char16_t(c + 64))); }

    // End of the piece of text that starts at from: at most PieceLength units, not between a surrogate pair, and
    // never mixing printable ASCII with other units, so that a run of other units is cut into the same pieces
    // wherever the token holding it starts.
    static int pieceEnd(QStringView text, int from);

private:
    static int uniformWidthOf(const QFont &font, const QFont &boldFont);

    QFont m_font;
    QFont m_boldFont;
    QFontMetrics m_metrics;
    QFontMetrics m_boldMetrics;
    int m_tabStop = 1;
    int m_uniformWidth = 0;
    mutable QHash<QString, int> m_cache[2];
};
