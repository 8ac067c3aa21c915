#include "scan/ScanWorker.h"

#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "scan/BlockPace.h"
#include "scan/ScanRunner.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

std::atomic<int> workers = 0;

} // namespace

ScanWorker::ScanWorker(const QString &connectionString, const QString &module,
                       const QList<Account> &accounts)
    : m_connectionString(connectionString)
    , m_module(module)
    , m_accounts(accounts)
{
    ++workers;
}

// The query goes before the connection it runs on.
ScanWorker::~ScanWorker()
{
    m_query.reset();
    --workers;
}

int ScanWorker::alive()
{
    return workers;
}

ScanWorker::Outcome ScanWorker::run(int first, Cancellation &cancellation,
                                    const std::function<void(const ScanBlock &)> &checked)
{
    if (!m_connection) {
        m_connection = std::make_unique<Connection>();
        m_connection->setConnectionString(m_connectionString);
        m_query = std::make_unique<Query>(*m_connection);
    }
    ScanRunner::Progress progress{first, 0};
    BlockPace pace;
    try {
        // Connecting first keeps the login out of the first block's time.
        if (!m_connection->connected()) {
            QElapsedTimer login;
            login.start();
            m_connection->connect();
            pace.addLogin(login.nsecsElapsed() / 1e6);
        }
        ScanRunner::checkFrom(*m_query, cancellation, m_accounts, m_module, progress, pace,
                              checked);
    } catch (const DatabaseError &error) {
        return {error.cancelled() ? End::Stopped : End::Failed, progress.first, progress.count,
                error.message()};
    }
    return {End::Finished, progress.first, 0, {}};
}
