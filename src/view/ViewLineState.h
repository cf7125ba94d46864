#pragma once

#include <QString>
#include <cstdint>

// The lexical state at the start of a view line: everything a display tokenizer carries from one range to the
// next. The painter, the width measure and hit testing all start a view line from this, so that they agree.
struct ViewLineState
{
    // Whose comment strings are in force.
    enum Comments : unsigned char { OwnComments, JsComments, PhpComments };

    bool inBlockComment = false;
    bool inLineComment = false;
    bool inTag = false;
    bool inScript = false;
    bool inPhp = false;
    bool expectTagName = false;
    unsigned char comments = OwnComments;
    int tagDepth = 0;
    QString tagName;
    // The rest of a string cut at the end of the previous view line.
    QString carry;

    // The state at the start of a document line, from its line flags.
    static ViewLineState fromLineFlags(uint32_t flags, bool hasJs, bool hasPhp);
    // The line-flag bits (InBlockComment, InScript, InPhp, InTag) this state gives the next document line.
    uint32_t lineFlags() const;

    bool operator==(const ViewLineState &o) const = default;
};
