#pragma once

#include <QString>
#include <QUrl>

class QSettings;

// Pages of the maker's web site. Its base address (scheme and host) is the setting "makerSite"; empty, the
// default, means offline: no page is offered and nothing is fetched.
class MakerSite
{
public:
    static QString base(QSettings *store);
    static bool isSet(QSettings *store) { return !base(store).isEmpty(); }
    // The base address followed by path, with the query item "from" set to the program version; empty when no
    // base address is set.
    static QUrl page(QSettings *store, const QString &path, const QString &version);
};
