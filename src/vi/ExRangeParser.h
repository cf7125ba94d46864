#pragma once

#include <QString>

#include "ViEngine.h"

class Buffer;

// The pure parts of an ex command line: the line range at its front, the split of its name, bang and argument,
// the arguments of :s, :g and :mo/:co. Addresses that need the text (marks, patterns) read the buffer; without
// one (no editor view) they are range errors.

// Parses the range at the front of cmd and removes it. On entry range.current is the cursor's line and
// range.last the number of lines (both counted from 1). False on a range error: an address out of 1..last, a
// missing mark, a pattern that finds nothing or does not compile, or a first line after the second.
bool parseExRange(Buffer *buffer, ExRange &range, QString &cmd);

// status: 0 no address at pos, 1 an address, 2 a range error.
bool parseExAddress(Buffer *buffer, ExRange &range, const QString &cmd, int &pos, int &value, char &status);
bool parseExAddressAtom(Buffer *buffer, ExRange &range, const QString &cmd, int &pos, int &value, char &status);

// The line (from 1) of the first hit of the expression after line `from` (wrapping round to the top) or, backward,
// before it (wrapping round from the bottom); -1 when none or when it does not compile.
int findExPatternLine(Buffer &buffer, const QString &pattern, bool forward, int from);

// What is left after the range: the name (ASCII letters, '<' and '>'), an optional '!', then, after blanks, the
// argument.
void splitExCommand(const QString &rest, QString &name, bool &bang, QString &arg);

// delimiter pattern delimiter replacement delimiter options; a backslash keeps the unit after it. False only for
// an empty argument.
bool splitSubstArgs(const QString &arg, QString &pat, QString &rep, QString &opt);

// :g and :v: delimiter pattern delimiter command. False for an empty argument.
bool splitGlobalArgs(const QString &arg, QString &pat, QString &command);

// The destination line of :mo and :co: 0 (before the first line) or a line address.
enum class ExDestResult { Ok, SyntaxError, OutOfRange };
ExDestResult parseExDest(Buffer *buffer, const ExRange &range, const QString &arg, int &dest);
