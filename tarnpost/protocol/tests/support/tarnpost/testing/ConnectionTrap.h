// A listener on loopback that must never be contacted (the plain-HTTP port
// of an "https" service): it counts the connections it gets and closes them
// unread.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace tarnpost::testing {

class ConnectionTrap {
public:
    // Listens on 127.0.0.1 and, where the machine has it, on ::1.
    bool Listen(quint16 port) {
        bool any = false;
        for (const QHostAddress& address :
             {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
            auto server = std::make_unique<QTcpServer>();
            QTcpServer* raw = server.get();
            QObject::connect(raw, &QTcpServer::newConnection, raw, [this, raw] {
                while (QTcpSocket* socket = raw->nextPendingConnection()) {
                    ++connections_;
                    socket->abort();
                    socket->deleteLater();
                }
            });
            if (server->listen(address, port)) {
                any = true;
                servers_.push_back(std::move(server));
            } else if (address == QHostAddress::LocalHost) {
                return false;
            }
        }
        return any;
    }
    [[nodiscard]] int Connections() const { return connections_; }

private:
    std::vector<std::unique_ptr<QTcpServer>> servers_;
    int connections_ = 0;
};

} // namespace tarnpost::testing
