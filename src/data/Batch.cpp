#include "data/Batch.h"

#include "data/Cancellation.h"
#include "data/DatabaseError.h"
#include "data/ColumnBuffer.h"
#include "data/OdbcDiagnostics.h"
#include "data/OdbcHandle.h"

#include "data/OdbcApi.h"

#include <algorithm>
#include <optional>

namespace {

// A block fetch fills about this much memory per round trip to the driver.
constexpr SQLLEN blockBytes = 1 << 20;
constexpr SQLLEN maxBlockRows = 1000;

using Errors = QList<DiagnosticRecord>;

// Records a failure of the statement: its diagnostics, or a plain note when the
// driver left none.
void fail(SQLHSTMT stmt, Errors &errors)
{
    const Errors records = OdbcDiagnostics::read(SQL_HANDLE_STMT, stmt);
    errors += records;
    if (records.isEmpty())
        errors.append({{}, 0, QStringLiteral("The statement failed")});
}

// The memory the values read so far take.
qint64 heldBytes(const BatchResult &result)
{
    qint64 bytes = 0;
    for (const ColumnValues &values : result.values)
        bytes += values.bytes();
    return bytes;
}

// Rows whose every column was read (the last column is appended last).
qint64 rowsRead(const BatchResult &result)
{
    return result.values.empty() ? 0 : result.values.back().size();
}

// Each returns 0 when it read the whole result, else the rows read when their
// values passed boundBytes (the last one perhaps in part), where reading stopped.

qint64 fetchBlocks(SQLHSTMT stmt, std::vector<ColumnBuffer> &buffers, BatchResult &result,
                   BlockPool &pool, qint64 boundBytes, Errors &errors)
{
    SQLLEN rowBytes = 0;
    for (const ColumnBuffer &buffer : buffers)
        rowBytes += buffer.rowBytes();
    const SQLULEN rows = SQLULEN(std::clamp<SQLLEN>(blockBytes / rowBytes, 1, maxBlockRows));
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(rows);
    const auto set = [stmt](SQLINTEGER attribute, SQLPOINTER value) {
        return SQL_SUCCEEDED(SQLSetStmtAttr(stmt, attribute, value, 0));
    };
    const bool ready = set(SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN))
                       && set(SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(rows))
                       && set(SQL_ATTR_ROWS_FETCHED_PTR, &fetched)
                       && set(SQL_ATTR_ROW_STATUS_PTR, status.data())
                       && std::all_of(buffers.begin(), buffers.end(), [&](ColumnBuffer &b) {
                              return SQL_SUCCEEDED(b.bind(stmt, rows));
                          });
    if (!ready)
        fail(stmt, errors);
    qint64 passedAt = 0;
    while (errors.isEmpty() && passedAt == 0) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            fail(stmt, errors);
            break;
        }
        const auto statusEnd = status.cbegin() + std::ptrdiff_t(fetched);
        if (std::find(status.cbegin(), statusEnd, SQL_ROW_ERROR) != statusEnd) {
            fail(stmt, errors);
            break;
        }
        // Column by column: each column's values land in its own blocks.
        for (size_t i = 0; i < buffers.size(); ++i)
            buffers[i].appendBound(fetched, result.values[i], pool);
        if (heldBytes(result) > boundBytes)
            passedAt = rowsRead(result);
    }
    // The buffers and counters die with this function: the driver must forget them.
    SQLFreeStmt(stmt, SQL_UNBIND);
    set(SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
    set(SQL_ATTR_ROW_STATUS_PTR, nullptr);
    set(SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(1));
    return passedAt;
}

qint64 fetchRows(SQLHSTMT stmt, const std::vector<ColumnBuffer> &buffers,
                 BatchResult &result, BlockPool &pool, qint64 boundBytes, Errors &errors)
{
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            return 0;
        if (!SQL_SUCCEEDED(rc)) {
            fail(stmt, errors);
            return 0;
        }
        // A long value stops as soon as it alone would pass the bound.
        for (size_t i = 0; i < buffers.size(); ++i) {
            if (!buffers[i].appendData(stmt, result.values[i], pool,
                                       boundBytes - heldBytes(result)))
                return rowsRead(result) + 1;
        }
        if (heldBytes(result) > boundBytes)
            return rowsRead(result);
    }
}

qint64 fetchResult(SQLHSTMT stmt, SQLSMALLINT columnCount, BatchResult &result,
                   BlockPool &pool, qint64 boundBytes, Errors &errors)
{
    std::vector<ColumnBuffer> buffers;
    buffers.reserve(size_t(columnCount));
    for (SQLSMALLINT i = 1; i <= columnCount; ++i) {
        buffers.emplace_back(stmt, SQLUSMALLINT(i));
        result.columns.append(buffers.back().column());
        result.values.emplace_back(buffers.back().column().type, buffers.back().column().scale);
    }
    const bool bindAll = std::none_of(buffers.cbegin(), buffers.cend(),
                                      [](const ColumnBuffer &b) { return b.needsGetData(); });
    if (bindAll)
        return fetchBlocks(stmt, buffers, result, pool, boundBytes, errors);
    return fetchRows(stmt, buffers, result, pool, boundBytes, errors);
}

// Runs sql and hands take the results that have columns, every one or only the
// first, each once it is read whole.
void execute(SQLHDBC dbc, const QString &sql, BlockPool &pool, Cancellation *cancellation,
             bool *answered, bool everyResult, qint64 boundBytes,
             const std::function<void(BatchResult &)> &take)
{
    Errors errors;
    std::optional<DatabaseError> tooLarge;
    if (answered)
        *answered = false;
    {
        const OdbcHandle stmt = OdbcHandle::allocate(SQL_HANDLE_STMT, dbc);
        const Cancellation::Statement cancellable(cancellation, stmt.get());
        bool haveResult = false;
        auto *text = const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(sql.utf16()));
        SQLRETURN rc = SQLExecDirectW(stmt.get(), text, SQLINTEGER(sql.size()));
        if (answered)
            *answered = rc != SQL_ERROR && rc != SQL_INVALID_HANDLE;
        // The first failure ends the batch: freeing the statement discards the rest.
        while (errors.isEmpty() && !tooLarge) {
            if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
                fail(stmt.get(), errors);
                break;
            }
            if (rc != SQL_NO_DATA && (everyResult || !haveResult)) {
                SQLSMALLINT columnCount = 0;
                SQLNumResultCols(stmt.get(), &columnCount);
                if (columnCount > 0) {
                    haveResult = true;
                    BatchResult result;
                    if (const qint64 passedAt = fetchResult(stmt.get(), columnCount, result,
                                                            pool, boundBytes, errors))
                        tooLarge = DatabaseError::resultTooLarge(passedAt, boundBytes);
                    if (tooLarge) {
                        // The server stops sending, and freeing the statement finds the
                        // connection idle. The rows are freed, not kept for the next run.
                        SQLCancel(stmt.get());
                        break;
                    }
                    if (errors.isEmpty())
                        take(result);
                    for (ColumnValues &values : result.values)
                        values.recycle(pool);
                }
            }
            rc = SQLMoreResults(stmt.get());
            if (rc == SQL_NO_DATA)
                break;
        }
    }
    // What the driver says of a cancelled batch varies with the moment it was hit.
    if (cancellation && cancellation->requested())
        throw Cancellation::error();
    if (!errors.isEmpty())
        throw OdbcDiagnostics::toError(errors, {});
    if (tooLarge)
        throw *tooLarge;
}

} // namespace

namespace Batch {

BatchResult run(SQLHDBC dbc, const QString &sql, BlockPool &pool, Cancellation *cancellation,
                bool *answered, qint64 boundBytes)
{
    BatchResult first;
    execute(dbc, sql, pool, cancellation, answered, false, boundBytes,
            [&first](BatchResult &result) { first = std::move(result); });
    return first;
}

void each(SQLHDBC dbc, const QString &sql, BlockPool &pool, Cancellation *cancellation,
          bool *answered, const std::function<void(BatchResult &)> &take, qint64 boundBytes)
{
    execute(dbc, sql, pool, cancellation, answered, true, boundBytes, take);
}

} // namespace Batch
