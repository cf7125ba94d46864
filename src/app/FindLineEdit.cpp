#include "FindLineEdit.h"

#include <QKeyEvent>

FindLineEdit::FindLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void FindLineEdit::keyPressEvent(QKeyEvent *e)
{
    QLineEdit::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_Escape:
        emit escPressed();
        e->accept();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled here: passed on, the combo box would hand the key back and search a second time.
        e->accept();
        break;
    default:
        break;
    }
}

void FindLineEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    emit focusIn();
}
