#pragma once

#include <QString>

#include "NewLineCode.h"

class TextCodec;

// The encodings the editor reads and writes; the value is the one stored in the settings
// and shown in the status bar. Other stands for a codec outside these five (the locale's).
enum class CharEncoding : int {
    Other = -1,
    Utf8 = 0,
    Utf16LE = 1,
    Utf16BE = 2,
    ShiftJis = 3,
    EucJp = 4,
};

enum class DetectFailure {
    None,
    CannotOpen, // errorText: the file's error string
    NoCodec,    // errorText: the name of the codec that is missing; the caller says "No QTextCodec for %1."
};

// Bytes read from the start of a file to guess its encoding and line end.
constexpr int EncodingSampleSize = 4096;

// Guesses the codec, the byte-order-mark length (0, 2 or 3) and the line end of the file at path
// from its first EncodingSampleSize bytes. Shows nothing, so that the grep worker can call it:
// on failure it returns false and says why through failure and errorText.
bool detectCharEncoding(const QString &path, QString &errorText, TextCodec &codec, int &bomLength,
                        NewLineCode &newLineCode, DetectFailure *failure = nullptr);

// The encoding of the bytes [first, last): a byte-order mark decides, otherwise the byte patterns
// of UTF-8, Shift_JIS, EUC-JP and ASCII in UTF-16. Never returns CharEncoding::Other.
CharEncoding classifyCharEncoding(const char *first, const char *last, int &bomLength);

// The line end of the bytes [first, last) read as units of the given encoding.
NewLineCode detectNewLineCode(const char *first, const char *last, CharEncoding code);
