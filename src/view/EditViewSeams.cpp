// Calls that key handling already makes into work that arrives later: the game's stage check. Until then it does
// nothing visible.
#include "EditView.h"

void EditView::checkLesson()
{
}
