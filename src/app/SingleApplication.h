#pragma once

#include <QApplication>
#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QTimer>

// The program's application object. It decides whether this start is the first instance of the user's editor or a
// second start that only hands its files over, and in the first instance it receives those hand-overs.
// One message per connection: the sender writes it and closes; the message is whatever arrived until the close.
// Connections are bounded in number, size and idle time, so that clients that never finish cannot use up the
// process's files or memory, and the server goes on listening whatever they do.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(int &argc, char **argv, const QString &serverName);
    ~SingleApplication() override;

    // "TessolinEditor-" and the user's id, so that users sharing a machine never reach each other's editor.
    static QString userServerName();

    // Asks for a running instance of this user. True: this process is the first instance and listens.
    // False: a running instance answered and the socket stays connected for sendMessage.
    bool tryListen();
    // Sends one hand-over message to the running instance and closes the connection (waits at most 1000 ms).
    void sendMessage(const QString &message);
    bool isListening() const { return m_server.isListening(); }
    // Hand-overs are no longer taken; the socket's name is free for the next start.
    void stopListening();

    // Connections read at once; further ones wait, at most MaxWaitingConnections of them in this process and the
    // rest in the system's queue of the socket, which refuses more.
    static constexpr int MaxConnections = 16;
    static constexpr int MaxWaitingConnections = 64;
    // A longer message is dropped unread, with its connection.
    static constexpr qint64 MaxMessageBytes = qint64(1) << 20;
    // A connection that sends nothing for this long is dropped with what it sent; tests shorten it.
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }

signals:
    // The message's bytes as they came: the names in it are checked as bytes (StartArgs::fromMessage).
    void onRecieved(const QByteArray &message);
    // The input method of one of the program's windows was switched on or off. No source on this platform yet.
    void imeOpenStatusChanged();

private slots:
    void onAccepted();
    void onReadyRead();
    void onDisconnected();

private:
    void readFrom(QLocalSocket *connection);

private:
    void finish(QLocalSocket *connection);
    void drop(QLocalSocket *connection);
    void takeWaiting();
    void listenAgain();

    QString m_serverName;
    QLocalSocket m_socket;
    QLocalServer m_server;
    // Bytes received so far on each open connection; a message is complete when its connection closes.
    QHash<QLocalSocket *, QByteArray> m_received;
    int m_idleTimeout = 5000;
    // The toolkit closes the server when it cannot accept (no file descriptors left): it listens again.
    QTimer m_listenCheck;
    bool m_first = false;
};
