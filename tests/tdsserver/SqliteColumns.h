#pragma once

#include "tdsserver/ResultSet.h"
#include "tdsserver/SqlError.h"

#include <QList>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// How SQLite tables look to a client: declared column types become SQL Server
// types, stored values become values of those types. SQLite keeps the values; the
// declared type decides what goes on the wire.
//   INT, INTEGER                 -> INT
//   BIT, TINYINT, SMALLINT, BIGINT -> themselves, from whole numbers (BIT: non-zero or
//                                   'true' is 1), out of range: error 8115
//   FLOAT, REAL, DOUBLE          -> FLOAT (REAL is SQLite's word for a double here)
//   FLOAT(n)                     -> REAL for n up to 24, else FLOAT, as SQL Server
//   NUMERIC(p,s), DECIMAL(p,s)   -> themselves, exact from the stored text
//   MONEY, SMALLMONEY            -> themselves, exact from the stored text
//   DATE, TIME(n), DATETIME, SMALLDATETIME, DATETIME2(n), DATETIMEOFFSET(n)
//                                -> themselves (n is 7 when left out), from ISO 8601 text
//                                   ("2026-11-02 14:05:09.1234567 +01:00"), rounded as a
//                                   conversion on the server rounds; unreadable: 241, out
//                                   of range: 242
//   UNIQUEIDENTIFIER             -> itself, from its text (8169 when unreadable)
//   TEXT, NVARCHAR(n), NCHAR(n)  -> NVARCHAR(n) (4000 without n; TEXT alone is SQLite's
//                                   word for a string), NCHAR(n) (1 without n)
//   NVARCHAR(MAX), VARCHAR(MAX)  -> themselves
//   VARCHAR(n), CHAR(n)          -> themselves (8000 and 1 without n), code page 1252
//   TEXT TEXT, NTEXT             -> text, ntext
//   BINARY(n), VARBINARY(n|MAX)  -> themselves (1 and 8000 without n), from a BLOB or
//                                   from "0x" and hexadecimal digits
//   XML                          -> xml
//   anything else                -> NVARCHAR(4000)
// SQLite reads no MAX in a type: declare a (MAX) type in brackets, [NVARCHAR(MAX)].
// Exact numbers stored as numbers keep 15 significant digits (SQLite's NUMERIC
// affinity): declare TEXT NUMERIC(p,s), TEXT MONEY (TEXT affinity) to keep all, or
// store them as BLOBs. A column declared NOT NULL is sent as not nullable.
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
