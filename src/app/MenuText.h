#pragma once

#include <QString>

// Menu entries made from text that is not the program's own (a file's path, a theme's or a document's name, a
// short text) show it as it is written.
class MenuText
{
public:
    // On one line as ShownName shows it (a TAB would start the shortcut column, a line break a second line), and
    // "&" stands for itself, not for a mnemonic.
    static QString asWritten(const QString &text);
};
