#include "StringHistory.h"

#include <QSettings>

#include "SettingsStore.h"

QStringList StringHistory::added(QStringList list, const QString &text, int limit)
{
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > limit)
        list.removeLast();
    return list;
}

QStringList StringHistory::read(QSettings *store, const QString &key)
{
    QStringList list;
    SettingsStore::use(store, [&](QSettings &s) { list = s.value(key).toStringList(); });
    return list;
}

void StringHistory::add(QSettings *store, const QString &key, const QString &text, int limit)
{
    SettingsStore::use(store, [&](QSettings &s) { s.setValue(key, added(s.value(key).toStringList(), text, limit)); });
}
