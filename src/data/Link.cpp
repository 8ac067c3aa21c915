/*
 * Opens ODBC connections to the server and turns a failed connect into an error a person can act
 * on. When the certificate is to be checked through the FreeTDS settings, the settings are read
 * and a named instance is resolved to a port before the driver is called. The environment is held
 * only for the connect call itself. After a failure the driver's records are read first, and the
 * server may then be probed for the real cause.
 */
#include "data/Link.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/EncryptionProbe.h"
#include "data/FreeTdsEnvironment.h"
#include "data/FreeTdsSettings.h"
#include "data/OdbcDiagnostics.h"
#include "data/OdbcEnvironment.h"
#include "data/OdbcHandle.h"
#include "data/OdbcTranslation.h"
#include "data/ServerAddress.h"
#include "FDUtils/ServerDiscovery.h"

#include "data/OdbcApi.h"

#include <limits>

namespace {

// The longest a question to the server in place of the driver may take.
int probeWaitMs(int loginTimeoutSeconds)
{
    constexpr int longestWaitMs = 5000;
    // 3 seconds give 3000 ms, 30 are cut to 5000, and 0, which sets no limit of its own, also
    // gives 5000.
    return loginTimeoutSeconds > 0 ? qMin(loginTimeoutSeconds * 1000, longestWaitMs)
                                   : longestWaitMs;
}

// A named instance without a port, looked up by our own request to the server's
// browser, so that the connection names the port and FreeTDS the settings section.
QStringList withInstancePort(const QStringList &params, int loginTimeoutSeconds)
{
    const ServerAddress address = ServerAddress::fromParams(params);
    // Nothing to look up when the port is known already or no instance is named.
    if (address.port || !address.namesInstance())
        return params;
    // Takes the host as machine, one separator and instance: for SRV\DEV, with SRV as the machine,
    // mid(4) leaves DEV.
    const QString instance = address.host.mid(address.machine().size() + 1);
    const std::optional<quint16> port = ServerDiscovery::instancePort(
        address.machine(), instance, probeWaitMs(loginTimeoutSeconds));
    if (!port) {
        throw DatabaseError(QStringLiteral("Unable to connect: the server is unavailable or "
                                           "does not exist (%1)")
                                .arg(address.host),
                            QStringLiteral("08001"));
    }
    QStringList resolved = params;
    for (QString &line : resolved) {
        // Only the first server line is rewritten, to machine and port; the instance name is
        // dropped because the port now stands for it.
        if (ConnectionString::lineKey(line).compare(ConnectionKeys::server,
                                                    Qt::CaseInsensitive) == 0) {
            line = QString(ConnectionKeys::server) + u'=' + address.machine() + u','
                   + QString::number(*port);
            break;
        }
    }
    return resolved;
}

// FreeTDS, asked for encryption, says only that the connection failed when the server
// cannot encrypt and when its certificate fails the check: the server is asked again,
// without a login, and the person told which.
DatabaseError connectError(const QList<DiagnosticRecord> &records, const QStringList &params,
                           const OdbcTranslation::Driver &driver, const QString &authorities,
                           int loginTimeoutSeconds)
{
    const ServerAddress server = ServerAddress::fromParams(params);
    const ServerAddress dialled{server.host, server.dialledPort()};
    // The probe costs another connection and up to five seconds, so it runs only for FreeTDS, for
    // a failure the records don't explain, and with a known port. With empty authorities it can
    // find only that the server does not encrypt.
    if (driver.kind == OdbcTranslation::DriverKind::FreeTds
        && OdbcDiagnostics::isUnexplainedConnectFailure(records) && dialled.port) {
        const EncryptionProbe::Finding finding =
            EncryptionProbe::probe(server.machine(), dialled.port->toUShort(),
                                   probeWaitMs(loginTimeoutSeconds), authorities);
        if (finding.kind == EncryptionProbe::Finding::Kind::CannotEncrypt)
            return OdbcDiagnostics::encryptionNotSupported(dialled);
        if (finding.kind == EncryptionProbe::Finding::Kind::CertificateRefused)
            return OdbcDiagnostics::certificateRefused(dialled, finding.reasons);
    }
    // Also reached when the probe found nothing, so the driver's own records are then what the
    // person sees.
    return OdbcDiagnostics::toConnectError(records, dialled, loginTimeoutSeconds,
                                           OdbcTranslation::asksWindowsAuthentication(params));
}

} // namespace

std::shared_ptr<Link> Link::open(const QStringList &requested, int loginTimeoutSeconds)
{
    const OdbcTranslation::Driver driver =
        OdbcTranslation::chooseSqlServerDriver(OdbcEnvironment::driverNames());
    const bool viaSettings = OdbcTranslation::checksThroughFreeTdsSettings(requested, driver);
    QStringList params = requested;
    QString settings;
    QString authorities;
    if (viaSettings) {
        if (!FreeTdsEnvironment::reachesDriver()) {
            throw DatabaseError(QStringLiteral(
                "The server's certificate cannot be checked here: under Wine the FreeTDS "
                "driver is a Linux library, which the program's settings for it do not "
                "reach. Tick \"Trust server certificate\" if you know the server."));
        }
        // Settings that are missing or unusable throw here, before the driver is asked to connect.
        settings = FreeTdsSettings::file();
        authorities = FreeTdsSettings::authorities(settings);
        params = withInstancePort(requested, loginTimeoutSeconds);
    }
    const QString text = OdbcTranslation::toOdbcConnectionString(params, driver);
    // The driver takes the length as an SQLSMALLINT, so more than 32767 UTF-16 units would not
    // survive the cast below.
    if (text.size() > std::numeric_limits<SQLSMALLINT>::max())
        throw DatabaseError(QStringLiteral("The connection string is too long"));

    OdbcHandle dbc = OdbcHandle::allocate(SQL_HANDLE_DBC, OdbcEnvironment::handle());
    // Has to come before the connect, which is what the timeout governs. ODBC takes the number
    // itself in place of a pointer.
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(
            dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds)), 0))) {
        throw OdbcDiagnostics::toError(OdbcDiagnostics::read(SQL_HANDLE_DBC, dbc.get()),
                                       QStringLiteral("The login timeout was refused"));
    }
    // Declared outside the block so that the result outlives the environment. The lock is let go
    // right after the connect, and reading the records and probing do not hold up other connects.
    SQLRETURN rc = SQL_ERROR;
    {
        // Made for every connect, even with an empty host: that sets no variables but still waits
        // for the lock, so this connect can't pick up another one's TDSHOST.
        const FreeTdsEnvironment environment(
            settings, viaSettings ? OdbcTranslation::certificateHost(params) : QString());
        SQLSMALLINT outLength = 0;
        rc = SQLDriverConnectW(
            dbc.get(), nullptr,
            const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16())),
            SQLSMALLINT(text.size()), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    }
    if (!SQL_SUCCEEDED(rc)) {
        throw connectError(OdbcDiagnostics::read(SQL_HANDLE_DBC, dbc.get()), params, driver,
                           authorities, loginTimeoutSeconds);
    }
    // From here on the Link disconnects. If setting the catalog throws, the shared pointer goes
    // and the connection is closed with it.
    auto link = std::make_shared<Link>(std::move(dbc));
    const QString catalog = ConnectionString::paramValue(params, ConnectionKeys::currentCatalog);
    if (!catalog.isEmpty())
        link->setCurrentCatalog(catalog);
    return link;
}

// The length passed is in bytes, not characters: "master" has 6 units and is passed as 12.
void Link::setCurrentCatalog(const QString &database)
{
    // After the connect only: unixODBC hands an attribute set before it to the driver
    // through the narrow call, which would not take every name.
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(
            m_dbc.get(), SQL_ATTR_CURRENT_CATALOG,
            const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(database.utf16())),
            SQLINTEGER(database.size() * sizeof(SQLWCHAR))))) {
        throw OdbcDiagnostics::toError(
            OdbcDiagnostics::read(SQL_HANDLE_DBC, m_dbc.get()),
            QStringLiteral("The database could not be made the connection's current one"));
    }
}

Link::~Link()
{
    // Runs before the member handle is destroyed, as ODBC does not allow a connected handle to be
    // freed.
    SQLDisconnect(m_dbc.get());
}

bool Link::dead() const
{
    // A driver that can't answer the question leaves the link counted as alive.
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc =
        SQLGetConnectAttrW(m_dbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}
