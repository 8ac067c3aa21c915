/*
 * Writes and recognizes one fixed SQL batch, and computes its answer from an SQLite database
 * instead of running the text. The batch is the head of DiscrepancyOracle's template followed by
 * lines of its own; batch and matches share both parts, so they agree on the text. To answer, run
 * takes the unbalanced keys from DiscrepancyRows and lists the Allocs rows that touch each key.
 */
#include "tdsserver/AllocationsOracle.h"

#include "tdsserver/DiscrepancyOracle.h"
#include "tdsserver/DiscrepancyRows.h"
#include "tdsserver/SqliteColumns.h"
#include "tdsserver/SqliteStatement.h"

#include <sqlite3.h>

namespace tds {

namespace {

constexpr qsizetype sharedLines = 19;

// Compared exactly, tabs and spaces included. Two entries are written as a pair of adjacent
// literals with no comma between them, which join into one line; a comma there would add a line
// and break the match.
const char *const ownText[] = {
    "   , unbalanced",
    "AS (SELECT\t ISNULL(cte_to.iFromRecID, cte_from.iToRecID) AS TransactionID",
    "\tFROM\t cte_to",
    "\tFULL OUTER JOIN cte_from ON cte_to.iFromRecID = cte_from.iToRecID",
    "\tWHERE\t CAST(ISNULL(cte_to.localAllocated, 0) AS NUMERIC(18, 2)) <>"
    " CAST(ISNULL(cte_from.localAllocated, 0) AS NUMERIC(18, 2)))",
    "SELECT\t\t\tunbalanced.TransactionID",
    "\t\t\t  , CTE_allocs.*",
    "FROM\t\t\tunbalanced",
    "INNER JOIN\t\tdbo.PostAR pr ON pr.AutoIdx = unbalanced.TransactionID",
    "INNER JOIN\t\tCTE_allocs ON CTE_allocs.iFromRecID = unbalanced.TransactionID OR"
    " CTE_allocs.iToRecID = unbalanced.TransactionID",
    "ORDER BY\t\tunbalanced.TransactionID, CTE_allocs.iFromRecID, CTE_allocs.iToRecID;",
};

} // namespace

const QStringList &AllocationsOracle::ownLines()
{
    static const QStringList lines = [] {
        QStringList out;
        for (const char *line : ownText)
            out.append(QString::fromLatin1(line));
        return out;
    }();
    return lines;
}

QString AllocationsOracle::batch(const QString &key, const QString &moduleLiteral)
{
    // The first two template lines are replaced by declarations holding the caller's key and
    // module; the other 17 stay as they are.
    QStringList lines = DiscrepancyOracle::templateLines().mid(0, sharedLines);
    lines[0] = QStringLiteral("DECLARE @Dclink INT = ") + key;
    lines[1] = QStringLiteral(", @MODULE CHAR(2) = ") + moduleLiteral;
    return (lines + ownLines()).join(QStringLiteral("\r\n"));
}

bool AllocationsOracle::matches(const QStringList &lines)
{
    return lines.size() == sharedLines + ownLines().size()
           && lines.mid(2, sharedLines - 2)
                  == DiscrepancyOracle::templateLines().mid(2, sharedLines - 2)
           && lines.mid(sharedLines) == ownLines();
}

Answer AllocationsOracle::run(sqlite3 *db, qint64 dclink, const QString &module)
{
    const auto unbalanced = DiscrepancyRows::unbalanced(db, dclink, module);
    if (const auto *error = std::get_if<SqlError>(&unbalanced))
        return *error;
    const auto columns = sqlitecolumns::ofTable(db, QStringLiteral("Allocs"));
    ResultSet rows;
    // The key comes first in the result but is not part of the SQLite query, so query column i
    // lands in result column i + 1.
    rows.addColumn(Column{QStringLiteral("TransactionID"), SqlType::Int, 0, 0, 0, true});
    QStringList names;
    for (const Column &c : *columns) {
        rows.addColumn(c);
        // Quoted as an SQLite identifier with inner quotes doubled, so a name with spaces or
        // quotes still selects its column.
        names.append(u'"' + QString(c.name).replace(u'"', QStringLiteral("\"\"")) + u'"');
    }
    // Run once per key, so an allocation from 5 to 7 appears twice when both are unbalanced, once
    // under each. The rowid settles the order of rows with equal ends; the order of the keys
    // themselves is the one DiscrepancyRows gave.
    SqliteStatement allocs(db, QStringLiteral(
        "SELECT %1 FROM Allocs WHERE dclink = ?1 AND upper(rtrim(module)) = upper(rtrim(?2))"
        " AND (iFromRecID = ?3 OR iToRecID = ?3) ORDER BY iFromRecID, iToRecID, rowid")
                                   .arg(names.join(u',')));
    if (!allocs.ok())
        return SqlError{207, 16, allocs.error()};
    const QByteArray moduleUtf8 = module.toUtf8();
    for (const qint64 key : std::get<QList<qint64>>(unbalanced)) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // has to come before the binds.
        sqlite3_reset(allocs.get());
        sqlite3_bind_int64(allocs.get(), 1, dclink);
        sqlite3_bind_text(allocs.get(), 2, moduleUtf8.constData(), int(moduleUtf8.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(allocs.get(), 3, key);
        while (allocs.next()) {
            rows.putInt(key);
            for (int i = 0; i < columns->size(); ++i) {
                // A value that cannot be converted makes the whole answer an error; rows already
                // gathered are dropped.
                if (auto error = sqlitecolumns::putValue(rows, (*columns)[i], allocs.get(), i))
                    return *error;
            }
            rows.endRow();
        }
    }
    return rows;
}

} // namespace tds
