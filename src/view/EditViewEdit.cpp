// Undo and redo, and the commands that insert text where the cursor stands.
#include "EditView.h"

#include "Buffer.h"
#include "Document.h"
#include "TextCursor.h"

namespace {
// The cursor goes where the step took place; a box selection does not survive the change of text.
void afterUndoStep(EditView &v, int pos, bool wasModified)
{
    if (v.isModified() != wasModified)
        emit v.modifiedChanged();
    TextCursor *c = v.textCursor();
    if (c->mode() == SelectionMode::Box) {
        c->setBoxSelectionMode(false);
        emit v.boxSelectionModeChanged(false);
    }
    c->setSelectionMode(SelectionMode::Plain);
    c->setPosition(pos);
    v.checkAssocParen();
    v.updateOtherViews();
    v.updateScrollBar();
    v.makeCursorVisible(false);
    v.updateView();
}
}

void EditView::undo()
{
    Buffer *b = buffer();
    if (!b || !b->canUndo())
        return;
    m_forVarPositions.clear();
    const bool wasModified = b->isModified();
    // The buffer raises its edit counter itself.
    const int pos = b->undo();
    afterUndoStep(*this, pos, wasModified);
    emitCursorPosChanged();
}

void EditView::redo()
{
    Buffer *b = buffer();
    if (!b || !b->canRedo())
        return;
    m_forVarPositions.clear();
    const bool wasModified = b->isModified();
    const int pos = b->redo();
    afterUndoStep(*this, pos, wasModified);
    emitCursorPosChanged();
}
