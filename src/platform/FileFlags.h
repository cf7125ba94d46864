#pragma once

#include <QString>

// The marks a file system keeps on files and folders besides their modes (chattr's flags), as far as they decide
// whether a save may be done at all.
class FileFlags
{
public:
    // Why nobody may save to path whatever the modes say, as the user is told it: the file (when it exists) is
    // marked immutable or append-only, or its folder is marked so that the save could not make or replace a file
    // there. Empty when nothing is marked so or the marks cannot be read.
    static QString refusalText(const QString &path, bool exists);
};
