#pragma once

class QImage;

// What a Document needs from each view that shows it. The editor view implements it;
// engine tests use a small fake.
class DocumentView
{
public:
    virtual ~DocumentView() = default;

    // After edits: the view that made them (editedHere) keeps its cursor as it set it; any other takes its cursor
    // to where the text it stood on went.
    virtual void settleCursor(bool editedHere) { (void)editedHere; }
    // Recompute scroll ranges and repaint after an edit made through another view.
    virtual void updateScrollBar() = 0;
    virtual void updateView() = 0;
    // The document is going away: forget it.
    virtual void clearDocument() = 0;
    // Draw the document map of lines [0, image height) into image, in this view's type colours.
    virtual void drawDocumentMap(QImage &image) = 0;
};
