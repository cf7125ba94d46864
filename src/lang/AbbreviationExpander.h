#pragma once

#include <QString>

#include "ZenCoding.h"

// HTML abbreviations in the manner of CSS selectors: levels split at '>', siblings at '+', groups in parentheses,
// elements written name#id.class*count{text}[attributes], and the level and whole-document templates. Counts, their
// product, the expanded text and the nesting are bounded (ZenCoding's limits); what would pass them is refused
// before anything is written, so the work stays linear in the abbreviation and the text written.
class AbbreviationExpander
{
public:
    // The expansion of text, each line break written as lineBreak followed by indent and the TABs of the blocks
    // around it. lines and column place the cursor (column counted from the start of the result on its first
    // line, without indent). Empty when there is nothing to write or when refused says why not.
    static QString expand(const QString &text, const QString &localeName, const QString &lineBreak,
                          const QString &indent, int &lines, int &column, ZenCoding::Refusal &refused);
};
