#pragma once

#include <QString>

class Buffer;

// The HTML of a Markdown text, converted line by line. Each line's own line break follows its HTML, so the
// output keeps the line structure of the source. Time is linear in the length of the text.
QString markdownToHtml(const Buffer &buffer);
