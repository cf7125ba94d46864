#include "MakerSite.h"

#include <QSettings>
#include <QUrlQuery>

#include "SettingsStore.h"

QUrl MakerSite::page(QSettings *store, const QString &path, const QString &version)
{
    QString base = defaultBase();
    SettingsStore::use(store, [&](QSettings &s) { base = s.value(QStringLiteral("makerSite"), base).toString(); });
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), version);
    url.setQuery(query);
    return url;
}
