#pragma once

#include <memory>

class QObject;

// Opens and closes the input method of a text widget. vi command mode closes it, so that the keys typed there
// arrive as plain characters rather than as composition; insert mode opens it again.
class InputMethodControl
{
public:
    virtual ~InputMethodControl() = default;

    virtual void setOpen(QObject *widget, bool open) = 0;

    // The control of the desktop the program runs on.
    static std::unique_ptr<InputMethodControl> create();
};
