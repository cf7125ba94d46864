#pragma once

#include <cstdint>

class EditView;

// One named mark: a letter a to z at a text position. The view is filled in only in
// copies handed to the mark list; inside the MarkMgr it is always null.
struct Mark
{
    char name = 0;
    int64_t pos = 0;
    EditView *view = nullptr;
};
