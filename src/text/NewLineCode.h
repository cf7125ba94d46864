#pragma once

#include <cstdint>

// The line break that typing inserts; detected on load.
enum NewLineCode : uint8_t { CRLF = 0, LF = 1, CR = 2 };

// What a new document types, and a text with no break of its own: this platform's convention.
constexpr NewLineCode DefaultNewLineCode = LF;
