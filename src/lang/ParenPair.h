#pragma once

// The pair to highlight at a position. For brackets matchPos is the opening and parenPos the
// closing one; for a conditional line or a tag, matchPos is the one at the position and parenPos
// its partner. -1 means that side is missing: it has no line and must not be drawn or jumped to.
struct ParenPair
{
    int matchPos = -1;
    int parenPos = -1;
    // Draw as unmatched (braces only): no partner, or the two lines indented differently.
    bool unmatched = false;

    bool isEmpty() const { return matchPos < 0 && parenPos < 0; }
    bool isComplete() const { return matchPos >= 0 && parenPos >= 0; }
};
