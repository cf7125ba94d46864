#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

// Empty when every character of text gets a real glyph from a family that covers Japanese; else what went wrong.
inline QString japaneseGlyphFault(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        for (quint32 g : run.glyphIndexes()) {
            if (g == 0)
                return QStringLiteral("missing glyph in ") + family;
            ++glyphs;
        }
        if (!run.rawFont().supportedWritingSystems().contains(QFontDatabase::Japanese))
            return family + QStringLiteral(" does not cover Japanese");
    }
    return glyphs == text.size() ? QString() : QStringLiteral("%1 glyphs for %2 characters").arg(glyphs).arg(text.size());
}
