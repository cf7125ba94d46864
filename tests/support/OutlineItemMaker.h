#pragma once

#include <QString>

#include <cstdint>

#include "OutlineItem.h"

// An outline entry as a parser gives it, with the rest of its fields left at their defaults.
inline OutlineItem outlineItem(uint8_t kind, uint8_t level, const QString &name, uint32_t line)
{
    OutlineItem it;
    it.kind = kind;
    it.level = level;
    it.name = name;
    it.line = line;
    return it;
}
