#pragma once

class Buffer;
class QImage;
class TypeSettings;

// Draws the document map: one pixel row per document line, each token a short stroke in the
// type's text or comment colour, indented as the line is.
class DocumentMapPainter
{
public:
    // Draws lines [0, image height) of buffer into image (100 pixels wide, in the document
    // code's layout; other widths are clipped).
    static void paint(QImage &image, Buffer *buffer, TypeSettings *settings);
};
