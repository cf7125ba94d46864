#pragma once

#include <QMenu>

// The editor view's context menu: undo, redo, cut, copy, paste and select all, each reported by a signal.
class EditViewPopupMenu : public QMenu
{
    Q_OBJECT

public:
    explicit EditViewPopupMenu(QWidget *parent = nullptr);

Q_SIGNALS:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

private Q_SLOTS:
    void on_action_Undo_triggered() { emit undo(); }
    void on_action_Redo_triggered() { emit redo(); }
    void on_action_Cut_triggered() { emit cut(); }
    void on_action_Copy_triggered() { emit copy(); }
    void on_action_Paste_triggered() { emit paste(); }
    void on_action_SelectAll_triggered() { emit selectAll(); }
};
