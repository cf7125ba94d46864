#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

// Gives the keyboard back to the window when one of its dialogs closes while the program had it. A desktop's window
// manager usually does this; without one, or with one that does not, the window was left inactive and every
// shortcut was dead until the user clicked into it, though typed letters still arrived.
class FocusReturn : public QObject
{
public:
    // Watches every dialog of window; made and owned by window.
    explicit FocusReturn(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Activates the window when nothing of ours has the keyboard in the moments after the close.
    void check();

    QPointer<QWidget> m_window;
    // Since a dialog of ours closed with the keyboard. A focus the system takes away in the moments after it comes
    // back; a later loss is the user's going to another program.
    QElapsedTimer m_closed;
};
