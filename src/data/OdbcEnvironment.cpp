/*
 * Creates the shared ODBC environment on the first call of handle() and lists the installed
 * drivers through it. The environment asks for ODBC 3 behaviour before anyone else can see it, and
 * driverNames() holds a lock for its whole run.
 */
#include "data/OdbcEnvironment.h"

#include "data/OdbcDiagnostics.h"
#include "data/OdbcHandle.h"

#include "data/OdbcApi.h"

#include <mutex>

namespace {

OdbcHandle createEnvironment()
{
    OdbcHandle env = OdbcHandle::allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    // Must precede the first connection allocated on this environment, which the driver manager
    // refuses while no version is set. The number itself travels in the pointer argument.
    const SQLRETURN rc = SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION,
                                       reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc)) {
        throw OdbcDiagnostics::toError(OdbcDiagnostics::read(SQL_HANDLE_ENV, env.get()),
                                       QStringLiteral("The driver manager refused ODBC 3"));
    }
    return env;
}

} // namespace

namespace OdbcEnvironment {

SQLHENV handle()
{
    // C++ lets one thread initialise this while others wait. If createEnvironment() throws, the
    // variable stays unset and the next call tries again.
    static const OdbcHandle env = createEnvironment();
    return env.get();
}

QStringList driverNames()
{
    // The driver manager keeps the place of an enumeration in the environment, so
    // two threads listing drivers at once would skip names for each other.
    static std::mutex enumerating;
    const std::lock_guard lock(enumerating);
    QStringList names;
    SQLWCHAR name[256];
    SQLWCHAR attributes[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(handle(), direction, name, SQLSMALLINT(std::size(name)),
                                     &nameLength, attributes,
                                     SQLSMALLINT(std::size(attributes)), &attributesLength))) {
        // A name too long for the buffer is cut but reported at full length, so at most 255 units
        // are used.
        const qsizetype length = std::min<qsizetype>(nameLength, std::size(name) - 1);
        names.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

} // namespace OdbcEnvironment
