#pragma once

#include "data/ColumnValues.h"
#include "data/Query.h"

#include <QList>
#include <QString>

#include "data/OdbcApi.h"

#include <vector>

class Cancellation;

// The rows of a batch's first result that has columns.
struct BatchResult
{
    QList<QueryColumn> columns;
    std::vector<ColumnValues> values;   // one per column
};

namespace Batch {

// Runs sql as one batch (SQLExecDirectW) on a fresh statement of dbc, reads the
// first result with columns completely, runs through every further result and
// frees the statement. The values take their blocks from pool. Throws
// DatabaseError when any part of the batch failed, even after rows arrived; its
// SQLSTATE names a lost link first.
//
// cancellation (may be null) stops the batch from another thread while it runs;
// a stopped batch throws Cancellation::error(). *answered (when given) becomes
// true once executing the batch gave a result: a link found lost before that cost
// no row, and a batch that only reads may be sent again on a new connection.
[[nodiscard]] BatchResult run(SQLHDBC dbc, const QString &sql, BlockPool &pool,
                              Cancellation *cancellation = nullptr, bool *answered = nullptr);

} // namespace Batch
