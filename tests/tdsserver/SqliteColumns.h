#pragma once

#include "tdsserver/ResultSet.h"
#include "tdsserver/SqlError.h"

#include <QList>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// How SQLite tables look to a client: declared column types become SQL Server
// types, stored values become values of those types.
//   INT, INTEGER                 -> INT
//   TEXT, NVARCHAR(n), NCHAR(n)  -> NVARCHAR(n), 4000 without n
//   VARCHAR(n), CHAR(n)          -> VARCHAR(n), 8000 without n (code page 1252)
//   NUMERIC(p,s), DECIMAL(p,s)   -> NUMERIC(p,s), exact from the stored text; SQLite
//                                   gives such columns NUMERIC affinity, which keeps 15
//                                   significant digits: declare TEXT NUMERIC(p,s) (TEXT
//                                   affinity) to keep up to 38
//   FLOAT, REAL, DOUBLE          -> FLOAT
//   anything else                -> NVARCHAR(4000)
// A column declared NOT NULL is sent as not nullable.
namespace tds::sqlitecolumns {

[[nodiscard]] Column fromDeclaredType(const QString &name, const QString &declared,
                                      bool notNull);

// The columns of a table, in table order; empty when there is no such table.
[[nodiscard]] std::optional<QList<Column>> ofTable(sqlite3 *db, const QString &table);

// The stored value as text; a BLOB's bytes are read as UTF-8 (some tests store exact
// numbers as blobs so that SQLite leaves them alone).
[[nodiscard]] QString storedText(sqlite3_stmt *stmt, int index);

// Puts column index of the statement's current row into the result set.
// Fails when a stored value does not convert to the column's type.
[[nodiscard]] std::optional<SqlError> putValue(ResultSet &rows, const Column &column,
                                               sqlite3_stmt *stmt, int index);

} // namespace tds::sqlitecolumns
