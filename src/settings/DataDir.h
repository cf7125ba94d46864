#pragma once

#include <QByteArray>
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
    // Data files (keyword lists, themes, templates, zen-coding definitions, tips, pictures) are small; a larger
    // one is refused rather than read.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    // The whole of a data file (also one a setting names): a regular file of at most maxBytes, opened without
    // blocking, so that a FIFO or a device named in its place is refused. False with error (when given) otherwise.
    static bool readFile(const QString &path, QByteArray &bytes, QString *error = nullptr,
                         qint64 maxBytes = MaxFileBytes);
    // Tests point this at the source tree's data folder; empty removes it.
    static void setOverrideDir(const QString &dir);
};
