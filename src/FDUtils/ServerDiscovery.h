#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <functional>

// SQL Server discovery over the SQL Server Resolution Protocol (UDP 1434).
namespace ServerDiscovery {

struct Target
{
    QHostAddress address;
    quint16 port = 1434;
    bool broadcast = false;   // asks with 02 (broadcast) instead of 03 (one host)
};

// How long ListSQLServers listens by default. Hosts without a matching instance
// stay silent, so the whole wait is always spent; two seconds leaves a browser
// service on the local network ample time and keeps a double-click bearable.
inline constexpr int defaultWaitMs = 2000;

// The targets the program asks: 127.0.0.1 and every IPv4 broadcast address of
// the machine's interfaces that are up, port 1434.
[[nodiscard]] QList<Target> defaultTargets();

// What the server list says when no server answered within waitMs.
[[nodiscard]] QString nothingAnswered(int waitMs);

// Instance names ("HOST" or "HOST\INSTANCE") in one SSRP reply datagram; a
// malformed, truncated or oversized reply gives an empty list.
[[nodiscard]] QStringList parseReply(const QByteArray &datagram);

} // namespace ServerDiscovery

// Clears names, then adds every instance that answers within waitMs, in the
// order they answer, each once; stops listening early once stopped (when given)
// says so. A socket failure throws std::runtime_error with a message that says
// what failed.
void ListSQLServers(QStringList &names,
                    const QList<ServerDiscovery::Target> &targets
                    = ServerDiscovery::defaultTargets(),
                    int waitMs = ServerDiscovery::defaultWaitMs,
                    const std::function<bool()> &stopped = {});
