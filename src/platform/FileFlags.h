#pragma once

#include <QString>

// The marks a file system keeps on a file besides its mode (chattr's flags), as far as they decide whether a save
// may change it.
class FileFlags
{
public:
    // Why the file at path may be neither rewritten nor replaced whatever its mode says, by anyone (it is marked
    // immutable or append-only), as the user is told it; empty when it is not marked or the marks cannot be read.
    static QString refusalText(const QString &path);
};
