/*
 * Keeps the cursor off position 0, the opening character, and turns some keys into signals for its
 * owner. Up and Down are handed over whole, without editing the line. Escape, space, slashes and
 * colon first edit the line as usual, then signal.
 */
#include "CommandLine.h"

#include <QKeyEvent>

CommandLine::CommandLine(QWidget *parent)
    : QLineEdit(parent)
{
}

void CommandLine::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Backspace:
        // Erasing the opening character cancels the line.
        if (!hasSelectedText() && cursorPosition() == 1) {
            emit escPressed();
            return;
        }
        break;
    case Qt::Key_Home:
        // Home stops after the opening character.
        setCursorPosition(1);
        return;
    case Qt::Key_Up:
        emit upPressed();
        return;
    case Qt::Key_Down:
        emit downPressed();
        return;
    case Qt::Key_Left:
        // Left at position 1 is swallowed so the cursor cannot reach position 0.
        if (cursorPosition() == 1)
            return;
        break;
    case Qt::Key_A:
        if (ctrl) {
            // Select all leaves out the opening character: for ":wq" it selects "wq", from 1 for
            // size minus 1.
            setSelection(1, int(text().size()) - 1);
            return;
        }
        break;
    default:
        break;
    }
    // The base editor runs first, so a typed space, slash or colon is already in text() when its
    // signal is emitted.
    QLineEdit::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_Escape: emit escPressed(); break;
    case Qt::Key_Space: emit spacePressed(); break;
    case Qt::Key_Slash:
    case Qt::Key_Backslash: emit slashPressed(); break;
    case Qt::Key_Colon: emit colonPressed(); break;
    default: break;
    }
}

void CommandLine::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    emit focusOut();
}
