/*
 * Finds and reads the program's data files. searchDirs builds the ordered folder list: the test
 * override, the program's folder and its sibling share folder, then the build-time install folder.
 * find tries relativePath under each folder in turn, and readFile reads the file at a path it is
 * given.
 */
#include "DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "ReadOnlyFile.h"

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

QStringList DataDir::searchDirs()
{
    QStringList dirs;
    if (!overrideDir().isEmpty())
        dirs << overrideDir();
    // applicationDirPath needs an application object, so without one only the override and install
    // folders are searched.
    if (QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        dirs << appDir;
        // A relocated install keeps bin/ and share/ side by side.
        dirs << QDir::cleanPath(appDir + QStringLiteral("/../share/TessolinEditor"));
    }
#ifdef TLN_INSTALL_DATADIR
    const QString installed = QDir::cleanPath(QStringLiteral(TLN_INSTALL_DATADIR));
    // The install folder is skipped when it is already listed, so the same folder is not probed
    // twice.
    if (!dirs.contains(installed))
        dirs << installed;
#endif
    return dirs;
}

QString DataDir::find(const QString &relativePath)
{
    for (const QString &dir : searchDirs()) {
        const QString path = dir + QLatin1Char('/') + relativePath;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

bool DataDir::readFile(const QString &path, QByteArray &bytes, QString *error, qint64 maxBytes)
{
    // An empty path is refused here with bytes cleared, before any file call sees it.
    if (path.isEmpty()) {
        bytes.clear();
        if (error)
            *error = QCoreApplication::translate("DataDir", "no file name");
        return false;
    }
    return ReadOnlyFile::readAll(path, maxBytes, bytes, error);
}

void DataDir::setOverrideDir(const QString &dir)
{
    overrideDir() = dir;
}
