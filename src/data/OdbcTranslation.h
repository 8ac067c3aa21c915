#pragma once

#include <QString>
#include <QStringList>

// Turns our parameter lists into the ODBC connection string of the installed
// SQL Server driver. Only this unit knows the driver's keywords.
namespace OdbcTranslation {

enum class DriverKind { FreeTds, Microsoft };

struct Driver
{
    QString name;   // as the driver manager lists it, e.g. "FreeTDS"
    DriverKind kind = DriverKind::FreeTds;
};

// Picks the SQL Server driver from the names the driver manager reports:
// Microsoft's "ODBC Driver 18/17 for SQL Server" when present, else FreeTDS.
// Throws DatabaseError when none is installed.
[[nodiscard]] Driver chooseSqlServerDriver(const QStringList &installedDrivers);

// The ODBC connection string for a parameter list. DriverID=MSSQL uses the given
// SQL Server driver; DriverID=ODBC passes an ODBC driver / data source through.
// Throws DatabaseError when a value cannot be expressed safely for the driver.
[[nodiscard]] QString toOdbcConnectionString(const QStringList &params, const Driver &driver);

} // namespace OdbcTranslation
