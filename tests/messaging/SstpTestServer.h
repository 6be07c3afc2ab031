#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// An SSTP server on 127.0.0.1 for the tests: it records what each connection sent and, once
// a request is complete (its closing empty line has come), answers with `reply`, then
// closes or keeps the connection open. A null reply never answers. With `pieces`, the
// answer is those, written one by one `pieceIntervalMs` apart, as a Linux SSTP host writes
// its reply.
class SstpTestServer
{
public:
    QByteArray reply = "SSTP/1.4 200 OK\r\n\r\n";
    bool closeAfterReply = true;
    QList<QByteArray> pieces;
    int pieceIntervalMs = 50;
    // Pieces that found their connection already closed by the program.
    int failedWrites = 0;

    SstpTestServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }

    // Bytes received, one entry per connection in the order they came.
    QList<QByteArray> received;
    // Connections that the program closed (or lost) while this server still held them.
    int closedByPeer = 0;
    QList<QPointer<QTcpSocket>> connections;

    QByteArray allReceived() const
    {
        QByteArray all;
        for (const QByteArray &bytes : received)
            all += bytes;
        return all;
    }
    int completeRequests() const { return int(allReceived().count("\r\n\r\n")); }

private:
    void accept(QTcpSocket *socket)
    {
        const qsizetype index = received.size();
        received << QByteArray();
        connections << socket;
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index, answered] {
            received[index] += socket->readAll();
            if (*answered || (reply.isNull() && pieces.isEmpty()) ||
                !received[index].contains("\r\n\r\n"))
                return;
            *answered = true;
            if (!pieces.isEmpty()) {
                writePiece(socket, 0);
                return;
            }
            socket->write(reply);
            if (closeAfterReply)
                socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, answered] {
            if (!(*answered && closeAfterReply))
                ++closedByPeer;
            socket->deleteLater();
        });
    }

    void writePiece(QPointer<QTcpSocket> socket, qsizetype piece)
    {
        if (piece == pieces.size()) {
            if (socket && closeAfterReply)
                socket->disconnectFromHost();
            return;
        }
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            failedWrites += int(pieces.size() - piece);
            return;
        }
        socket->write(pieces.at(piece));
        socket->flush();
        QTimer::singleShot(pieceIntervalMs, &m_server,
                           [this, socket, piece] { writePiece(socket, piece + 1); });
    }

    QTcpServer m_server;
};

// A port on 127.0.0.1 where nothing listens: connections to it are refused.
inline quint16 refusingPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
