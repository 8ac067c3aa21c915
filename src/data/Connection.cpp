#include "data/Connection.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/OdbcDiagnostics.h"
#include "data/OdbcEnvironment.h"
#include "data/OdbcHandle.h"
#include "data/OdbcTranslation.h"

#include <sqlext.h>

#include <limits>

namespace {

// Host and port as the parameter list names them: "host,port", "[host,port]",
// or a separate Port key.
ServerAddress serverAddress(const QStringList &params)
{
    QString server = ConnectionString::paramValue(params, QStringLiteral("SERVER")).trimmed();
    if (server.startsWith(u'[') && server.endsWith(u']'))
        server = server.mid(1, server.size() - 2);
    const qsizetype comma = server.indexOf(u',');
    if (comma >= 0)
        return {server.left(comma).trimmed(), server.mid(comma + 1).trimmed()};
    QString port = ConnectionString::paramValue(params, QStringLiteral("Port")).trimmed();
    // Without a port a default instance is dialled on 1433; a named one is looked up.
    if (port.isEmpty() && !server.contains(u'\\'))
        port = QStringLiteral("1433");
    return {server, port};
}

} // namespace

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
        throw OdbcDiagnostics::toConnectError(OdbcDiagnostics::read(SQL_HANDLE_DBC, dbc.get()),
                                              serverAddress(d->params), d->loginTimeout);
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
