#pragma once

#include "tdsserver/Answer.h"
#include "tdsserver/TdsServer.h"

#include <QList>
#include <QString>

namespace tds {

struct DatabaseInfo
{
    int id = 0;
    QString name;
    DatabaseState state = DatabaseState::Online;
};

// The catalogue query "select name from master.sys.sysdatabases" / "Where
// DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'" / ["AND dbid > 4"] / "order by name".
class DatabaseList
{
public:
    // Whether a normalised batch is that query; *userOnly tells whether it has "AND dbid > 4".
    [[nodiscard]] static bool matches(const QString &normalisedSql, bool *userOnly);
    // One NVARCHAR(128) column "name": the online databases, case-insensitively by name.
    [[nodiscard]] static Answer run(const QList<DatabaseInfo> &catalogue, bool userOnly);
};

} // namespace tds
