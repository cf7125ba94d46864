#pragma once

#include <QString>
#include <QStringView>

#include "TagEntry.h"


// Appends the entries for name (case-sensitive) from a ctags file. Files that say they are sorted are searched
// by halving; others are read whole. False when the file is not a regular file or cannot be opened.
bool readTagsFile(TagEntries &entries, const QString &name, const QString &tagsPath);

// Looks for "tags" from directory up to the root and reads the one nearest the root. False when there is none.
bool findTagsFile(TagEntries &entries, const QString &name, const QString &directory);

// Where a tags address leads: the text a line starts with, or a line counted from 1.
struct TagAddress
{
    enum Kind { None, Pattern, Line };
    Kind kind = None;
    QString pattern;
    int line = 0;
};

// "/^text$/;..." gives the text with ctags' escapes of '/' and '\' undone; "12;\"..." gives line 12; a cut
// pattern or anything else gives None.
TagAddress parseTagAddress(const QString &address);
QString unescapeTagPattern(QStringView pattern);
