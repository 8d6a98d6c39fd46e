// A slow proxy on loopback in front of a real service: every request goes
// on at once, every reply comes back, except the replies to requests whose
// first line holds `heldMark`. Those the relay keeps: the service has done
// the work, the client hears nothing until it gives up. A client that gives
// up closes its side; the relay then closes the service's side too, as
// nginx does.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace tarnpost::testing {

class HoldingRelay {
public:
    bool Listen(quint16 upstreamPort, QByteArray heldMark) {
        upstreamPort_ = upstreamPort;
        heldMark_ = std::move(heldMark);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                Relay(client);
            }
        });
        return server_.listen(QHostAddress::LocalHost);
    }
    [[nodiscard]] quint16 Port() const { return server_.serverPort(); }
    // Replies of the service that the relay kept from the client.
    [[nodiscard]] int HeldReplies() const { return heldReplies_; }

private:
    struct Connection {
        QByteArray firstLine;
        bool held = false;
        bool counted = false;
    };

    void Relay(QTcpSocket* client) {
        auto* upstream = new QTcpSocket(client);
        auto connection = std::make_shared<Connection>();
        QObject::connect(
            client, &QTcpSocket::readyRead, client, [this, client, upstream, connection] {
                const QByteArray bytes = client->readAll();
                if (!connection->firstLine.contains('\n')) {
                    connection->firstLine += bytes;
                    const qsizetype end = connection->firstLine.indexOf('\n');
                    connection->held =
                        end >= 0 && connection->firstLine.left(end).contains(heldMark_);
                }
                upstream->write(bytes); // buffered until connected
            });
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [this, client, upstream, connection] {
                             const QByteArray bytes = upstream->readAll();
                             if (!connection->held) {
                                 client->write(bytes);
                             } else if (!bytes.isEmpty() && !connection->counted) {
                                 connection->counted = true;
                                 ++heldReplies_;
                             }
                         });
        QObject::connect(upstream, &QTcpSocket::disconnected, client, [client, connection] {
            if (!connection->held) {
                client->disconnectFromHost();
            }
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->abort();
            client->deleteLater();
        });
        upstream->connectToHost(QHostAddress::LocalHost, upstreamPort_);
    }

    QTcpServer server_;
    quint16 upstreamPort_ = 0;
    QByteArray heldMark_;
    int heldReplies_ = 0;
};

} // namespace tarnpost::testing
