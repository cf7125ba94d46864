#pragma once

// Kind of a display token. The values are fixed: the painter and the width measure switch on them.
enum ViewTokenKind : unsigned char {
    NoToken = 0,          // no token yet, the empty end token, and the PHP marks "<?" and "?>"
    WordToken = 2,
    NumberToken = 3,
    StringToken = 4,      // a string, or a piece of one
    ControlToken = 6,     // a character below U+0020, or U+3000
    TagMarkToken = 7,     // "<", "</" or ">"
    CommentDelimToken = 8,
    NewLineToken = 10,
    UrlToken = 11,
    EntityToken = 12,
    OtherToken = 13,      // run of other characters
};
