// The Edit menu's commands on the focused view.
#include "MainWindow.h"

#include "EditView.h"

void MainWindow::on_action_Undo_triggered()
{
    if (EditView *view = focusedEditView())
        view->undo();
}

void MainWindow::on_action_Redo_triggered()
{
    if (EditView *view = focusedEditView())
        view->redo();
}
