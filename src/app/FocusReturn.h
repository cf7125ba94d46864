#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

// Gives the keyboard back when a box, dialog, list or other window of ours (the tips) closes while the program had
// it, or had it when that window opened: to the dialog still up under it, else to the window, whose focus widget
// (the view, the command line) then has it again; and once more when the system takes it away in the moments after.
// A desktop's window manager usually does this; without one, or with one that does not, no window had the keyboard
// afterwards: typed text went nowhere and every shortcut was dead until the user clicked into the window.
class FocusReturn : public QObject
{
public:
    // Watches every window of window's and every window without a parent; made and owned by window.
    explicit FocusReturn(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Ours: the window's dialogs, those of its dialogs, and windows without any parent (the program has one main
    // window). Menus and tool tips give the keyboard back themselves.
    bool isOurs(const QWidget *w) const;
    // The program has the keyboard, or is giving it back after a close.
    bool hasKeyboard() const;
    // Activates the dialog still up, else the window, when nothing of ours has the keyboard in the moments after
    // the close.
    void check();

    QPointer<QWidget> m_window;
    // Since the program got back to its events after a window of ours closed with the keyboard. A focus the system
    // takes away in the moments after it comes back; a later loss is the user's going to another program.
    QElapsedTimer m_closed;
    // A window closed with the keyboard, and the program has not yet got back to its events.
    bool m_closePending = false;
};
