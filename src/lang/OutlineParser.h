#pragma once

#include "OutlineItem.h"

class Tokenizer;

// The outline parsers append to items in document order. Both walk the token stream with explicit stacks, so
// no nesting depth can exhaust the call stack.

// Takes the items of a parse as they become final, in document order, so that the caller need not hold them all.
class OutlineItemSink
{
public:
    virtual ~OutlineItemSink() = default;
    // The item may be moved from.
    virtual void take(OutlineItem &item) = 0;
};

// C++ and HLSL: namespaces, classes and structs, and the functions defined with a body in them or at file
// level. The tokenizer should skip line and block comments. With a sink, items leaves empty: each went to the
// sink once final.
void parseCppOutline(OutlineItems &items, Tokenizer &tokenizer, OutlineItemSink *sink = nullptr);

// HTML: head and body, h1 to h6 in the body, and tables with their nesting.
void parseHtmlOutline(OutlineItems &items, Tokenizer &tokenizer, OutlineItemSink *sink = nullptr);
