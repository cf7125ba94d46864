#pragma once

#include <QObject>

class QWidget;

// A dialog opens with its keyboard in the widget that its activation would give it (the first of its tab chain),
// before the window system activates it.
// Until then the dialog has no focus widget, and keys that the window system hands to its window go to the dialog
// itself: letters are lost and Return presses the default button. The activation comes late, or, when a window
// manager keeps the keyboard away right after another box closed, not at all: a name typed into the game's
// finish dialog went nowhere and Return closed it.
class DialogOpeningFocus : public QObject
{
public:
    // Watches every dialog of the program; made and owned by parent.
    explicit DialogOpeningFocus(QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The widget the dialog's activation would give the keyboard to; null when that is none, or a push button
    // (QDialog gives the keyboard to its default button then).
    static QWidget *openingFocus(QWidget *dialog);
};
