#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The port a default instance of SQL Server listens on.
inline constexpr int defaultSqlServerPort = 1433;

// Where a connection is headed, as a SERVER value names it: "host",
// "host,port", "[host,port]" (the database list's form) or "host\INSTANCE" (a
// named instance, whose port the driver asks the server's browser service for).
struct ServerAddress
{
    QString host;                  // with "\INSTANCE" when one is named
    std::optional<QString> port;   // none without a comma or a Port parameter

    // A SERVER value cut at its first comma, nothing trimmed or checked.
    [[nodiscard]] static ServerAddress split(const QString &server);

    // SERVER and Port of a parameter list as the connection reads them: blanks
    // and one pair of square brackets around SERVER dropped, host and port
    // trimmed, a port after the comma winning over Port.
    [[nodiscard]] static ServerAddress fromParams(const QStringList &params);

    // The host without the instance name.
    [[nodiscard]] QString machine() const;
    [[nodiscard]] bool namesInstance() const;

    // The given port as a number, none when none was given. Throws DatabaseError
    // when it is not a number from 1 to 65535.
    [[nodiscard]] std::optional<int> checkedPort() const;

    // The port the connection dials: the given one, else the default one unless
    // an instance is named (its port is looked up).
    [[nodiscard]] std::optional<QString> dialledPort() const;
};
