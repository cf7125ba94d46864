// Calls that key and mouse handling already make into work that arrives later: linked editing of a for-loop
// variable and the game's stage check. Until then they do nothing visible.
#include "EditView.h"

bool EditView::forVarLinkedEdit(const QString &text)
{
    Q_UNUSED(text);
    return false;
}

void EditView::checkLesson()
{
}
