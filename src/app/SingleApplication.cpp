#include "SingleApplication.h"

#include "LocalUser.h"

#include <QDeadlineTimer>

SingleApplication::SingleApplication(int &argc, char **argv, const QString &serverName)
    : QApplication(argc, argv)
    , m_serverName(serverName)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleApplication::onAccepted);
    // After the event loop nothing reads what comes, and the window may take a while to go: a start meanwhile must
    // find nobody and open its own window, not hand its files to a program that is ending.
    connect(this, &QCoreApplication::aboutToQuit, this, &SingleApplication::stopListening);
}

void SingleApplication::stopListening()
{
    m_listenCheck.stop();
    m_first = false;
    m_server.close();
}

SingleApplication::~SingleApplication()
{
    // The connections go with the server, after this object's slots are gone: they must not call back.
    m_server.disconnect(this);
    for (QLocalSocket *connection : m_received.keys())
        connection->disconnect(this);
    m_received.clear();
    m_server.close();
}

QString SingleApplication::userServerName()
{
    return QStringLiteral("TessolinEditor-") + LocalUser::id();
}

bool SingleApplication::tryListen()
{
    m_socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (m_socket.waitForConnected(200)) {
        if (LocalUser::isPeerSameUser(m_socket.socketDescriptor()))
            return false;
        // Another user's server sits on our name: it gets no file paths, and this start opens its own window.
        m_socket.abort();
    } else {
        // Refused means a socket file is there with nobody listening: left by a crash.
        const bool stale = m_socket.error() == QLocalSocket::ConnectionRefusedError;
        m_socket.abort();
        if (stale)
            QLocalServer::removeServer(m_serverName);
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(MaxWaitingConnections);
    // A failure leaves a working instance that just receives no hand-overs until a later try succeeds.
    m_first = true;
    connect(&m_listenCheck, &QTimer::timeout, this, &SingleApplication::listenAgain, Qt::UniqueConnection);
    if (!m_server.listen(m_serverName))
        m_listenCheck.start(2000);
    return true;
}

void SingleApplication::listenAgain()
{
    // A name taken meanwhile by another instance stays its own: listen fails then, and this one receives nothing.
    // Once listening, nothing is left to try: the check stops, so that it does not wake an idle program.
    if (m_first && !m_server.isListening())
        m_server.listen(m_serverName);
    if (m_server.isListening())
        m_listenCheck.stop();
}

void SingleApplication::sendMessage(const QString &message)
{
    const QDeadlineTimer deadline(1000);
    m_socket.write(message.toUtf8());
    m_socket.flush();
    while (m_socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_socket.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    // The close tells the receiver that the message is complete.
    m_socket.disconnectFromServer();
    if (m_socket.state() != QLocalSocket::UnconnectedState)
        m_socket.waitForDisconnected(int(qMax<qint64>(deadline.remainingTime(), 0)));
}

void SingleApplication::onAccepted()
{
    // The others wait until one of these is done.
    while (m_received.size() < MaxConnections) {
        QLocalSocket *connection = m_server.nextPendingConnection();
        if (!connection)
            break;
        m_received.insert(connection, QByteArray());
        auto *idle = new QTimer(connection);
        idle->setSingleShot(true);
        idle->setObjectName(QStringLiteral("idle"));
        connect(idle, &QTimer::timeout, this, [this, connection] { drop(connection); });
        idle->start(m_idleTimeout);
        connect(connection, &QLocalSocket::readyRead, this, &SingleApplication::onReadyRead);
        connect(connection, &QLocalSocket::disconnected, this, &SingleApplication::onDisconnected);
        // A sender that wrote and closed before we got here has no signal left to come.
        if (connection->state() == QLocalSocket::UnconnectedState)
            finish(connection);
        else if (connection->bytesAvailable() > 0)
            readFrom(connection);
    }
}

void SingleApplication::onReadyRead()
{
    readFrom(qobject_cast<QLocalSocket *>(sender()));
}

void SingleApplication::readFrom(QLocalSocket *connection)
{
    auto it = m_received.find(connection);
    if (it == m_received.end())
        return;
    if (it->size() + connection->bytesAvailable() > MaxMessageBytes) {
        drop(connection);
        return;
    }
    it->append(connection->readAll());
    if (auto *idle = connection->findChild<QTimer *>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly))
        idle->start(m_idleTimeout);
}

void SingleApplication::drop(QLocalSocket *connection)
{
    if (!m_received.remove(connection))
        return;
    connection->disconnect(this);
    connection->abort();
    connection->deleteLater();
    takeWaiting();
}

void SingleApplication::takeWaiting()
{
    if (m_server.hasPendingConnections())
        QMetaObject::invokeMethod(this, &SingleApplication::onAccepted, Qt::QueuedConnection);
}

void SingleApplication::onDisconnected()
{
    finish(qobject_cast<QLocalSocket *>(sender()));
}

void SingleApplication::finish(QLocalSocket *connection)
{
    auto it = m_received.find(connection);
    if (it == m_received.end())
        return;
    if (it->size() + connection->bytesAvailable() > MaxMessageBytes) {
        drop(connection);
        return;
    }
    QByteArray bytes = std::move(*it);
    m_received.erase(it);
    bytes += connection->readAll();
    connection->disconnect(this);
    connection->deleteLater();
    takeWaiting();
    // A start without files that found us connects and sends nothing.
    if (!bytes.isEmpty())
        emit onRecieved(bytes);
}
