#include "data/Connection.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/EncryptionProbe.h"
#include "data/OdbcDiagnostics.h"
#include "data/OdbcEnvironment.h"
#include "data/OdbcHandle.h"
#include "data/OdbcTranslation.h"
#include "data/ServerAddress.h"

#include "data/OdbcApi.h"

#include <limits>

struct Connection::Private
{
    QStringList params;
    int loginTimeout = 15;
    OdbcHandle dbc;   // allocated and connected, or null

    void drop()
    {
        if (!dbc.isNull())
            SQLDisconnect(dbc.get());
        dbc.reset();
    }
};

// FreeTDS, asked for encryption, says only that the connection failed when the server
// cannot encrypt: that server is asked again, in a PRELOGIN without a login.
static bool serverCannotEncrypt(const QString &host, quint16 port, int loginTimeout)
{
    constexpr int longestWaitMs = 5000;
    const int waitMs = loginTimeout > 0 ? qMin(loginTimeout * 1000, longestWaitMs)
                                        : longestWaitMs;
    return port != 0 && EncryptionProbe::serverCannotEncrypt(host, port, waitMs);
}

Connection::Connection()
    : d(std::make_unique<Private>())
{
}

Connection::~Connection()
{
    d->drop();
}

const QStringList &Connection::params() const
{
    return d->params;
}

void Connection::setParams(const QStringList &params)
{
    d->params = params;
}

void Connection::setConnectionString(const QString &text)
{
    d->params = ConnectionString::accept(text);
}

QString Connection::connectionString() const
{
    return ConnectionString::produce(d->params);
}

void Connection::setLoginTimeout(int seconds)
{
    d->loginTimeout = seconds;
}

void Connection::connect()
{
    if (connected())
        return;
    const OdbcTranslation::Driver driver =
        OdbcTranslation::chooseSqlServerDriver(OdbcEnvironment::driverNames());
    const QString text = OdbcTranslation::toOdbcConnectionString(d->params, driver);
    if (text.size() > std::numeric_limits<SQLSMALLINT>::max())
        throw DatabaseError(QStringLiteral("The connection string is too long"));

    OdbcHandle dbc = OdbcHandle::allocate(SQL_HANDLE_DBC, OdbcEnvironment::handle());
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                          reinterpret_cast<SQLPOINTER>(SQLULEN(d->loginTimeout)),
                                          0))) {
        throw OdbcDiagnostics::toError(OdbcDiagnostics::read(SQL_HANDLE_DBC, dbc.get()),
                                       QStringLiteral("The login timeout was refused"));
    }
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(
        dbc.get(), nullptr,
        const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16())),
        SQLSMALLINT(text.size()), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const ServerAddress server = ServerAddress::fromParams(d->params);
        const ServerAddress dialled{server.host, server.dialledPort()};
        const QList<DiagnosticRecord> records = OdbcDiagnostics::read(SQL_HANDLE_DBC, dbc.get());
        if (driver.kind == OdbcTranslation::DriverKind::FreeTds
            && OdbcDiagnostics::isUnexplainedConnectFailure(records) && dialled.port
            && serverCannotEncrypt(server.machine(), dialled.port->toUShort(), d->loginTimeout))
            throw OdbcDiagnostics::encryptionNotSupported(dialled);
        throw OdbcDiagnostics::toConnectError(records, dialled, d->loginTimeout);
    }
    d->dbc = std::move(dbc);
}

void Connection::disconnect()
{
    d->drop();
}

bool Connection::connected() const
{
    return !d->dbc.isNull();
}

void *Connection::odbcHandle()
{
    connect();
    return d->dbc.get();
}

void Connection::markLost()
{
    d->drop();
}
