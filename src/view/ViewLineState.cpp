/*
 * Converts between a view line's lexical state and document line flags; only four of the state's
 * fields survive the round trip.
 */
#include "ViewLineState.h"

#include "LineFlag.h"

ViewLineState ViewLineState::fromLineFlags(uint32_t flags, bool hasJs, bool hasPhp)
{
    ViewLineState s;
    s.inBlockComment = flags & InBlockComment;
    s.inTag = flags & InTag;
    // Flags hold no depth, so a line inside a tag starts at depth 1.
    s.tagDepth = s.inTag ? 1 : 0;
    s.inScript = flags & InScript;
    s.inPhp = flags & InPhp;
    if (s.inScript && hasJs)
        s.comments = JsComments;
    // PHP is applied after JS, so it wins when both are set.
    if (s.inPhp && hasPhp)
        s.comments = PhpComments;
    return s;
}

uint32_t ViewLineState::lineFlags() const
{
    uint32_t f = 0;
    if (inBlockComment)
        f |= InBlockComment;
    if (inScript)
        f |= InScript;
    if (inPhp)
        f |= InPhp;
    if (inTag)
        f |= InTag;
    return f;
}
