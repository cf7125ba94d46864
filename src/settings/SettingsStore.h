#pragma once

#include <QSettings>
#include <QString>

// Where settings live: the application's store, or a store handed in (tests use an INI file in a temporary folder).
class SettingsStore
{
public:
    static QString organizationName() { return QStringLiteral("Holvarin"); }
    static QString applicationName() { return QStringLiteral("TessolinEditor"); }

    // Runs fn on store, or on the application's own store when store is null, then writes out what fn changed.
    template <typename Fn>
    static void use(QSettings *store, Fn &&fn)
    {
        if (store) {
            fn(*store);
            flush(*store);
            return;
        }
        QSettings appStore(organizationName(), applicationName());
        createPrivate(appStore.fileName());
        fn(appStore);
        flush(appStore);
    }

    // The store holds the user's file paths and search history: when its file does not exist yet, the file
    // (mode 0600) and every missing folder above it (0700) are made for the user alone. An existing store and
    // its folders are left as they are.
    static void createPrivate(const QString &fileName);

    // Writes out store's changes. A store that cannot be written is told to the user once per file and session,
    // naming the file and why; the session goes on with the values it holds in memory.
    static void flush(QSettings &store);

    // Why fileName cannot be written (a read-only file, a folder that cannot take the store's new file, a full
    // device), as the user reads it; empty when nothing of the sort can be seen.
    static QString writeProblem(const QString &fileName);
};
