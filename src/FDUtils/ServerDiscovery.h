#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

// SQL Server discovery over the SQL Server Resolution Protocol (UDP 1434).
namespace ServerDiscovery {

struct Target
{
    QHostAddress address;
    quint16 port = 1434;
};

// The targets the program asks: 127.0.0.1 and every IPv4 broadcast address of
// the machine's interfaces, port 1434.
[[nodiscard]] QList<Target> defaultTargets();

// Instance names ("HOST" or "HOST\INSTANCE") in one SSRP reply datagram; a
// malformed, truncated or oversized reply gives an empty list.
[[nodiscard]] QStringList parseReply(const QByteArray &datagram);

} // namespace ServerDiscovery

// Clears names, then adds every instance that answers within waitMs, in the
// order they answer, each once. A socket failure throws std::runtime_error with
// a message that says what failed.
void ListSQLServers(QStringList &names,
                    const QList<ServerDiscovery::Target> &targets
                    = ServerDiscovery::defaultTargets(),
                    int waitMs = 2000);
