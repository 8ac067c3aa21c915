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
// Microsoft's "ODBC Driver 18 for SQL Server", then "... 17 ...", when present,
// else FreeTDS ("FreeTDS", or else the first name containing "FreeTDS").
// Throws DatabaseError when none is installed.
[[nodiscard]] Driver chooseSqlServerDriver(const QStringList &installedDrivers);

// The ODBC connection string for a parameter list, ending with ";". Keys are
// read without regard to case; of repeated keys the first counts (as in
// ConnectionString::produce).
//
// DriverID=MSSQL uses the given SQL Server driver:
//   SERVER "srv", "srv,1450", "[srv,1450]", "srv\INST" (a named instance); a
//   port after the comma, else a Port parameter, gives the port (1-65535);
//   User_Name -> UID, Password -> PWD (neither with OSAuthent=Yes, which gives
//   Trusted_Connection=Yes), ApplicationName -> APP, DATABASE -> Database,
//   MARS=yes -> MARS_Connection=Yes. FreeTDS also always gets a Port (1433 unless
//   given, none for a named instance without a port), TDS_Version=7.4,
//   ClientCharset=UTF-8 and Encryption=require; Microsoft's drivers Encrypt=yes and
//   TrustServerCertificate=yes. Every connection is encrypted from the login on; the
//   server's certificate is not checked (FreeTDS checks it only against a CA file).
// DriverID=ODBC passes an ODBC driver through: ODBCDriver -> DRIVER,
//   DataSource -> DSN, User_Name -> UID, Password -> PWD, Database -> DATABASE,
//   and ODBCAdvanced (extra "key=value;..." attributes) appended as written.
//
// No value can add or change an attribute: Microsoft's drivers get every value
// in braces with "}" doubled. FreeTDS (and a driver passed through) gets a
// value as it is when it has no ";" and does not begin with "{", else in braces
// as it is when it has no "}"; any other value is refused, since FreeTDS (a
// braced value ends at the first "};") and the driver manager (unixODBC: "}}"
// stands for "}") would read it differently. Values holding a NUL are refused.
//
// Throws DatabaseError (naming the field, never its value) when a value cannot
// be passed safely, when the server or port is unusable, when FreeTDS is asked
// for SQL Server authentication without a user name, or for another DriverID.
// The login timeout is not part of the string (SQL_ATTR_LOGIN_TIMEOUT).
[[nodiscard]] QString toOdbcConnectionString(const QStringList &params, const Driver &driver);

// The list asks for Windows Authentication (OSAuthent=Yes).
[[nodiscard]] bool asksWindowsAuthentication(const QStringList &params);

} // namespace OdbcTranslation
