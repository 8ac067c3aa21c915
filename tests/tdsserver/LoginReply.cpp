#include "tdsserver/LoginReply.h"

#include "tdsserver/TdsTokens.h"
#include "tdsserver/TdsWire.h"

namespace tds::loginreply {

using namespace wire;

QByteArray prelogin()
{
    struct Option
    {
        quint8 id;
        QByteArray data;
    };
    const Option options[] = {
        {0x00, QByteArray("\x0F\x00\x07\xD0\x00\x00", 6)},   // VERSION
        {0x01, QByteArray(1, '\x02')},                       // ENCRYPTION: not supported
        {0x02, QByteArray(1, '\x00')},                       // INSTOPT: matches
        {0x03, QByteArray()},                                // THREADID
        {0x04, QByteArray(1, '\x00')},                       // MARS off
    };
    const int count = int(std::size(options));
    quint16 offset = quint16(count * 5 + 1);
    QByteArray out;
    QByteArray data;
    for (const Option &o : options) {
        putU8(out, o.id);
        putU16Be(out, offset);
        putU16Be(out, quint16(o.data.size()));
        offset = quint16(offset + o.data.size());
        data.append(o.data);
    }
    putU8(out, 0xFF);
    return out + data;
}

QByteArray accepted(const QString &database, int packetSize)
{
    QByteArray out;
    tokens::appendEnvChange(out, 1, database, QStringLiteral("master"));
    tokens::appendInfo(out, 5701, 2,
                       QStringLiteral("Changed database context to '%1'.").arg(database));
    tokens::appendCollationChange(out);
    tokens::appendEnvChange(out, 2, QStringLiteral("us_english"), QString());
    tokens::appendInfo(out, 5703, 1, QStringLiteral("Changed language setting to us_english."));
    tokens::appendLoginAck(out);
    tokens::appendEnvChange(out, 4, QString::number(packetSize), QStringLiteral("4096"));
    tokens::appendDone(out, tokens::DoneFinal, tokens::NoStatement);
    return out;
}

QByteArray refused(const QList<SqlError> &errors)
{
    QByteArray out;
    for (const SqlError &e : errors)
        tokens::appendError(out, e);
    tokens::appendDone(out, tokens::DoneError, tokens::NoStatement);
    return out;
}

SqlError loginFailed(const QString &user)
{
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
