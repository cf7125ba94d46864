/*
 * Static wrappers over StringHistory under two fixed keys that make paths absolute before storing
 * them and build the numbered menu labels.
 */
#include "FileLists.h"

#include <QCoreApplication>
#include <QDir>

#include "MenuText.h"
#include "StringHistory.h"

QStringList FileLists::read(QSettings *store, const QString &key)
{
    return StringHistory::read(store, key);
}

void FileLists::add(QSettings *store, const QString &key, const QString &path)
{
    // A relative path is resolved against the process's current folder at the time of the call.
    StringHistory::add(store, key, QDir(path).absolutePath(), MaxFiles);
}

void FileLists::addRecentFiles(QSettings *store, const QStringList &paths)
{
    QStringList absolute;
    absolute.reserve(paths.size());
    for (const QString &path : paths)
        absolute << QDir(path).absolutePath();
    StringHistory::add(store, recentKey, absolute, MaxFiles);
}

QString FileLists::menuText(int index, const QString &path)
{
    // Index 0 gives '1', 9 gives '0', 10 gives 'A' and 35 gives 'Z', which covers all MaxFiles
    // entries.
    const QChar accelerator = index < 9 ? QChar(u'1' + index) : index == 9 ? QChar(u'0') : QChar(u'A' + index - 10);
    return QCoreApplication::translate("MainWindow", "&%1 %2")
        .arg(accelerator, MenuText::asWritten(QDir::fromNativeSeparators(path)));
}
