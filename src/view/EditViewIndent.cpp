// The indentation of a new line and the shift of whole lines by one level.
#include "EditView.h"

#include <algorithm>

#include "AutoIndent.h"
#include "Buffer.h"
#include "Document.h"
#include "SpliceBatch.h"
#include "TextCursor.h"
#include "TypeSettings.h"
#include "ViewHost.h"

QString EditView::newLineAndIndent()
{
    if (!m_document)
        return newLineText();
    return autoIndentText(m_typeSettings, *buffer(), cursorPosition(), newLineText());
}

bool EditView::isAutoIndentOnly() const
{
    return m_document && ::isAutoIndentOnly(*buffer(), cursorPosition(), m_autoIndentPos, m_autoIndentText);
}

namespace {
// Runs edit on each line of [first, last] in one undo step (inside the vi parser's own block when it has one
// open). perLine: the units an edit may add.
template <class Edit>
void shiftLines(EditView &v, int first, int last, bool keepSelection, int perLine, Edit edit)
{
    Buffer *b = v.buffer();
    if (!b)
        return;
    first = std::max(first, 0);
    last = std::min(last, b->lastLine());
    if (first > last)
        return;
    const bool wasModified = b->isModified();
    {
        // The lines keep their places: one pass makes every line's edit.
        const int64_t lines = last - first + 1;
        SpliceBatch batch(*b, lines, lines * perLine);
        for (int line = first; line <= last; ++line)
            edit(batch, line, int(b->lineStartPosition(line)));
    }
    TextCursor *c = v.textCursor();
    if (!keepSelection) {
        v.selectLineRange(int(b->lineStartPosition(first)), int(b->lineStartPosition(last + 1)),
                          !c->hasSelection() || c->position() >= c->anchor());
    } else {
        c->updateViewLine();
    }
    v.updateOtherViews();
    if (!wasModified && b->isModified())
        emit v.modifiedChanged();
    v.updateScrollBar();
    v.updateView();
}
}

void EditView::indentLines(int first, int last, bool keepSelection)
{
    if (!m_document)
        return;
    const QString tab = QStringLiteral("\t");
    shiftLines(*this, first, last, keepSelection, 1,
               [&tab](SpliceBatch &batch, int, int start) { batch.insert(start, tab); });
}

void EditView::unindentLines(int first, int last, bool keepSelection)
{
    if (!m_document)
        return;
    Buffer *b = buffer();
    const int tabWidth = m_typeSettings->tabWidth();
    shiftLines(*this, first, last, keepSelection, 0, [b, tabWidth](SpliceBatch &batch, int line, int start) {
        const int n = unindentWidth(*b, line, tabWidth);
        if (n > 0)
            batch.remove(start, n);
    });
}

void EditView::shiftSelectedLines(bool back)
{
    int first = 0;
    int last = 0;
    if (!selectedLineRange(first, last))
        return;
    // Outside vi the lines stay selected, so that the next Tab shifts them again; in vi command mode the shift
    // ends visual mode like > and <.
    if (m_mainWindow && m_mainWindow->viMode() == ViewHost::ViCommand)
        shiftLinesLeavingNoSelection(first, last, back, first);
    else if (back)
        unindentLines(first, last, false);
    else
        indentLines(first, last, false);
}

void EditView::shiftLinesLeavingNoSelection(int first, int last, bool back, int restLine)
{
    if (!m_document)
        return;
    if (back)
        unindentLines(first, last, true);
    else
        indentLines(first, last, true);
    first = std::max(first, 0);
    last = std::min(last, buffer()->lastLine());
    if (first > last)
        return;
    if (m_mainWindow)
        m_mainWindow->resetViVisualMode();
    m_textCursor->setSelectionMode(SelectionMode::Plain);
    m_textCursor->setPosition(lineStartPosition(std::clamp(restLine, first, last)));
    m_textCursor->movePosition(MoveOp::FirstNonBlank, false, 1, false);
    updateView();
}
