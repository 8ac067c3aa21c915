#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

// The keys of a connection parameter list that the program writes and reads.
namespace ConnectionKeys {

inline constexpr QLatin1String driverId{"DriverID"};
inline constexpr QLatin1String server{"SERVER"};
inline constexpr QLatin1String applicationName{"ApplicationName"};
inline constexpr QLatin1String osAuthent{"OSAuthent"};
inline constexpr QLatin1String userName{"User_Name"};
inline constexpr QLatin1String password{"Password"};
inline constexpr QLatin1String mars{"MARS"};
inline constexpr QLatin1String database{"DATABASE"};
// "Yes": the server's certificate is not checked (the connection stays encrypted).
inline constexpr QLatin1String trustServerCertificate{"TrustServerCertificate"};
// A database to make current after the login (the driver quotes its name in a USE),
// for a name that cannot travel in a connection string; not part of the driver's
// string. Every connect of the list, reconnects included, ends in that database.
inline constexpr QLatin1String currentCatalog{"CurrentCatalog"};

} // namespace ConnectionKeys

// A connection parameter list is an ordered list of "key=value" lines. Its
// one-line form, the connection string, travels between the dialog and the
// main window. Keys compare without regard to case.
namespace ConnectionString {

// One pair per distinct key (its first occurrence), pairs whose value or key is
// empty left out, joined by ";", trimmed. A value that contains one of
// ! ( ) * , ; = ? @ [ ] { } is enclosed in braces.
// Refined so that accept() gives back every value exactly:
// - a value with a double quote or with blanks at either end is braced too;
// - a value that already begins with "{" and ends with "}" (or is in double
//   quotes) is braced again rather than left as it is;
// - a value whose braces do not pair up is written in double quotes, each
//   double quote doubled, since in braces its "}" would end the value early;
// - a line whose key could not be read back as written (a key holding ";", "{"
//   or a double quote, or blanks at either end) is left out.
[[nodiscard]] QString produce(const QStringList &params);

// Cut at ";" outside double quotes and (nested) braces, empty pieces skipped,
// each piece trimmed and split at its first "=" (no "=" means the value of
// Database), one enclosing pair of braces or double quotes removed from the
// value (inside double quotes a doubled double quote stands for one).
[[nodiscard]] QStringList accept(const QString &text);

// The value of the first line whose key equals key (case-insensitive); empty if
// none. The first line is the one produce() keeps.
[[nodiscard]] QString paramValue(const QStringList &params, const QString &key);

// The connection string with only its database changed: every DATABASE and
// CurrentCatalog line left out and one for database added at the end.
[[nodiscard]] QString withDatabase(const QString &connectionString, const QString &database);
// The same with the database made current after the login instead (a CurrentCatalog
// line), so that the login goes to the login's own default database.
[[nodiscard]] QString withCurrentCatalog(const QString &connectionString,
                                         const QString &database);

// The key of a line: the text before its first "="; empty when it has none
// (such a line counts for nothing).
[[nodiscard]] QString lineKey(const QString &line);

// The value of a line: the text after its first "=" (empty if none).
[[nodiscard]] QString lineValue(const QString &line);

} // namespace ConnectionString
