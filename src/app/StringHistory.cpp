/*
 * Keeps text histories as string lists in the settings: added() does the list work on a copy,
 * while read() and both add() overloads reach the value under key only inside a SettingsStore::use
 * callback, so each add reads the stored list, changes it and writes it back within one callback.
 */
#include "StringHistory.h"

#include <QSettings>

#include <algorithm>

#include "SettingsStore.h"

QStringList StringHistory::added(QStringList list, const QString &text, int limit)
{
    list.removeAll(text);
    list.prepend(text);
    // For example, list {a, b, c} with text b and limit 2 becomes {b, a, c} and then {b, a}; a
    // limit of 0 leaves the list empty.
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

void StringHistory::add(QSettings *store, const QString &key, const QStringList &texts, int limit)
{
    // Only the last ones can stay: the work does not grow with a list of thousands.
    const QStringList last = texts.mid(std::max<qsizetype>(texts.size() - limit, 0));
    SettingsStore::use(store, [&](QSettings &s) {
        QStringList list = s.value(key).toStringList();
        for (const QString &text : last)
            list = added(std::move(list), text, limit);
        s.setValue(key, list);
    });
}
