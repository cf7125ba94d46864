#pragma once

#include <cstdint>

// A text handed over in order, piece by piece, to a reader that need not hold all of it at once.
class TextSource
{
public:
    virtual ~TextSource() = default;

    // Units in all.
    virtual int64_t size() const = 0;
    // Copies up to max of the next units to dst and returns how many; 0 at the end, and also when the text can no
    // longer be had (isLost() then).
    virtual int64_t read(char16_t *dst, int64_t max) = 0;
    virtual bool isLost() const = 0;
};
