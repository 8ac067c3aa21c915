#pragma once

#include "tdsserver/Answer.h"

#include <QStringList>

struct sqlite3;

namespace tds {

// A plain select over one SQLite table, so every column type can be read:
//   select <column>[, <column>]... | * from [dbo.]<table> [order by <column> [asc|desc]]
// Columns and types follow sqlitecolumns. Column titles are the names as written
// (table names for *). Text orders case-insensitively by UTF-16 code units, NULL
// first, ties in table order. Unknown tables give 208, unknown columns 207,
// anything else 102. The posted transactions statement (PostedRows) is answered
// here too.
class GenericSelect
{
public:
    // tokens as sqltext::tokens() gives them, starting with "select".
    [[nodiscard]] static Answer run(sqlite3 *db, const QStringList &tokens);
};

} // namespace tds
