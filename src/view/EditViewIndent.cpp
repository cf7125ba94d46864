// The indentation of a new line and the shift of whole lines by one level.
#include "EditView.h"

#include <algorithm>

#include "AutoIndent.h"
#include "Buffer.h"
#include "Document.h"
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
// Runs edit on each line of [first, last] in one undo block, unless the vi parser has one open already.
template <class Edit>
void shiftLines(EditView &v, ViewHost *host, int first, int last, bool keepSelection, Edit edit)
{
    Buffer *b = v.buffer();
    if (!b)
        return;
    first = std::max(first, 0);
    last = std::min(last, b->lastLine());
    if (first > last)
        return;
    const bool wasModified = b->isModified();
    const bool ownBlock = !(host && host->viUndoBlockOpened());
    if (ownBlock)
        b->openUndoBlock();
    for (int line = first; line <= last; ++line)
        edit(line, int(b->lineStartPosition(line)));
    if (ownBlock)
        b->closeUndoBlock();
    TextCursor *c = v.textCursor();
    if (!keepSelection) {
        c->setSelectionMode(SelectionMode::Plain);
        c->setPosition(int(b->lineStartPosition(first)));
        c->setPosition(int(b->lineStartPosition(last + 1)), true);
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
    Document *d = m_document;
    shiftLines(*this, m_mainWindow, first, last, keepSelection,
               [d](int, int start) { d->insertText(start, QStringLiteral("\t")); });
}

void EditView::unindentLines(int first, int last, bool keepSelection)
{
    if (!m_document)
        return;
    Buffer *b = buffer();
    const int tabWidth = m_typeSettings->tabWidth();
    shiftLines(*this, m_mainWindow, first, last, keepSelection, [b, tabWidth](int line, int start) {
        const int n = unindentWidth(*b, line, tabWidth);
        if (n > 0)
            b->deleteText(start, n);
    });
}
