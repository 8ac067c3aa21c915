/*
 * Builds the token streams that end a login, and the errors for refusing one. A caller passes the
 * chosen errors to refused(), or calls accepted(); both finish with a DONE, so each result is a
 * complete reply.
 */
#include "tdsserver/LoginReply.h"

#include "tdsserver/TdsTokens.h"
#include "tdsserver/TdsWire.h"

namespace tds::loginreply {

using namespace wire;

QByteArray accepted(const QString &database, int packetSize)
{
    QByteArray out;
    // ENVCHANGE type 1 is the database, 2 the language and 4 the packet size, each with its new
    // value before the old one.
    tokens::appendEnvChange(out, 1, database, QStringLiteral("master"));
    tokens::appendInfo(out, 5701, 2,
                       QStringLiteral("Changed database context to '%1'.").arg(database));
    tokens::appendCollationChange(out);
    tokens::appendEnvChange(out, 2, QStringLiteral("us_english"), QString());
    tokens::appendInfo(out, 5703, 1, QStringLiteral("Changed language setting to us_english."));
    tokens::appendLoginAck(out);
    // The size travels as decimal text.
    tokens::appendEnvChange(out, 4, QString::number(packetSize), QStringLiteral("4096"));
    tokens::appendDone(out, tokens::DoneFinal, tokens::NoStatement);
    return out;
}

QByteArray refused(const QList<SqlError> &errors)
{
    QByteArray out;
    // Errors keep the order of the list.
    for (const SqlError &e : errors)
        tokens::appendError(out, e);
    tokens::appendDone(out, tokens::DoneError, tokens::NoStatement);
    return out;
}

SqlError loginFailed(const QString &user)
{
    // Clients recognise the failure by SQL Server's own number, so it matters more than the text.
    return SqlError{18456, 14, QStringLiteral("Login failed for user '%1'.").arg(user)};
}

SqlError cannotOpenDatabase(const QString &database)
{
    return SqlError{4060, 11, QStringLiteral("Cannot open database \"%1\" requested by the "
                                             "login. The login failed.").arg(database)};
}

SqlError untrustedDomain()
{
    return SqlError{18452, 14, QStringLiteral("Login failed. The login is from an untrusted "
                                              "domain and cannot be used with Integrated "
                                              "authentication.")};
}

} // namespace tds::loginreply
