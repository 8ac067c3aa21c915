#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tds {

class Database;

// "USE name", as a driver sends it to change a connection's database (FreeTDS for
// SQL_ATTR_CURRENT_CATALOG: the name in square brackets, "]]" standing for "]").
namespace usestatement {

// The database the batch names, when the batch is one USE statement: bracketed or
// bare, blanks around it; none otherwise.
[[nodiscard]] std::optional<QString> target(const QString &sql);

// The reply to it: when database is there and online, the database change (ENVCHANGE
// from current, INFO 5701) and DONE; else error 911 (not there) or 942 (not online).
[[nodiscard]] QByteArray reply(const Database *database, const QString &requested,
                               const QString &current);

} // namespace usestatement

} // namespace tds
