// The network a client belongs to, as the limits count it: an IPv4 address
// by itself, an IPv6 address by its /64 (one subscriber gets a whole /64
// and can pick any address in it). An IPv4 address in IPv6 form
// (::ffff:a.b.c.d) counts as IPv4.
#pragma once

#include <QHostAddress>
#include <QString>

namespace tarnpost::service {

// "192.0.2.7" or "2001:db8:1:2::/64".
[[nodiscard]] QString ClientNetwork(const QHostAddress& address);

} // namespace tarnpost::service
