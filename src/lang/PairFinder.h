#pragma once

#include <QChar>
#include <QString>

#include "ParenPair.h"

class Buffer;
class TypeSettings;

// Partners of brackets, typographic quotes, conditional lines (#if ... #endif, #region ...
// #endregion) and HTML tags, with comments and quoted strings skipped. Free functions over a
// Buffer; the comment strings come from the type settings (null: no comments). Long searches
// are remembered in PairCache until the text changes.
//
// For the text cursor's matching-pair motion:
//   cursor->setPairFinder([=](int pos, bool &d) { return findMatchingPair(settings, *buffer, pos, d); });

// The partner of what stands at or after pos on its line; pos itself when there is none.
// isDirective tells whether pos was on a conditional line.
int findMatchingPair(const TypeSettings *settings, const Buffer &buffer, int pos, bool &isDirective);

// A bracket search with a reach gives this when the partner lies farther than reach units from pos (or the
// search would have to read that far to know): the highlight then shows nothing rather than guess.
constexpr int PairBeyondReach = -2;

// The opening bracket matching the closing one at pos, searched backward; -1 when none. With reach > 0 the
// search reads at most about reach units each way of pos (PairBeyondReach when that is not enough).
int findOpenParen(const TypeSettings *settings, const Buffer &buffer, int pos, QChar close, QChar open, int reach = 0);
// The closing bracket matching the opening one at pos, searched forward; -1 when none. reach as above.
int findCloseParen(const TypeSettings *settings, const Buffer &buffer, int pos, QChar open, QChar close,
                   int reach = 0);

// Start of the partner line of the conditional line `line` (whose "#" is at pos); pos when none.
int findDirectivePartner(const Buffer &buffer, int pos, int line, bool backward);

// The partner of the opening (closing) HTML tag whose "<" is at pos. On success pos becomes the
// partner's "<"; otherwise pos is left as it was.
bool findCloseTag(const Buffer &buffer, int &pos);
bool findOpenTag(const Buffer &buffer, int &pos);

// The pair to highlight for the unit at pos. "#" as the first non-blank of a line, and in an
// HTML view a tag's "<", take the partner as findMatchingPair gives it; ( [ { and ) ] } take
// the bracket searches.
// With reach > 0 bracket partners farther than that are not shown (an empty pair).
ParenPair findParenPair(const TypeSettings *settings, const Buffer &buffer, int pos, bool htmlView, int reach = 0);

// The direction of the last partner search that started on an opening conditional line
// (forward) or on #endif/#endregion (backward); #else and #elif search that way. Process-wide.
bool lastDirectiveBackward();
void setLastDirectiveBackward(bool backward);
// The same flag by direction.
enum class DirectiveDirection { Forward, Backward };
DirectiveDirection lastDirectiveDirection();
void setLastDirectiveDirection(DirectiveDirection direction);

// The 14 bracket pairs ( ) [ ] { } and the typographic and full-width ones.
bool isOpenBracket(QChar c, QChar *close = nullptr);
bool isCloseBracket(QChar c, QChar *open = nullptr);
