#pragma once

#include <QString>
#include <QStringList>

// A connection parameter list is an ordered list of "key=value" lines. Its
// one-line form, the connection string, travels between the dialog and the
// main window.
namespace ConnectionString {

// One pair per distinct key (first occurrence), empty values and keys left out,
// values with special characters braced, joined by ";", trimmed.
[[nodiscard]] QString produce(const QStringList &params);

// Cut at ";" outside quotes and (nested) braces, each piece trimmed and split
// at its first "=" (no "=" means the value of Database), one enclosing pair of
// braces or double quotes removed from the value.
[[nodiscard]] QStringList accept(const QString &text);

// The value of the last line whose key equals key (case-insensitive); empty if none.
[[nodiscard]] QString paramValue(const QStringList &params, const QString &key);

} // namespace ConnectionString
