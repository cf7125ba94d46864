#pragma once

#include <QString>

// Menu entries made from text that is not the program's own (a file's path, a theme's or a document's name, a
// short text) show it as it is written.
class MenuText
{
public:
    // "&" stands for itself, not for a mnemonic. A TAB would start the shortcut column and a line break a second
    // line, so they and the other control characters are shown as escapes (\t, \n, \r, \xNN): one line, one column.
    static QString asWritten(const QString &text);
};
