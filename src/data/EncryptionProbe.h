#pragma once

#include <QString>

// Asks a SQL Server in a PRELOGIN of its own, without logging in, whether it can
// encrypt. FreeTDS reports a server that cannot (when encryption is required) only as
// a failed connection, and the user is owed the reason. Sends nothing else.
namespace EncryptionProbe {

// True when the server at host:port answers that it does not support encryption;
// false when it offers encryption or gives no clear answer within timeoutMs.
[[nodiscard]] bool serverCannotEncrypt(const QString &host, quint16 port, int timeoutMs);

} // namespace EncryptionProbe
