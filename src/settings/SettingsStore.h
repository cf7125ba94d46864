#pragma once

#include <QSettings>
#include <QString>

// Where settings live: the application's store, or a store handed in (tests use an INI file in a temporary folder).
class SettingsStore
{
public:
    static QString organizationName() { return QStringLiteral("Holvarin"); }
    static QString applicationName() { return QStringLiteral("TessolinEditor"); }

    // Runs fn on store, or on the application's own store when store is null.
    template <typename Fn>
    static void use(QSettings *store, Fn &&fn)
    {
        if (store) {
            fn(*store);
            return;
        }
        QSettings appStore(organizationName(), applicationName());
        createPrivate(appStore.fileName());
        fn(appStore);
    }

    // The store holds the user's file paths and search history: when its file does not exist yet, the file
    // (mode 0600) and every missing folder above it (0700) are made for the user alone. An existing store and
    // its folders are left as they are.
    static void createPrivate(const QString &fileName);
};
