#pragma once

#include <QString>

class Buffer;
class TypeSettings;

// The indentation of a new line and the line scans it rests on (also used by fold boxes, the
// fold hover and brace alignment). Lines are read with a Tokenizer without a type, so comment
// marks come out as tokens and are recognised here by the type's comment strings.

// "do", "else", "if", "for", "switch", "while".
bool isBlockStatement(const QString &word);

// Scans [from, to): first token (a leading "}" passed over), last and before-last counted
// tokens with the start of the before-last one (-1 when none), and the number of tokens.
// Tokens after a line comment and inside block comments are not counted. Returns the number
// of spaces and TABs at from.
int lineTokens(const TypeSettings *settings, const Buffer &buffer, int from, int to, QString &first, QString &last,
               QString &beforeLast, int &count, int &beforeLastPos);

// The last code token of [from, to) and its start; empty for an empty range.
QString lastTokenOfLine(const TypeSettings *settings, const Buffer &buffer, int from, int to, int &lastPos);

// newLine followed by the indentation for a new line opened at pos.
QString autoIndentText(const TypeSettings *settings, const Buffer &buffer, int pos, const QString &newLine);

// The spaces and TABs at the start of a document line.
QString leadingBlanks(const Buffer &buffer, int line);

// Units to delete at the start of a line to shift it back one level: a leading TAB, else up to
// tabWidth spaces (none when tabWidth is 0 or less).
int unindentWidth(const Buffer &buffer, int line, int tabWidth);

// The cursor at pos stands right after an automatic indentation (inserted at autoIndentPos)
// that is still all its line holds before it, at the end of the text or of the line.
bool isAutoIndentOnly(const Buffer &buffer, int pos, int autoIndentPos, const QString &autoIndentText);
