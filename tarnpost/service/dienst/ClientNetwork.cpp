/*
 * Maps a client address to the network the limits count: IPv4, including IPv4-mapped IPv6, as
 * itself; IPv6 with its last eight bytes zeroed, plus "/64".
 */
#include "dienst/ClientNetwork.h"

namespace tarnpost::service {

QString ClientNetwork(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4) {
        return QHostAddress(ipv4).toString();
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return address.toString();
    }
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i) {
        bytes[i] = 0;
    }
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

} // namespace tarnpost::service
