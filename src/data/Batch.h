#pragma once

#include "data/ColumnValues.h"
#include "data/Query.h"

#include <QList>
#include <QString>

#include <sql.h>


// The rows of a batch's first result that has columns.
struct BatchResult
{
    QList<QueryColumn> columns;
    QList<ColumnValues> values;   // one per column
};

namespace Batch {

// Runs sql as one batch (SQLExecDirectW) on a fresh statement of dbc, reads the
// first result with columns completely, runs through every further result and
// frees the statement. Throws DatabaseError when any part of the batch failed,
// even after rows arrived; its SQLSTATE names a lost link first.
[[nodiscard]] BatchResult run(SQLHDBC dbc, const QString &sql);

} // namespace Batch
