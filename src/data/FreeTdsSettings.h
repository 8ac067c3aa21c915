#pragma once

#include <QLatin1StringView>
#include <QString>

// What FreeTDS reads for a connection that checks the server's certificate: a file
// shipped with the program and only ever read (FREETDSCONF), whose one section says
// which authorities to trust ("ca file = system": the machine's store). Such a
// connection names the section (Servername=), so FreeTDS finds it in this file and
// reads no other: neither ~/.freetds.conf nor /etc/freetds/freetds.conf.
namespace FreeTdsSettings {

// The section's name. A name under ".invalid" never resolves, so a FreeTDS that
// somehow missed the section would dial no machine of that name.
inline constexpr QLatin1StringView section{"allocation-checker.invalid"};

// The file: the one set with setFile(), else "freetds.conf" beside the program, else
// "../share/allocation-checker/freetds.conf" from the program's folder (where the
// Debian package puts it). Throws DatabaseError when there is none.
[[nodiscard]] QString file();

// Another file, for tests whose servers are vouched for by an authority of their own.
void setFile(const QString &path);

// The authorities the file's section names: "system" (the machine's store) or a
// file of PEM certificates. Throws DatabaseError when the file cannot be read, or
// its section or the section's "ca file" is missing.
[[nodiscard]] QString authorities(const QString &file);

} // namespace FreeTdsSettings
