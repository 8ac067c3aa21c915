#pragma once

#include "data/ColumnValues.h"
#include "data/Connection.h"
#include "data/Query.h"

#include <QList>
#include <QString>

#include "data/OdbcApi.h"

#include <functional>
#include <vector>

class Cancellation;

// The rows of one result of a batch.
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
//
// A result whose values would take more than boundBytes is not read further: the
// statement is cancelled, its rows dropped, and the run throws
// DatabaseError::resultTooLarge(); the connection stays usable.
[[nodiscard]] BatchResult run(SQLHDBC dbc, const QString &sql, BlockPool &pool,
                              Cancellation *cancellation = nullptr, bool *answered = nullptr,
                              qint64 boundBytes = Connection::defaultResultBound);

// As run(), but hands every result that has columns to take, in the order the
// server sent them, each as soon as it is read whole; take may move the result
// away, and what it leaves goes back to pool for the next one. A batch of many
// statements thus costs the memory of its largest result. What take received
// before a failure or a cancellation stays with the caller (the driver may meet
// a statement's failure while it finishes the result before, which is then not
// handed over); take may throw to end the batch. The bound holds for each result.
void each(SQLHDBC dbc, const QString &sql, BlockPool &pool, Cancellation *cancellation,
          bool *answered, const std::function<void(BatchResult &)> &take,
          qint64 boundBytes = Connection::defaultResultBound);

} // namespace Batch
