#pragma once

#include "InputMethodControl.h"

// The input method of a widget under X11 and Wayland: a widget without input-method support gets no composition,
// and resetting drops a composition already under way.
class DesktopInputMethod : public InputMethodControl
{
public:
    void setOpen(QObject *widget, bool open) override;
};
