#include "FDUtils/DatabaseNames.h"

#include "data/Query.h"

QString GetDatabaseNames(Connection &connection, bool includeSystem)
{
    Query query(connection);
    query.addLine(QStringLiteral("select name from master.sys.sysdatabases"));
    query.addLine(QStringLiteral("Where DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'"));
    if (!includeSystem)
        query.addLine(QStringLiteral("AND dbid > 4"));   // master, tempdb, model, msdb
    query.addLine(QStringLiteral("order by name"));
    query.open();

    // One name a line, each ended by CR LF, as a list of strings renders its text.
    QString names;
    for (int row = 0; row < query.rowCount(); ++row) {
        query.setCurrentRow(row);
        names += query.fieldAsText(QStringLiteral("name")) + QStringLiteral("\r\n");
    }
    return names;
}
