#pragma once

#include <QString>

#include <mutex>

// FreeTDS takes its settings file (FREETDSCONF) and the host to dial (TDSHOST, also
// the name the server's certificate must carry) only from the environment, which the
// whole process shares. So every connect holds one lock, from setting them until
// SQLDriverConnect returns, and TDSHOST is cleared again before the lock is let go,
// so that no other connection (one that leaves the certificate unchecked, or one
// through another driver) dials that host. TDSPORT and TDSVER inherited from
// whoever started the program are cleared at the first connect: a connection string
// says both, and nothing else should.
class FreeTdsEnvironment
{
public:
    // Locks, for any connect. With a host: FREETDSCONF = settingsFile, TDSHOST = host.
    explicit FreeTdsEnvironment(const QString &settingsFile = {}, const QString &host = {});
    ~FreeTdsEnvironment();   // clears TDSHOST, unlocks
    FreeTdsEnvironment(const FreeTdsEnvironment &) = delete;
    FreeTdsEnvironment &operator=(const FreeTdsEnvironment &) = delete;

    // Whether the environment this program sets is the one the driver reads. Not
    // under Wine, where the driver is a Linux library with an environment of its own.
    [[nodiscard]] static bool reachesDriver();

private:
    std::unique_lock<std::mutex> m_lock;
    bool m_hostSet = false;
};
