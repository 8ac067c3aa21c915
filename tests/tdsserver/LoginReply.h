#pragma once

#include "tdsserver/SqlError.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The server's side of the login handshake.
namespace tds::loginreply {

// Database and language changes, LOGINACK, packet size, DONE.
[[nodiscard]] QByteArray accepted(const QString &database, int packetSize);

// The errors, then DONE with the error bit; the connection is closed after it.
[[nodiscard]] QByteArray refused(const QList<SqlError> &errors);

[[nodiscard]] SqlError loginFailed(const QString &user);
[[nodiscard]] SqlError cannotOpenDatabase(const QString &database);
[[nodiscard]] SqlError untrustedDomain();

} // namespace tds::loginreply
