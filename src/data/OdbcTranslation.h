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
//   MARS=yes -> MARS_Connection=Yes. Every connection is encrypted from the login on
//   (FreeTDS: Encryption=require, with TDS_Version=7.4 and ClientCharset=UTF-8;
//   Microsoft's drivers: Encrypt=yes), and the server's certificate is checked
//   unless the list has TrustServerCertificate=Yes:
//   - FreeTDS, checked: Servername= the section of the program's settings file
//     (FreeTdsSettings), which names the authorities; Port (1433 unless given). The
//     host goes to FreeTDS apart, as TDSHOST (certificateHost()); a named instance
//     needs its port looked up first (InstancePort), else the list is refused.
//   - FreeTDS, trusted: Server= the host (with the instance, if any), Port (1433
//     unless given, none for a named instance without a port).
//   - Microsoft's drivers: Server= host[,port], TrustServerCertificate=no (yes when
//     trusted).
// DriverID=ODBC passes an ODBC driver through: ODBCDriver -> DRIVER,
//   DataSource -> DSN, User_Name -> UID, Password -> PWD, Database -> DATABASE,
//   and ODBCAdvanced (extra "key=value;..." attributes) appended as written.
//
// No value can add or change an attribute, as any layer reads the string: the
// driver, and the driver manager, which on Linux (unixODBC, also under Wine) looks
// for its own keys in the low byte of each UTF-16 unit, so that "л" (U+043B) reads
// as ";" there and "Ž" (U+017D) as "}". A value is written in a form that every
// reading takes for the one value: Microsoft's drivers get it in braces with "}"
// doubled, or else as it is; FreeTDS (and a driver passed through) as it is, or
// else in braces (a braced value ends at the first "};" for FreeTDS). A value with
// no such form is refused (see canPass()), and so is one holding a NUL.
//
// Throws DatabaseError (naming the field, never its value) when a value cannot
// be passed safely, when the server or port is unusable, when FreeTDS is asked
// for SQL Server authentication without a user name, or for another DriverID.
// The login timeout is not part of the string (SQL_ATTR_LOGIN_TIMEOUT).
[[nodiscard]] QString toOdbcConnectionString(const QStringList &params, const Driver &driver);

// Whether a value (a database name, say) can be written into the driver's connection
// string so that every layer reads it as that one value (see above).
[[nodiscard]] bool canPass(const QString &value, const Driver &driver);

// The list leaves the server's certificate unchecked (TrustServerCertificate=Yes).
[[nodiscard]] bool trustsServerCertificate(const QStringList &params);

// The connection's certificate check rests on FreeTDS reading the program's settings
// file: DriverID=MSSQL, FreeTDS, and not TrustServerCertificate=Yes.
[[nodiscard]] bool checksThroughFreeTdsSettings(const QStringList &params, const Driver &driver);

// With FreeTDS and the certificate checked: the host to dial (TDSHOST), whose name
// the server's certificate must carry: SERVER's host as typed, without an instance.
[[nodiscard]] QString certificateHost(const QStringList &params);

// The list asks for Windows Authentication (OSAuthent=Yes).
[[nodiscard]] bool asksWindowsAuthentication(const QStringList &params);

} // namespace OdbcTranslation
