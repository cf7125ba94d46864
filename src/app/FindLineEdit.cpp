#include "FindLineEdit.h"

#include <QKeyEvent>

FindLineEdit::FindLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void FindLineEdit::keyPressEvent(QKeyEvent *e)
{
    QLineEdit::keyPressEvent(e);
    if (e->key() == Qt::Key_Escape)
        emit escPressed();
}

void FindLineEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    emit focusIn();
}
