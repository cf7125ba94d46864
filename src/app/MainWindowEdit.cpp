// The Edit menu's commands on the focused view.
#include "MainWindow.h"

#include "EditView.h"
#include "ViewCommandSlot.h"

// Each line pairs a menu slot with the call it makes on the view; the arguments choose the
// variant, so cut(false) is plain Cut, cut(true) AppendCut, copy(false, true) AppendCopy, and
// insertDate(0) to insertDate(3) are the four Today entries.
FOCUSED_VIEW_COMMAND(on_action_Undo_triggered, undo())
FOCUSED_VIEW_COMMAND(on_action_Redo_triggered, redo())
FOCUSED_VIEW_COMMAND(on_action_Cut_triggered, cut(false))
FOCUSED_VIEW_COMMAND(on_action_Paste_triggered, paste())
FOCUSED_VIEW_COMMAND(on_action_AppendCut_triggered, cut(true))
FOCUSED_VIEW_COMMAND(on_action_AppendCopy_triggered, copy(false, true))
FOCUSED_VIEW_COMMAND(on_action_SelectAll_triggered, selectAll())
FOCUSED_VIEW_COMMAND(on_action_Today_triggered, insertDate(0))
FOCUSED_VIEW_COMMAND(on_action_Today1_triggered, insertDate(1))
FOCUSED_VIEW_COMMAND(on_action_Today2_triggered, insertDate(2))
FOCUSED_VIEW_COMMAND(on_action_Today3_triggered, insertDate(3))
FOCUSED_VIEW_COMMAND(on_action_Time_triggered, insertTime())
FOCUSED_VIEW_COMMAND(on_action_Increment_triggered, incDecNumber(true, 1))
FOCUSED_VIEW_COMMAND(on_action_Decrement_triggered, incDecNumber(false, 1))
FOCUSED_VIEW_COMMAND(on_actionOpenPrevLine_triggered, openPrevLine())
FOCUSED_VIEW_COMMAND(on_actionOpenNextLine_triggered, openNextLine())
FOCUSED_VIEW_COMMAND(on_action_DelCapWord_triggered, delCapWord())
FOCUSED_VIEW_COMMAND(on_action_ToggleUpperLowerCase_triggered, toggleUpperLowerCase())
FOCUSED_VIEW_COMMAND(on_action_ToggleTrueFalse_triggered, toggleTrueFalse())
FOCUSED_VIEW_COMMAND(on_action_InputPrevLineChar_triggered, inputPrevLineChar())
FOCUSED_VIEW_COMMAND(on_action_MoveLineCmntToPrev_triggered, moveLineCmntToPrev())
FOCUSED_VIEW_COMMAND(on_action_SharpIfCommentOut_triggered, sharpIfCommentOut(false))
FOCUSED_VIEW_COMMAND(on_action_SharpIfElseCommentOut_triggered, sharpIfCommentOut(true))
FOCUSED_VIEW_COMMAND(on_action_ReplaceToCurrentNewLine_triggered, replaceToCurrentNewLine())
FOCUSED_VIEW_COMMAND(on_action_Encomment_triggered, encomment())
FOCUSED_VIEW_COMMAND(on_action_Decomment_triggered, decomment())
FOCUSED_VIEW_COMMAND(on_action_BlockComment_triggered, blockComment())
FOCUSED_VIEW_COMMAND(on_action_JoinLines_triggered, joinLines(1, false))
FOCUSED_VIEW_COMMAND(on_action_Renumber_triggered, renumber())

void MainWindow::on_action_Copy_triggered()
{
    // Unlike the commands above, Copy uses the count that copy returns: the status bar shows it
    // for 5000 ms, so copying 12 characters reports "12 charactor(s) copyed.".
    EditView *view = focusedEditView();
    if (!view)
        return;
    const int count = view->copy(false, false);
    showMessage(tr("%1 charactor(s) copyed.").arg(count), 5000);
}

// Shared by the ten ShortText slots; nothing happens when no editor view has focus.
void MainWindow::insertShortText(int n)
{
    if (EditView *view = focusedEditView())
        view->insertShortText(n);
}

// Slot n passes n, and ShortText0 passes 0, the same index that aboutToShowShortText uses to label
// action_ShortText0.
void MainWindow::on_action_ShortText1_triggered() { insertShortText(1); }
void MainWindow::on_action_ShortText2_triggered() { insertShortText(2); }
void MainWindow::on_action_ShortText3_triggered() { insertShortText(3); }
void MainWindow::on_action_ShortText4_triggered() { insertShortText(4); }
void MainWindow::on_action_ShortText5_triggered() { insertShortText(5); }
void MainWindow::on_action_ShortText6_triggered() { insertShortText(6); }
void MainWindow::on_action_ShortText7_triggered() { insertShortText(7); }
void MainWindow::on_action_ShortText8_triggered() { insertShortText(8); }
void MainWindow::on_action_ShortText9_triggered() { insertShortText(9); }
void MainWindow::on_action_ShortText0_triggered() { insertShortText(0); }
