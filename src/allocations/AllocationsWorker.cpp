/*
 * Reads an account's allocations and then the posted rows they refer to, as one blocking call.
 * run() opens a connection of its own and hands it to read(), which can also work on a connection
 * it is given. The second step depends on the first, since its statements are made from the keys
 * in the allocation rows.
 */
#include "allocations/AllocationsWorker.h"

#include "allocations/AllocationsForm.h"
#include "allocations/PostedTransactions.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"

#include <atomic>

namespace {

// Atomic because workers may be created, destroyed and counted on different threads.
std::atomic<int> workers = 0;

void runLines(Query &q, Cancellation &cancellation, const QStringList &lines, ResultTable *into)
{
    // The query is reused, so the lines of the statement before must go first. Results are
    // appended, which lets several statements fill one table.
    q.clearSql();
    for (const QString &line : lines)
        q.addLine(line);
    q.runEach(cancellation, [into](BatchResult &result) { into->append(result); });
}

} // namespace

AllocationsWorker::AllocationsWorker(QString connectionString, QString key, QString module,
                                     qint64 resultBound)
    : m_connectionString(std::move(connectionString))
    , m_key(std::move(key))
    , m_module(std::move(module))
    , m_resultBound(resultBound)
{
    ++workers;
}

AllocationsWorker::~AllocationsWorker()
{
    --workers;
}

int AllocationsWorker::alive()
{
    return workers;
}

AllocationsFound AllocationsWorker::run(Cancellation &cancellation) const
{
    // The form is built first: a key "GO" refuses sends nothing, not even a login.
    (void)AllocationsForm::lines(m_key, m_module);
    Connection connection;
    connection.setConnectionString(m_connectionString);
    // Declared after the connection, so the query is destroyed before it.
    Query q(connection);
    connection.connect();
    return read(connection, q, cancellation, m_key, m_module, m_resultBound);
}

AllocationsFound AllocationsWorker::read(Connection &connection, Query &q,
                                         Cancellation &cancellation, const QString &key,
                                         const QString &module, qint64 resultBound)
{
    AllocationsFound result;
    const QStringList form = AllocationsForm::lines(key, module);
    // The bound holds for all that is read: each statement may take what is left.
    const auto held = [&result] { return result.allocations.bytes() + result.posted.bytes(); };
    try {
        connection.setResultBound(resultBound);
        runLines(q, cancellation, form, &result.allocations);
        for (const QString &text :
             PostedTransactions::statements(PostedTransactions::keysOf(result.allocations))) {
            // With a bound of 100 bytes and 60 held, the next statement may take 40; if it adds
            // 25, the one after may take 15.
            connection.setResultBound(resultBound - held());
            runLines(q, cancellation, text.split(QStringLiteral("\r\n")), &result.posted);
        }
    } catch (const DatabaseError &error) {
        if (!error.tooLarge())
            throw;
        // The error counts one statement's rows against what was left of the bound, so it is made
        // anew with the rows already held and the whole bound: 500 and 200 held plus 50 read are
        // reported as 750.
        throw DatabaseError::resultTooLarge(result.allocations.rowCount()
                                                + result.posted.rowCount() + error.rowsRead(),
                                            resultBound);
    }
    return result;
}
