#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// Text histories kept as string lists in the settings store: newest first, no duplicates, at most a limit.
class StringHistory
{
public:
    // list with every entry equal to text removed, text put first, and cut to limit entries.
    static QStringList added(QStringList list, const QString &text, int limit);
    // The list under key of store (null: the application's store).
    static QStringList read(QSettings *store, const QString &key);
    // Adds text to the list under key and writes it back.
    static void add(QSettings *store, const QString &key, const QString &text, int limit);
    // Adds each of texts in order, as add() one after the other would, and writes the list back once.
    static void add(QSettings *store, const QString &key, const QStringList &texts, int limit);
};
