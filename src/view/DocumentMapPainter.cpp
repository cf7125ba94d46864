#include "DocumentMapPainter.h"

#include <QImage>
#include <algorithm>

#include "Buffer.h"
#include "LineFlag.h"
#include "TypeSettings.h"
#include "ViewTokenizer.h"

namespace {
// The strip at the left in the line-number background colour.
constexpr int StripWidth = 4;
// Past the map's edge a line is read on only when this little of it is left.
constexpr int64_t LongRest = 4096;

void fillRow(QImage &image, int y, int x0, int x1, QRgb colour)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image.width());
    if (x0 >= x1)
        return;
    QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    std::fill(row + x0, row + x1, colour);
}
}

void DocumentMapPainter::paint(QImage &image, Buffer *buffer, TypeSettings *settings)
{
    if (image.isNull() || !buffer || !settings)
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    image.fill(settings->color(TypeSettings::Color::BackGround));
    const QRgb strip = settings->color(TypeSettings::Color::LineNumBG).rgb();
    const QRgb text = settings->color(TypeSettings::Color::Text).rgb();
    const QRgb comment = settings->color(TypeSettings::Color::Comment).rgb();
    const int tabWidth = settings->tabWidth();

    const int lines = std::min(image.height(), buffer->lineCount());
    bool inBlockComment = false;
    for (int i = 0; i < image.height(); ++i)
        fillRow(image, i, 0, StripWidth, strip);
    for (int i = 0; i < lines; ++i) {
        int64_t pos = buffer->lineStartPosition(i);
        int64_t end = buffer->lineStartPosition(i + 1);
        int x = StripWidth;
        if (buffer->charAt(pos) == u'\t') {
            while (pos < end && buffer->charAt(pos) == u'\t') {
                x += tabWidth;
                ++pos;
            }
        } else {
            while (pos < end && buffer->charAt(pos) == u' ') {
                ++x;
                ++pos;
            }
        }
        while (end > pos && (buffer->charAt(end - 1) == u'\n' || buffer->charAt(end - 1) == u'\r'))
            --end;
        if (pos >= end)
            continue;
        ViewTokenizer tokenizer(settings, buffer, static_cast<int>(pos), static_cast<int>(end - pos),
                                static_cast<int>(end));
        tokenizer.m_inBlockComment = inBlockComment;
        bool cut = false;
        for (;;) {
            // Scanning goes on past the edge, since a comment may still open or close there; but a long line's
            // rest is left to the line flags that painting keeps.
            if (x >= image.width() && end - tokenizer.m_pos > LongRest) {
                cut = true;
                break;
            }
            const QString token = tokenizer.nextToken();
            if (token.isEmpty())
                break;
            const int len = static_cast<int>(token.size());
            if (x < image.width())
                fillRow(image, i, x, x + len, tokenizer.m_tokenInComment ? comment : text);
            x += len;
        }
        inBlockComment = cut ? (buffer->lineFlags(i + 1) & InBlockComment) != 0 : tokenizer.m_inBlockComment;
    }
}
