#pragma once

class QWidget;

// Gives a window of ours the keyboard, as a user's click into it would.
// On X11 the toolkit asks the server for the keyboard with the time of the last event it saw; when a window manager
// moved the keyboard after that moment (to no window at all, as one does when a box goes), the server ignores the
// request, and the program is left without the keyboard: letters still reach the window under the pointer, but no
// shortcut or menu key works until a click. The request is made once more, as of now, when the first did not take.
class WindowActivation
{
public:
    // Asks for the keyboard for window (a top-level widget); does nothing for one that is not shown.
    static void activate(QWidget *window);
};
