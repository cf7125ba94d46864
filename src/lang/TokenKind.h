#pragma once

// Kind of a code token. None only before the first token is scanned.
enum class TokenKind : unsigned char {
    None = 0,
    Identifier = 1,
    Number = 2,
    String = 3,
    Symbol = 4, // an operator or any other single character
    End = 5,
};
