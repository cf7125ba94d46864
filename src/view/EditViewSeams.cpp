// Calls that key handling already makes into work that arrives later: linked editing of a for-loop variable.
// Until then it does nothing visible.
#include "EditView.h"

bool EditView::forVarLinkedEdit(const QString &text)
{
    Q_UNUSED(text);
    return false;
}
