#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// Tags files are looked up from a folder to the root, and the one nearest the root wins: a test's temporary
// folder is of no use when a folder above it holds one.
inline bool ancestorsHaveTags(const QString &dir)
{
    QDir d(dir);
    while (d.cdUp()) {
        if (QFileInfo::exists(d.filePath(QStringLiteral("tags"))))
            return true;
        if (d.isRoot())
            break;
    }
    return false;
}
