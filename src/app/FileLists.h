#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The recent-file and favourite-file lists. They live in the settings store only and are written at once on every
// change, so that every window of the program and a crash see the same lists.
class FileLists
{
public:
    static constexpr int MaxFiles = 36;
    static inline const QString recentKey = QStringLiteral("recentFileList");
    static inline const QString favoriteKey = QStringLiteral("favoriteFileList");

    // store: null means the application's store.
    static QStringList read(QSettings *store, const QString &key);
    // Puts the path, made absolute, at the head of the list; newest first, no duplicates, at most MaxFiles.
    static void add(QSettings *store, const QString &key, const QString &path);
    static void addRecentFile(QSettings *store, const QString &path) { add(store, recentKey, path); }
    // Each of paths in order, as addRecentFile one after the other would, with one write of the store.
    static void addRecentFiles(QSettings *store, const QStringList &paths);
    static void addFavoriteFile(QSettings *store, const QString &path) { add(store, favoriteKey, path); }

    // The menu text of entry index: an accelerator 1 to 9, 0, then A to Z, and the path shown as written.
    static QString menuText(int index, const QString &path);
};
