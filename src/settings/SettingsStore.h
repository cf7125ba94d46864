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
        fn(appStore);
    }
};
