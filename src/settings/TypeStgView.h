#pragma once

// What the type settings dialog needs of the editor view that opened it: the record it edits is shared by every
// view of the type, but only this view follows each change at once. The view layer implements it.
class TypeStgView
{
public:
    virtual ~TypeStgView() = default;

    // Font name or size changed.
    virtual void updateFont() = 0;
    virtual void updateView() = 0;
    virtual void setLineNumberVisible(bool on) = 0;
};
