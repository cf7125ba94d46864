/*
 * An HTTP responder on the loopback interface for tests. Each connection's bytes collect in
 * m_pending until a blank line ends a request head. The request is recorded, requestReceived is
 * emitted, and the reply set for its path is looked up. That reply is then sent at once, parked in
 * m_held until release(path), or never sent.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

QByteArray LoopbackHttpServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray LoopbackHttpServer::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port, which port() reads back. A failed listen is not
    // reported here; isListening() shows it.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QString LoopbackHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QList<QByteArray> LoopbackHttpServer::targets() const
{
    QList<QByteArray> out;
    for (const Request &r : m_requests)
        out << r.target;
    return out;
}

void LoopbackHttpServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting sockets, so all of them are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The buffer is dropped here, and QPointer in Held turns held entries for this socket
        // null, so release skips them.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // Requests here are GETs without a body: each ends with an empty line.
    qsizetype end;
    // One read may hold several requests or only part of one; a partial head stays in the buffer
    // for the next readyRead.
    while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        // Only the request line counts: "GET /a?x=1 HTTP/1.1" gives method "GET" and target
        // "/a?x=1"; value() yields empty bytes for missing parts.
        const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
        Request r;
        r.method = parts.value(0);
        r.target = parts.value(1);
        m_requests << r;
        emit requestReceived();
        // Lookup uses the path without query, so "/a?x=1" gets the reply set for "/a"; unset paths
        // get 404.
        const Reply reply = m_replies.value(r.path(), Reply{404, "not found"});
        if (reply.stall)
            continue;
        if (reply.hold) {
            m_held << Held{r.path(), socket};
            continue;
        }
        respond(socket, reply);
    }
}

int LoopbackHttpServer::release(const QByteArray &path)
{
    int sent = 0;
    // The index advances only past entries kept, because takeAt shifts the rest down.
    for (qsizetype i = 0; i < m_held.size();) {
        if (m_held[i].path != path) {
            ++i;
            continue;
        }
        const Held h = m_held.takeAt(i);
        if (h.socket) {
            // The reply is read at release time, so a setReply after the hold changes what is
            // sent.
            Reply reply = m_replies.value(path);
            reply.hold = false;
            respond(h.socket, reply);
            ++sent;
        }
    }
    return sent;
}

void LoopbackHttpServer::respond(QTcpSocket *socket, const Reply &reply)
{
    // The reason phrase is always "Status"; only the number varies.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.location.isEmpty())
        out += "Location: " + reply.location + "\r\n";
    out += "\r\n";
    out += reply.body;
    socket->write(out);
}
