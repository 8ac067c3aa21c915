#pragma once

#include "data/DatabaseError.h"
#include "data/ServerAddress.h"

#include <QList>
#include <QString>

#include "data/OdbcApi.h"

// One diagnostic record of an ODBC handle, as the driver reported it.
struct DiagnosticRecord
{
    QString sqlState;
    int nativeError = 0;
    QString message;
};

// Turns ODBC diagnostics into the messages a person reads.
namespace OdbcDiagnostics {

[[nodiscard]] QList<DiagnosticRecord> read(SQLSMALLINT handleType, SQLHANDLE handle);

// The records' messages without prefixes and duplicates, the generic "Unable to
// connect to data source" dropped when a specific message exists, the most
// telling record first; its SQLSTATE and native number go with the error.
// fallback is the message when the driver left no record.
[[nodiscard]] DatabaseError toError(const QList<DiagnosticRecord> &records,
                                    const QString &fallback);

// As toError, with the client library's wording of a failed login made readable:
// a login timeout and an unreachable server name the wait and the address
// (the port only when it is given and not empty); with Windows Authentication,
// a handshake that failed before the server heard of the login says what the
// machine lacks and what to do.
[[nodiscard]] DatabaseError toConnectError(const QList<DiagnosticRecord> &records,
                                           const ServerAddress &address,
                                           int loginTimeoutSeconds,
                                           bool windowsAuthentication = false);

// FreeTDS's bare "connection failed" (20002) with nothing from the server: the
// connection ended before the login was answered, and the records do not say why.
[[nodiscard]] bool isUnexplainedConnectFailure(const QList<DiagnosticRecord> &records);

// The message for a server that cannot encrypt, which the program does not log in to.
[[nodiscard]] DatabaseError encryptionNotSupported(const ServerAddress &address);

// The message for a server whose certificate failed the check, with the reasons in
// words; no login was sent to it.
[[nodiscard]] DatabaseError certificateRefused(const ServerAddress &address,
                                               const QStringList &reasons);

// The SQLSTATE says the link to the server is gone (08S01 and friends).
[[nodiscard]] bool isLinkLost(const QString &sqlState);

} // namespace OdbcDiagnostics
