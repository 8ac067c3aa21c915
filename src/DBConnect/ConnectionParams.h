#pragma once

#include "data/ServerAddress.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the "MSSQL" page of the connection dialog holds.
struct MssqlPageInputs
{
    QString server;
    bool customPort = false;
    QString portText = QString::number(defaultSqlServerPort);   // the port box's text
    bool windowsAuthentication = false;
    QString user;
    QString password;
    QString database;
    bool trustServerCertificate = false;   // "Trust server certificate": not checked

    bool operator==(const MssqlPageInputs &) const = default;
};

// The parameter list "OK" connects with. "Trust server certificate" adds
// "TrustServerCertificate=Yes" as the last line; unticked, the list has no such line.
[[nodiscard]] QStringList BuildConnectionParams(const MssqlPageInputs &inputs,
                                                const QString &applicationName);

// The parameter list the database list connects with: the server square-bracketed
// with a custom port, database always master, the certificate as for "OK".
[[nodiscard]] QStringList BuildListingParams(const MssqlPageInputs &inputs,
                                             const QString &applicationName);

struct ReadBackResult
{
    MssqlPageInputs inputs;
    QString memoText;          // the "Other" page: the list, one parameter per line
    bool databaseFixed = false; // the database box shows the fixed database, disabled
};

// Reads a connection string back into the page.
// connectionParams is the dialog connection's list: when empty it is filled from
// connectionString with ConnectionString::accept (braced and quoted values
// come back exactly). Lines are read in order, a later one overriding an earlier
// one; only the server value loses its braces. current holds the page as it is
// (fields not mentioned keep their values; the port keeps its value when the
// string's port does not convert). "Windows Authentication" always starts clear, and
// "Trust server certificate" stays as it was: the dialog opens with it clear.
[[nodiscard]] ReadBackResult ReadConnectionParams(QStringList &connectionParams,
                                                  const QString &connectionString,
                                                  const QString &fixedDatabase,
                                                  const MssqlPageInputs &current);

// The port conversion of the read-back: leading blanks, an optional sign, a
// decimal number or a hexadecimal one introduced by "$" or "0x", nothing after,
// within the range of a 32-bit integer. Empty when the text does not convert.
[[nodiscard]] std::optional<int> PortFromText(const QString &text);
