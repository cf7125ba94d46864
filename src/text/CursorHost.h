#pragma once

#include <QString>
#include <cstdint>

// What the view-line map and the text cursor need from the view that shows them: measuring
// text, the wrap geometry, and being told to repaint after an edit. The editor view
// implements it; engine tests use a fixed-width fake.
//
// Positions are unit counts in the document's Buffer. Widths and x values are pixels, kept
// in 64 bits so that adding a width to any x (even the line-end marker) cannot overflow.
class CursorHost
{
public:
    virtual ~CursorHost() = default;

    // Width of count units from start, with TAB stops counted from start. The text is read
    // up to limit (the start of the next view line), which keyword and token rules may need.
    virtual int64_t measureText(int start, int count, int limit) = 0;
    // The offset from start of the unit under x: the number of units from start whose cells
    // end at or before x. 0 for x <= 0. Stops at a line break and at limit.
    virtual int xToOffset(int start, int limit, int64_t x) = 0;
    // Width of a text drawn by the view's rules, TAB stops counted from its start.
    virtual int64_t textWidth(const QString &text) = 0;

    // Wrap geometry: the map wraps at viewportWidth - lineNumberAreaWidth - 63, at least 64.
    virtual int viewportWidth() const = 0;
    virtual int lineNumberAreaWidth() const = 0;
    // Whole view lines that fit on the screen.
    virtual int linesPerScreen() const = 0;

    // After an edit through the cursor: repaint this view; refresh the document's other views
    // (Document::updateOtherViews with this view); the document has just become modified.
    virtual void updateView() = 0;
    virtual void updateOtherViews() = 0;
    virtual void modifiedChanged() = 0;
    // Forget the remembered matching-pair highlight: the text under it is changing.
    virtual void clearMatchedPair() = 0;
};
