#pragma once

#include <QString>

// A name (of a file, a folder, a document) as it is drawn on one line: in the window title, a tab, a status
// message, a heading, a row of a list or a line of a box. Only what is drawn differs; the name is kept as it is.
class ShownName
{
public:
    // TAB and line breaks as \t \n \r, the other control characters as \xNN, the Unicode line and paragraph
    // separators as \u2028 and \u2029: one line and one column, and every character still told apart.
    static QString of(const QString &name);
    // One character as of() shows it, added to out.
    static void append(QString &out, char32_t c);
};
