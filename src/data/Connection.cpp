/*
 * Holds the settings of a connection apart from its open link. Parameters, login timeout and
 * result bound are plain values; the link stays null until connect() opens one from the first two,
 * so a later change leaves an open link as it is. link() and adopt() pass the link on as a shared
 * pointer.
 */
#include "data/Connection.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/Link.h"
#include "data/OdbcEnvironment.h"
#include "data/OdbcTranslation.h"

struct Connection::Private
{
    QStringList params;
    int loginTimeout = 15;
    qint64 resultBound = defaultResultBound;
    std::shared_ptr<Link> link;   // null when not connected
};

Connection::Connection()
    : d(std::make_unique<Private>())
{
}

// Defined here because unique_ptr needs the complete Private to delete it.
Connection::~Connection() = default;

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

bool Connection::canPassInConnectionString(const QString &value)
{
    return OdbcTranslation::canPass(
        value, OdbcTranslation::chooseSqlServerDriver(OdbcEnvironment::driverNames()));
}

QString Connection::withDatabase(const QString &connectionString, const QString &database)
{
    // Stays false when the driver lookup throws, so the name then goes into the CurrentCatalog
    // line and no error leaves this function.
    bool passes = false;
    try {
        passes = canPassInConnectionString(database);
    } catch (const DatabaseError &) {
    }
    return passes ? ConnectionString::withDatabase(connectionString, database)
                  : ConnectionString::withCurrentCatalog(connectionString, database);
}

void Connection::setLoginTimeout(int seconds)
{
    d->loginTimeout = seconds;
}

int Connection::loginTimeout() const
{
    return d->loginTimeout;
}

void Connection::setResultBound(qint64 bytes)
{
    d->resultBound = bytes;
}

qint64 Connection::resultBound() const
{
    return d->resultBound;
}

void Connection::connect()
{
    if (!connected())
        d->link = Link::open(d->params, d->loginTimeout);
}

void Connection::disconnect()
{
    // Gives up this object's share only; a holder of a pointer from link() keeps the link alive.
    d->link.reset();
}

bool Connection::connected() const
{
    return d->link != nullptr;
}

void *Connection::odbcHandle()
{
    // A failed connect() throws, so the link is not null on the next line.
    connect();
    return d->link->handle();
}

std::shared_ptr<Link> Connection::link() const
{
    return d->link;
}

void Connection::adopt(std::shared_ptr<Link> link)
{
    d->link = std::move(link);
}
