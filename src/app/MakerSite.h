#pragma once

#include <QString>
#include <QUrl>

class QSettings;

// Pages of the maker's web site. Its base address (scheme and host) is the setting "makerSite", so that a
// mirror or a test server can stand in.
class MakerSite
{
public:
    static QString defaultBase() { return QStringLiteral("https://tessolin.example"); }
    // The base address followed by path, with the query item "from" set to the program version.
    static QUrl page(QSettings *store, const QString &path, const QString &version);
};
