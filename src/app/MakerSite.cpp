/*
 * Turns the makerSite setting into request addresses and makes GET requests to that site. base
 * validates and normalizes the setting, and address and page build on it, returning an invalid URL
 * while base is empty. get wraps every request: redirects are allowed only within the starting
 * origin, and the transfer is aborted once the body passes MaxReplyBytes. send fires a request
 * whose reply deletes itself, while isTooLarge and body read a finished reply within the same cap.
 */
#include "MakerSite.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "GlobalSettings.h"

QString MakerSite::base(const GlobalSettings *settings)
{
    if (!settings)
        return QString();
    QString base = settings->text(GlobalSettings::Text::makerSite).trimmed();
    // Every trailing slash is chopped, so the path given to address supplies the only separator.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return QString();
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A base with a query or fragment is refused, because an appended path and query would then
    // fall inside them.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return QString();
    return base;
}

QByteArray MakerSite::encodeQuery(const QueryItems &items)
{
    QByteArray query;
    for (const auto &item : items) {
        // Items are joined in list order. An empty list gives an empty array, and address then
        // adds no '?'.
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(item.first);
        query += '=';
        query += QUrl::toPercentEncoding(item.second);
    }
    return query;
}

QUrl MakerSite::address(const GlobalSettings *settings, const QString &path, const QueryItems &items)
{
    const QString site = base(settings);
    if (site.isEmpty())
        return QUrl();
    // The query is appended to the already encoded form so that its percent-escapes stay as
    // encodeQuery wrote them. The strict parse yields an invalid URL if the result is malformed.
    QByteArray encoded = QUrl(site + path).toEncoded();
    if (!items.isEmpty())
        encoded += '?' + encodeQuery(items);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl MakerSite::page(const GlobalSettings *settings, const QString &path, const QString &version)
{
    return address(settings, path, {{QStringLiteral("from"), version}});
}

QNetworkAccessManager *MakerSite::newManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setTransferTimeout(TransferTimeoutMs);
    return manager;
}

bool MakerSite::isSameOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port falls back to 443 for https and 80 otherwise, so an explicit :443 on an https
    // URL matches one with no port.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
                  == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QNetworkReply *MakerSite::get(QNetworkAccessManager *manager, const QUrl &url)
{
    QNetworkRequest request(url);
    // With this policy Qt follows a redirect only after redirectAllowed is emitted, which the
    // redirected handler below decides.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(manager->transferTimeout() > 0 ? manager->transferTimeout() : TransferTimeoutMs);
    QNetworkReply *reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, url](const QUrl &to) {
        // The target is resolved against the first URL, so a relative redirect keeps that origin.
        // Each hop is compared with the first URL, not with the previous hop.
        if (isSameOrigin(url, url.resolved(to)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    // A declared length says it at once; without one the count of bytes received does.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        // A missing header converts to 0 and never aborts; the download-progress check then covers
        // it.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxReplyBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MaxReplyBytes)
            reply->abort();
    });
    return reply;
}

void MakerSite::send(QNetworkAccessManager *manager, const QUrl &url)
{
    QNetworkReply *reply = get(manager, url);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

bool MakerSite::isTooLarge(QNetworkReply *reply)
{
    // The last chunk may arrive with the end of the transfer, too late for the abort.
    return reply && reply->bytesAvailable() > MaxReplyBytes;
}

QByteArray MakerSite::body(QNetworkReply *reply)
{
    // Reads at most MaxReplyBytes bytes, and a null reply gives an empty array.
    return reply ? reply->read(MaxReplyBytes) : QByteArray();
}
