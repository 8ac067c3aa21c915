/*
 * Answers one fixed SELECT on PostAR from the SQLite database. The tokens are matched as one
 * string, and the keys are parsed and counted before the database is touched. A query is then
 * built from the table's own columns and copied value by value into a ResultSet. Any other
 * statement gives nothing, while a matching one that cannot be answered gives a SqlError.
 */
#include "tdsserver/PostedRows.h"

#include "tdsserver/SqliteColumns.h"
#include "tdsserver/SqliteStatement.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace tds {

namespace {

constexpr qsizetype maxKeys = 1000;

} // namespace

std::optional<Answer> PostedRows::answer(sqlite3 *db, const QStringList &tokens)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^select pr ?\. ?\* from dbo\.postar pr where pr\.autoidx in \((.*)\))"
                       R"( order by pr\.autoidx ;?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(tokens.join(u' '));
    if (!m.hasMatch())
        return std::nullopt;
    QList<qint64> keys;
    // An empty list splits into one empty part, so IN () ends in the syntax error below and no
    // query is ever built with zero keys.
    for (const QString &part : m.captured(1).split(u',')) {
        bool ok = false;
        const qint64 key = part.trimmed().toLongLong(&ok);
        if (!ok)
            return syntaxError(part.trimmed().isEmpty() ? QStringLiteral(",") : part.trimmed());
        keys.append(key);
    }
    // Keys are counted as written, so duplicates count too.
    if (keys.size() > maxKeys) {
        return SqlError{50000, 16, QStringLiteral("The test server takes at most 1,000 keys"
                                                  " in an IN list.")};
    }
    const auto columns = sqlitecolumns::ofTable(db, QStringLiteral("PostAR"));
    if (!columns)
        return invalidObject(QStringLiteral("dbo.PostAR"));
    QStringList names, written;
    // Naming the columns in the order of the list keeps query column i in step with (*columns)[i]
    // below. Quotes inside a name are doubled, as SQL identifiers need.
    for (const Column &c : *columns)
        names.append(u'"' + QString(c.name).replace(u'"', QStringLiteral("\"\"")) + u'"');
    for (const qint64 key : std::as_const(keys))
        written.append(QString::number(key));
    SqliteStatement query(db, QStringLiteral("SELECT %1 FROM PostAR WHERE AutoIdx IN (%2)"
                                             " ORDER BY AutoIdx")
                                  .arg(names.join(u','), written.join(u',')));
    if (!query.ok())
        return SqlError{207, 16, query.error()};
    ResultSet rows;
    for (const Column &c : *columns)
        rows.addColumn(c);
    while (query.next()) {
        for (int i = 0; i < columns->size(); ++i) {
            if (auto error = sqlitecolumns::putValue(rows, (*columns)[i], query.get(), i))
                return *error;
        }
        rows.endRow();
    }
    return rows;
}

} // namespace tds
