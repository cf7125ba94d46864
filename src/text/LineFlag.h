#pragma once

// Bits kept per document line, in a byte beside its line-table entry.
enum LineFlag : unsigned {
    InBlockComment = 0x01,
    Modified = 0x02,
    Saved = 0x04,
    InScript = 0x08,
    InPhp = 0x10,
    InTag = 0x20,
    Marked = 0x80,
};
