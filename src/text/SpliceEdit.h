#pragma once

#include <cstdint>

// One replacement among many made in one pass: removed units at pos become added new ones. A list of them is
// ascending and without overlaps, its positions those of the text before any of them.
struct SpliceEdit
{
    int32_t pos = 0;
    int32_t removed = 0;
    int32_t added = 0;
};
