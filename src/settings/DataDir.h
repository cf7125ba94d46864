#pragma once

#include <QString>
#include <QStringList>

// Finds the files installed with the program (keywords/, colors/, ...): beside the program first, then in the
// installed share folder.
class DataDir
{
public:
    // The folders searched, in order. An override folder (tests) comes first.
    static QStringList searchDirs();
    // Path of the first existing file or folder named relativePath under a search folder; empty when none.
    static QString find(const QString &relativePath);
    // Tests point this at the source tree's data folder; empty removes it.
    static void setOverrideDir(const QString &dir);
};
