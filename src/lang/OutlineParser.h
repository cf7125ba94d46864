#pragma once

#include "OutlineItem.h"

class Tokenizer;

// The outline parsers append to items in document order. Both walk the token stream with explicit stacks, so
// no nesting depth can exhaust the call stack.

// C++ and HLSL: namespaces, classes and structs, and the functions defined with a body in them or at file
// level. The tokenizer should skip line and block comments.
void parseCppOutline(OutlineItems &items, Tokenizer &tokenizer);

// HTML: head and body, h1 to h6 in the body, and tables with their nesting.
void parseHtmlOutline(OutlineItems &items, Tokenizer &tokenizer);
