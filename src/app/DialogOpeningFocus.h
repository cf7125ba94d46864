#pragma once

#include <QObject>

class QWidget;

// A dialog opens with its keyboard in the widget that its activation would give it (the first of its tab chain),
// before the window system activates it.
// Until then it has no focus widget, and keys handed to its window go to the dialog itself: letters are lost and
// Return presses the default button. A window manager activates a dialog late, or not at all when it keeps the
// keyboard elsewhere right after another box closed.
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
