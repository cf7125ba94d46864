#pragma once

#include <QString>

#include "FileIdentity.h"

// Names that may be symbolic links, followed by the system as it follows them for any program that opens the name:
// relative link texts are read against the folder the link really is in, and links the system refuses to follow
// (another user's link in a sticky folder that everyone may write to) are refused here too. Never followed by hand.
class SymbolicLink
{
public:
    // The path of the file that path names, every link on the way followed by the system; empty, with error set,
    // when there is none (ENOENT) or it may not be reached.
    static QString resolve(const QString &path, int &error);
    // Whether path is itself a symbolic link (to a file or to none).
    static bool isLink(const QString &path);
    // Makes the file that the link at path leads to and that does not exist yet, by opening path for creation, and
    // gives its path and identity; empty, with error set, when the system refuses.
    static QString makeTarget(const QString &path, FileIdentity &made, int &error);
    // Takes back a file makeTarget made, if it is still that file and still empty.
    static void removeMade(const QString &madePath, const FileIdentity &made);
    // Why the system refused (error) to follow the link at path, as the user is told it.
    static QString refusalText(const QString &path, int error);
};
