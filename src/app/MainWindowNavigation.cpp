// Cursor moves, marks across tabs, scrolling and the view switches of the Search and View menus. Moving and looking
// act on the current view even while the focus is elsewhere; the View menu's switches need the focus.
#include "MainWindow.h"

#include <QAction>

#include "EditView.h"
#include "TabWidget.h"
#include "TypeSettings.h"
#include "ViewCommandSlot.h"

CURRENT_VIEW_COMMAND(on_action_NextHeadingLine_triggered, jumpToNextHeadingLine())
CURRENT_VIEW_COMMAND(on_action_PrevHeadingLine_triggered, jumpToPrevHeadingLine())
CURRENT_VIEW_COMMAND(on_action_NextBlankLine_triggered, jumpToNextBlankLine())
CURRENT_VIEW_COMMAND(on_action_PrevBlankLine_triggered, jumpToPrevBlankLine())
CURRENT_VIEW_COMMAND(on_action_TopCenterBotomOfScreen_triggered, cycleTopCenterBottomOfScreen())
CURRENT_VIEW_COMMAND(on_action_LastModifiedPos_triggered, jumpToLastModifiedPos())
CURRENT_VIEW_COMMAND(on_action_TopOfScreen_triggered, jumpToTopOfScreen(false, 1))
CURRENT_VIEW_COMMAND(on_action_MiddleOfScreen_triggered, jumpToMiddleOfScreen(false))
CURRENT_VIEW_COMMAND(on_action_BottomOfScreen_triggered, jumpToBottomOfScreen(false, 1))
CURRENT_VIEW_COMMAND(on_action_NextEditedPos_triggered, jumpToNextEditedPos())
CURRENT_VIEW_COMMAND(on_action_PrevEditedPos_triggered, jumpToPrevEditedPos())
CURRENT_VIEW_COMMAND(on_action_NextTag_triggered, jumpToNextTag())
CURRENT_VIEW_COMMAND(on_action_PrevTag_triggered, jumpToPrevTag())
CURRENT_VIEW_COMMAND(on_action_ScrollDownPage_triggered, scrollDownPage(false))
CURRENT_VIEW_COMMAND(on_action_ScrollUpPage_triggered, scrollUpPage(false))
CURRENT_VIEW_COMMAND(on_action_ScrollDownHalfPage_triggered, scrollDownHalfPage())
CURRENT_VIEW_COMMAND(on_action_ScrollUpHalfPage_triggered, scrollUpHalfPage())
CURRENT_VIEW_COMMAND(on_action_ExposeBottomOfScreen_triggered, exposeBottomOfScreen())
CURRENT_VIEW_COMMAND(on_action_ExposeTopOfScreen_triggered, exposeTopOfScreen())

void MainWindow::on_action_AdjustHorzScrollBar_triggered()
{
    if (EditView *view = focusedEditView())
        view->adjustHorzScrollBar();
}

void MainWindow::on_action_Expand_triggered()
{
    if (EditView *view = focusedEditView())
        view->expand();
}

void MainWindow::on_action_LineBreakWinWidth_triggered()
{
    EditView *view = currentEditView();
    if (!view || !view->typeSettings())
        return;
    const bool on = action("action_LineBreakWinWidth")->isChecked();
    view->typeSettings()->setFlag(TypeSettings::Flag::LineBreakWinWidth, on);
    view->setLineBreakWinWidth(on);
}

namespace {
// The next (previous) mark from the current tab's cursor on, then in the other tabs from their start (end),
// wrapping, and last in the starting tab once more from its start (end). The tab that has it becomes current.
void walkMarks(MainWindow &w, bool forward)
{
    TabWidget *tabs = w.tabWidget();
    const int count = tabs->count();
    const int start = tabs->currentIndex();
    if (count == 0 || start < 0)
        return;
    int i = start;
    bool fromCursor = true;
    for (;;) {
        if (QWidget *page = w.viewAt(i); isEditView(page)) {
            auto *view = static_cast<EditView *>(page);
            if (forward ? view->jumpToNextMark(!fromCursor) : view->jumpToPrevMark(!fromCursor)) {
                tabs->setCurrentIndex(i);
                return;
            }
        }
        if (i == start && !fromCursor)
            return;
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        fromCursor = false;
    }
}
}

void MainWindow::on_action_NextMark_triggered()
{
    walkMarks(*this, true);
}

void MainWindow::on_action_PrevMark_triggered()
{
    walkMarks(*this, false);
}
