#pragma once

// One-line menu slots of MainWindow that call one operation of a view.

// The focused view, or nothing while the keys go elsewhere (find box, panes, docks).
#define FOCUSED_VIEW_COMMAND(slot, call)                                                                               \
    void MainWindow::slot()                                                                                            \
    {                                                                                                                  \
        if (EditView *view = focusedEditView())                                                                        \
            view->call;                                                                                                \
    }

// The current tab's view, whether or not it has the focus.
#define CURRENT_VIEW_COMMAND(slot, call)                                                                               \
    void MainWindow::slot()                                                                                            \
    {                                                                                                                  \
        if (EditView *view = currentEditView())                                                                        \
            view->call;                                                                                                \
    }
