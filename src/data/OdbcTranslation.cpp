#include "data/OdbcTranslation.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/FreeTdsSettings.h"
#include "data/ServerAddress.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace OdbcTranslation {

namespace {

enum class Escaping { Microsoft, Common };

struct Attribute
{
    QString keyword;
    QString value;
    QString what;   // how the error message names the field, e.g. "password"
};

[[noreturn]] void refuse(const QString &message)
{
    throw DatabaseError(message);
}

// unixODBC reads a wide connection string through the low byte of each UTF-16 unit;
// Windows' driver manager and the drivers read the units themselves.
bool readsAs(QChar c, char ascii)
{
    return (c.unicode() & 0xFF) == char16_t(ascii);
}

bool anyReadsAs(const QString &value, char ascii)
{
    return std::any_of(value.cbegin(), value.cend(),
                       [ascii](QChar c) { return readsAs(c, ascii); });
}

// As it is: every reading ends it at the next ";", and none may take it for a braced
// value. Blanks at either end are kept apart too: a driver may trim them.
std::optional<QString> plainForm(const QString &value, Escaping escaping)
{
    if (anyReadsAs(value, ';') || readsAs(value.front(), '{'))
        return std::nullopt;
    if (escaping == Escaping::Microsoft && (value.front().isSpace() || value.back().isSpace()))
        return std::nullopt;
    return value;
}

// In braces: FreeTDS ends the value at the first "}" followed by ";", unixODBC at
// the first "}" not followed by another, so no reading may find a "}" inside.
std::optional<QString> bracedForm(const QString &value)
{
    if (anyReadsAs(value, '}'))
        return std::nullopt;
    return u'{' + value + u'}';
}

// In braces with "}" doubled, as Microsoft's drivers and the driver managers read
// it: only a real "}" may read as one, so that each is doubled in every reading.
std::optional<QString> doubledBracesForm(const QString &value)
{
    const bool foreignBrace = std::any_of(value.cbegin(), value.cend(), [](QChar c) {
        return readsAs(c, '}') && c != u'}';
    });
    if (foreignBrace)
        return std::nullopt;
    QString inner = value;
    inner.replace(u'}', QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

std::optional<QString> safeForm(const QString &value, Escaping escaping)
{
    if (value.isEmpty() || value.contains(QChar(u'\0')))
        return std::nullopt;
    if (escaping == Escaping::Microsoft) {
        if (auto braced = doubledBracesForm(value))
            return braced;
        return plainForm(value, escaping);
    }
    if (auto plain = plainForm(value, escaping))
        return plain;
    return bracedForm(value);
}

QString escaped(const Attribute &attribute, Escaping escaping, const QString &driverName)
{
    const QString &value = attribute.value;
    if (value.contains(QChar(u'\0'))) {
        refuse(QStringLiteral("The %1 contains a NUL character, which cannot be passed "
                              "to the ODBC driver.")
                   .arg(attribute.what));
    }
    if (value.isEmpty())
        return value;
    if (const std::optional<QString> form = safeForm(value, escaping))
        return *form;
    const bool asTyped = value.contains(u'}') && (value.contains(u';') || value.startsWith(u'{'));
    refuse(QStringLiteral("The %1 cannot be passed safely to the ODBC driver \"%2\": %3")
               .arg(attribute.what, driverName,
                    asTyped ? QStringLiteral("a value that holds \"}\" may not also hold "
                                             "\";\" or begin with \"{\".")
                            : QStringLiteral("the driver manager reads some of its letters "
                                             "as \";\", \"{\" or \"}\" (\"л\" as \";\", "
                                             "\"Ž\" as \"}\", for example), and a value may "
                                             "not hold \"}\" that way together with \";\" "
                                             "or a leading \"{\".")));
}

QString assemble(const QList<Attribute> &attributes, Escaping escaping, const QString &driverName)
{
    QString text;
    for (const Attribute &attribute : attributes)
        text += attribute.keyword + u'=' + escaped(attribute, escaping, driverName) + u';';
    return text;
}

bool isYes(const QString &value)
{
    const QString v = value.trimmed();
    return v.compare(u"yes", Qt::CaseInsensitive) == 0
        || v.compare(u"true", Qt::CaseInsensitive) == 0;
}

QString mssqlConnectionString(const QStringList &params, const Driver &driver)
{
    using ConnectionString::paramValue;
    const bool freeTds = driver.kind == DriverKind::FreeTds;
    const bool checked = !trustsServerCertificate(params);
    const ServerAddress address = ServerAddress::fromParams(params);
    const std::optional<int> port = address.checkedPort();

    QList<Attribute> attributes;
    attributes.append({QStringLiteral("DRIVER"), driver.name, QStringLiteral("driver name")});
    if (freeTds) {
        if (address.host.isEmpty())
            refuse(QStringLiteral("No server name is given."));
        if (checked) {
            // The host goes to FreeTDS as TDSHOST; the section names the authorities.
            if (!port && address.namesInstance()) {
                refuse(QStringLiteral("The port of the instance %1 has not been looked up.")
                           .arg(address.host));
            }
            attributes.append({QStringLiteral("Servername"), FreeTdsSettings::section, {}});
            attributes.append({QStringLiteral("Port"),
                               QString::number(port.value_or(defaultSqlServerPort)), {}});
        } else if (!port) {
            attributes.append({QStringLiteral("Server"), address.host,
                               QStringLiteral("server name")});
            if (!address.namesInstance())   // FreeTDS dials no host without a port
                attributes.append({QStringLiteral("Port"),
                                   QString::number(defaultSqlServerPort), {}});
        } else {
            // An explicit port wins over a named instance.
            attributes.append({QStringLiteral("Server"), address.machine(),
                               QStringLiteral("server name")});
            attributes.append({QStringLiteral("Port"), QString::number(*port), {}});
        }
        // Without it FreeTDS may fall back to TDS 5.0, which sends the password in clear.
        attributes.append({QStringLiteral("TDS_Version"), QStringLiteral("7.4"), {}});
        attributes.append({QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"), {}});
        // Long values (text, ntext, the MAX types) whole: FreeTDS then sends the SET
        // TEXTSIZE that Microsoft's drivers send by themselves; without it the server
        // cuts them at 4 KB.
        attributes.append({QStringLiteral("TextSize"), QStringLiteral("2147483647"), {}});
        // Everything encrypted, or no connection: by default only the login is, and a
        // server (or whoever answers in its place) that says it cannot encrypt gets
        // the login in the clear.
        attributes.append({QStringLiteral("Encryption"), QStringLiteral("require"), {}});
    } else {
        const QString server = port ? address.host + u',' + QString::number(*port)
                                    : address.host;
        attributes.append({QStringLiteral("Server"), server, QStringLiteral("server name")});
        attributes.append({QStringLiteral("Encrypt"), QStringLiteral("yes"), {}});
        attributes.append({QStringLiteral("TrustServerCertificate"),
                           checked ? QStringLiteral("no") : QStringLiteral("yes"), {}});
    }

    if (asksWindowsAuthentication(params)) {
        attributes.append({QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"), {}});
    } else {
        const QString user = paramValue(params, ConnectionKeys::userName);
        const QString password = paramValue(params, ConnectionKeys::password);
        // With no user name FreeTDS would silently try Kerberos instead.
        if (freeTds && user.isEmpty())
            refuse(QStringLiteral("SQL Server authentication needs a user name."));
        if (!user.isEmpty())
            attributes.append({QStringLiteral("UID"), user, QStringLiteral("user name")});
        if (!password.isEmpty())
            attributes.append({QStringLiteral("PWD"), password, QStringLiteral("password")});
    }

    const QString application = paramValue(params, ConnectionKeys::applicationName);
    if (!application.isEmpty()) {
        attributes.append({QStringLiteral("APP"), application,
                           QStringLiteral("application name")});
    }
    const QString database = paramValue(params, ConnectionKeys::database);
    if (!database.isEmpty())
        attributes.append({QStringLiteral("Database"), database, QStringLiteral("database name")});
    if (isYes(paramValue(params, ConnectionKeys::mars)))
        attributes.append({QStringLiteral("MARS_Connection"), QStringLiteral("Yes"), {}});

    return assemble(attributes, freeTds ? Escaping::Common : Escaping::Microsoft, driver.name);
}

QString odbcPassThrough(const QStringList &params)
{
    using ConnectionString::paramValue;
    const QString driverName = paramValue(params, QStringLiteral("ODBCDriver"));
    const QString dataSource = paramValue(params, QStringLiteral("DataSource"));
    if (driverName.isEmpty() && dataSource.isEmpty())
        refuse(QStringLiteral("Neither an ODBC driver nor a data source is given."));

    QList<Attribute> attributes;
    if (!driverName.isEmpty())
        attributes.append(
            {QStringLiteral("DRIVER"), driverName, QStringLiteral("ODBC driver name")});
    if (!dataSource.isEmpty())
        attributes.append({QStringLiteral("DSN"), dataSource, QStringLiteral("data source name")});
    const QString user = paramValue(params, ConnectionKeys::userName);
    if (!user.isEmpty())
        attributes.append({QStringLiteral("UID"), user, QStringLiteral("user name")});
    const QString password = paramValue(params, ConnectionKeys::password);
    if (!password.isEmpty())
        attributes.append({QStringLiteral("PWD"), password, QStringLiteral("password")});
    const QString database = paramValue(params, QStringLiteral("Database"));
    if (!database.isEmpty())
        attributes.append({QStringLiteral("DATABASE"), database, QStringLiteral("database name")});

    const QString shownName = driverName.isEmpty() ? dataSource : driverName;
    QString text = assemble(attributes, Escaping::Common, shownName);

    // Extra attributes typed on the "Other" page: passed as written, by intent.
    const QString advanced = paramValue(params, QStringLiteral("ODBCAdvanced")).trimmed();
    if (!advanced.isEmpty()) {
        if (advanced.contains(QChar(u'\0')))
            refuse(QStringLiteral("The extra ODBC attributes contain a NUL character."));
        text += advanced;
        if (!advanced.endsWith(u';'))
            text += u';';
    }
    return text;
}

} // namespace

Driver chooseSqlServerDriver(const QStringList &installedDrivers)
{
    for (const QString &wanted : {QStringLiteral("ODBC Driver 18 for SQL Server"),
                                  QStringLiteral("ODBC Driver 17 for SQL Server")}) {
        for (const QString &name : installedDrivers) {
            if (name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                return {name.trimmed(), DriverKind::Microsoft};
        }
    }
    for (const QString &name : installedDrivers) {
        if (name.trimmed().compare(u"FreeTDS", Qt::CaseInsensitive) == 0)
            return {name.trimmed(), DriverKind::FreeTds};
    }
    for (const QString &name : installedDrivers) {
        if (name.contains(u"FreeTDS", Qt::CaseInsensitive))
            return {name.trimmed(), DriverKind::FreeTds};
    }
    throw DatabaseError(QStringLiteral(
        "No SQL Server ODBC driver is installed: looked for \"ODBC Driver 18 for SQL Server\", "
        "\"ODBC Driver 17 for SQL Server\" and FreeTDS."));
}

QString toOdbcConnectionString(const QStringList &params, const Driver &driver)
{
    const QString driverId = ConnectionString::paramValue(params, ConnectionKeys::driverId);
    if (driverId.trimmed().compare(u"MSSQL", Qt::CaseInsensitive) == 0)
        return mssqlConnectionString(params, driver);
    if (driverId.trimmed().compare(u"ODBC", Qt::CaseInsensitive) == 0)
        return odbcPassThrough(params);
    if (driverId.isEmpty())
        throw DatabaseError(
            QStringLiteral("The connection parameters name no driver (DriverID)."));
    throw DatabaseError(QStringLiteral("The driver \"%1\" is not supported; use MSSQL or ODBC.")
                            .arg(driverId));
}

bool canPass(const QString &value, const Driver &driver)
{
    return safeForm(value, driver.kind == DriverKind::Microsoft ? Escaping::Microsoft
                                                               : Escaping::Common)
        .has_value();
}

bool trustsServerCertificate(const QStringList &params)
{
    return isYes(ConnectionString::paramValue(params, ConnectionKeys::trustServerCertificate));
}

bool checksThroughFreeTdsSettings(const QStringList &params, const Driver &driver)
{
    const QString driverId = ConnectionString::paramValue(params, ConnectionKeys::driverId);
    return driver.kind == DriverKind::FreeTds && !trustsServerCertificate(params)
        && driverId.trimmed().compare(u"MSSQL", Qt::CaseInsensitive) == 0;
}

QString certificateHost(const QStringList &params)
{
    return ServerAddress::fromParams(params).machine();
}

bool asksWindowsAuthentication(const QStringList &params)
{
    return isYes(ConnectionString::paramValue(params, ConnectionKeys::osAuthent));
}

} // namespace OdbcTranslation
