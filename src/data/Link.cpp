#include "data/Link.h"

#include "data/DatabaseError.h"
#include "data/EncryptionProbe.h"
#include "data/OdbcDiagnostics.h"
#include "data/OdbcEnvironment.h"
#include "data/OdbcHandle.h"
#include "data/OdbcTranslation.h"
#include "data/ServerAddress.h"

#include "data/OdbcApi.h"

#include <limits>

// FreeTDS, asked for encryption, says only that the connection failed when the server
// cannot encrypt: that server is asked again, in a PRELOGIN without a login.
static bool serverCannotEncrypt(const QString &host, quint16 port, int loginTimeout)
{
    constexpr int longestWaitMs = 5000;
    const int waitMs = loginTimeout > 0 ? qMin(loginTimeout * 1000, longestWaitMs)
                                        : longestWaitMs;
    return port != 0 && EncryptionProbe::serverCannotEncrypt(host, port, waitMs);
}

std::shared_ptr<Link> Link::open(const QStringList &params, int loginTimeoutSeconds)
{
    const OdbcTranslation::Driver driver =
        OdbcTranslation::chooseSqlServerDriver(OdbcEnvironment::driverNames());
    const QString text = OdbcTranslation::toOdbcConnectionString(params, driver);
    if (text.size() > std::numeric_limits<SQLSMALLINT>::max())
        throw DatabaseError(QStringLiteral("The connection string is too long"));

    OdbcHandle dbc = OdbcHandle::allocate(SQL_HANDLE_DBC, OdbcEnvironment::handle());
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(
            dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds)), 0))) {
        throw OdbcDiagnostics::toError(OdbcDiagnostics::read(SQL_HANDLE_DBC, dbc.get()),
                                       QStringLiteral("The login timeout was refused"));
    }
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(
        dbc.get(), nullptr,
        const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16())),
        SQLSMALLINT(text.size()), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const ServerAddress server = ServerAddress::fromParams(params);
        const ServerAddress dialled{server.host, server.dialledPort()};
        const QList<DiagnosticRecord> records = OdbcDiagnostics::read(SQL_HANDLE_DBC, dbc.get());
        if (driver.kind == OdbcTranslation::DriverKind::FreeTds
            && OdbcDiagnostics::isUnexplainedConnectFailure(records) && dialled.port
            && serverCannotEncrypt(server.machine(), dialled.port->toUShort(),
                                   loginTimeoutSeconds))
            throw OdbcDiagnostics::encryptionNotSupported(dialled);
        throw OdbcDiagnostics::toConnectError(records, dialled, loginTimeoutSeconds,
                                              OdbcTranslation::asksWindowsAuthentication(params));
    }
    return std::make_shared<Link>(std::move(dbc));
}

Link::~Link()
{
    SQLDisconnect(m_dbc.get());
}

bool Link::dead() const
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc =
        SQLGetConnectAttrW(m_dbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}
