#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QStringView>

// Integer pixel widths of the view's two fonts, with a cache for the short pieces that the painter, the width
// measure and hit testing ask for again and again. Everything that places text asks here, so that they agree.
class TextMetrics
{
public:
    // Text longer than this is measured in pieces of this size (never splitting a surrogate pair).
    static constexpr int PieceLength = 64;

    TextMetrics();
    void setFonts(const QFont &font, const QFont &boldFont, int tabWidth);

    const QFont &font() const { return m_font; }
    const QFont &boldFont() const { return m_boldFont; }
    const QFontMetrics &metrics() const { return m_metrics; }

    int advance(QStringView text, bool bold = false) const;
    int advance(QChar c, bool bold = false) const;
    // Width of TabWidth spaces; at least 1.
    int tabStop() const { return m_tabStop; }
    // x of the TAB stop after x.
    int nextTabStop(int x) const { return m_tabStop * (x / m_tabStop + 1); }
    // Width of the box drawn for a control character: the letter 64 above it.
    int controlWidth(char16_t c) const { return advance(QChar(char16_t(c + 64))); }

    // End of the piece of text that starts at from: at most PieceLength units, not between a surrogate pair.
    static int pieceEnd(QStringView text, int from);

private:
    QFont m_font;
    QFont m_boldFont;
    QFontMetrics m_metrics;
    QFontMetrics m_boldMetrics;
    int m_tabStop = 1;
    mutable QHash<QString, int> m_cache[2];
};
