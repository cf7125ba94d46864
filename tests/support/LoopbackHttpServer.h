#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

// A tiny HTTP/1.1 server on 127.0.0.1 with a port of the system's choosing. Every request is recorded as its
// raw target bytes; replies are set per path (the target without its query) and may be held back until released,
// so that tests can order them, or never sent at all.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        Reply(int status = 200, const QByteArray &body = {}, const QByteArray &location = {}, bool hold = false,
              bool stall = false)
            : status(status), body(body), location(location), hold(hold), stall(stall)
        {
        }
        int status;
        QByteArray body;
        QByteArray location; // a Location header, for redirects
        bool hold;           // wait for release(path)
        bool stall;          // never answer
    };
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QByteArray path() const;
        QByteArray query() const;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString base() const;

    void setReply(const QByteArray &path, const Reply &reply) { m_replies.insert(path, reply); }
    // Sends the held replies of path; the number sent.
    int release(const QByteArray &path);
    int heldCount() const { return int(m_held.size()); }

    const QList<Request> &requests() const { return m_requests; }
    QList<QByteArray> targets() const;

signals:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Reply &reply);

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_pending;
    struct Held
    {
        QByteArray path;
        QPointer<QTcpSocket> socket;
    };
    QList<Held> m_held;
    QList<Request> m_requests;
};
