#include "allocations/AllocationsWorker.h"

#include "allocations/AllocationsForm.h"
#include "allocations/PostedTransactions.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/Query.h"

#include <atomic>

namespace {

std::atomic<int> workers = 0;

void runLines(Query &q, Cancellation &cancellation, const QStringList &lines, ResultTable *into)
{
    q.clearSql();
    for (const QString &line : lines)
        q.addLine(line);
    q.runEach(cancellation, [into](BatchResult &result) { into->append(result); });
}

} // namespace

AllocationsWorker::AllocationsWorker(QString connectionString, QString key, QString module)
    : m_connectionString(std::move(connectionString))
    , m_key(std::move(key))
    , m_module(std::move(module))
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
    Query q(connection);
    connection.connect();
    return read(q, cancellation, m_key, m_module);
}

AllocationsFound AllocationsWorker::read(Query &q, Cancellation &cancellation,
                                         const QString &key, const QString &module)
{
    AllocationsFound result;
    runLines(q, cancellation, AllocationsForm::lines(key, module), &result.allocations);
    for (const QString &text :
         PostedTransactions::statements(PostedTransactions::keysOf(result.allocations)))
        runLines(q, cancellation, text.split(QStringLiteral("\r\n")), &result.posted);
    return result;
}
