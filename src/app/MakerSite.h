#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class GlobalSettings;
class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// The maker's web server. Its base address (scheme and host) is the global setting makerSite; empty, the
// default, means offline: no page is offered and nothing is sent. Every address and request to it is made here,
// so that every request keeps to the same safe form.
class MakerSite
{
public:
    using QueryItems = QList<QPair<QString, QString>>;

    // Replies larger than this are dropped.
    static constexpr qint64 MaxReplyBytes = 1024 * 1024;
    // A transfer that moves no data for this long is given up.
    static constexpr int TransferTimeoutMs = 20000;

    // The base address without a trailing "/"; empty when the setting is empty or is no http or https address
    // with a host.
    static QString base(const GlobalSettings *settings);
    static bool isSet(const GlobalSettings *settings) { return !base(settings).isEmpty(); }
    // The base address, path, and the query items in their order; invalid when no base address is set.
    static QUrl address(const GlobalSettings *settings, const QString &path, const QueryItems &items = {});
    // The base address followed by path with the query item "from" set to the program version.
    static QUrl page(const GlobalSettings *settings, const QString &path, const QString &version);
    // "name=value&..." with every byte outside the unreserved characters percent-encoded: '+' as %2B, '&' as
    // %26, '=' as %3D and other text as UTF-8.
    static QByteArray encodeQuery(const QueryItems &items);

    // A manager for requests to the site, with the transfer timeout set.
    static QNetworkAccessManager *newManager(QObject *parent);
    // A GET through manager that follows redirects only to the same scheme, host and port, and is aborted once
    // its body grows past MaxReplyBytes. The caller deletes the reply when it has finished.
    static QNetworkReply *get(QNetworkAccessManager *manager, const QUrl &url);
    // A GET whose reply nobody reads: it deletes itself when it has finished.
    static void send(QNetworkAccessManager *manager, const QUrl &url);
    // A finished reply that holds more than MaxReplyBytes; its body is dropped.
    static bool isTooLarge(QNetworkReply *reply);
    // The body of a finished reply, at most MaxReplyBytes of it.
    static QByteArray body(QNetworkReply *reply);
    static bool isSameOrigin(const QUrl &a, const QUrl &b);
};
