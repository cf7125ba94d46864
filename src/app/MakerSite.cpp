#include "MakerSite.h"

#include <QSettings>
#include <QUrlQuery>

#include "SettingsStore.h"

QString MakerSite::base(QSettings *store)
{
    QString base;
    SettingsStore::use(store, [&](QSettings &s) { base = s.value(QStringLiteral("makerSite")).toString().trimmed(); });
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QUrl MakerSite::page(QSettings *store, const QString &path, const QString &version)
{
    const QString site = base(store);
    if (site.isEmpty())
        return QUrl();
    QUrl url(site + path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), version);
    url.setQuery(query);
    return url;
}
