/*
 * Takes the pairs in turn and reports what happens through callbacks on the calling thread. For
 * each pair it connects, reads the account list unless given one, and hands the accounts to
 * ScanRunner in blocks. An error either skips the pair, and the loop goes on, or ends the run with
 * the place where it can resume. The connection outlives a run that ended within a pair, and
 * m_database tells whose it is.
 */
#include "scan/ScanWorker.h"

#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "scan/BlockPace.h"
#include "scan/ScanPairs.h"
#include "scan/ScanRunner.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

// Atomic, so that workers on different threads can be counted without a lock.
std::atomic<int> workers = 0;

} // namespace

ScanWorker::ScanWorker(const QString &connectionString)
    : m_connectionString(connectionString)
{
    ++workers;
}

ScanWorker::~ScanWorker()
{
    // The connection is closed before the count falls, so a worker still closing counts as alive.
    disconnect();
    --workers;
}

int ScanWorker::alive()
{
    return workers;
}

// The query goes before the connection it runs on.
void ScanWorker::disconnect()
{
    m_query.reset();
    m_connection.reset();
    // With the name cleared, the next pair cannot mistake a closed connection for one to reuse.
    m_database.clear();
}

ScanWorker::Outcome ScanWorker::run(const QList<ScanPair> &pairs,
                                    const QHash<int, QList<Account>> &known, int pair,
                                    int first, Cancellation &cancellation, const Events &events)
{
    // Only the pair a run begins with starts at the given account: from pair 2 and account 40,
    // pair 3 starts at account 0.
    for (; pair < pairs.size(); ++pair, first = 0) {
        if (cancellation.requested())
            return {End::Stopped, pair, first, 0, {}};
        events.started(pair);
        const auto listed = known.find(pair);
        if (auto end = checkPair(pairs[pair], pair,
                                 listed == known.end() ? std::nullopt
                                                       : std::optional(listed.value()),
                                 first, cancellation, events)) {
            return *end;
        }
    }
    return {End::Finished, int(pairs.size()), 0, 0, {}};
}

std::optional<ScanWorker::Outcome> ScanWorker::checkPair(const ScanPair &pair, int index,
                                                         std::optional<QList<Account>> accounts,
                                                         int first, Cancellation &cancellation,
                                                         const Events &events)
{
    // A cancelled statement arrives as an error too, but counts as a stop; both keep the
    // connection and the place.
    const auto ended = [&](const DatabaseError &error, int at, int count) {
        return Outcome{error.cancelled() ? End::Stopped : End::Failed, index, at, count,
                       error.message()};
    };
    // An empty result tells run to go on with the next pair.
    const auto skip = [&](const QString &reason, const QString &message) {
        disconnect();
        events.skipped(index, reason, message);
        return std::nullopt;
    };
    // A name that still matches means the last run ended within this database, so its connection
    // and query are used again.
    if (m_database != pair.database) {
        disconnect();
        m_connection = std::make_unique<Connection>();
        m_connection->setConnectionString(
            ConnectionString::withDatabase(m_connectionString, pair.database));
        m_query = std::make_unique<Query>(*m_connection);
        m_database = pair.database;
    }
    BlockPace pace;
    // Connecting first keeps the login out of the first block's time; a link lost
    // in an earlier run is made anew.
    if (!m_connection->connected()) {
        try {
            QElapsedTimer login;
            login.start();
            m_connection->connect();
            // Nanoseconds become milliseconds: 25,000,000 is passed on as 25.
            pace.addLogin(login.nsecsElapsed() / 1e6);
        } catch (const DatabaseError &error) {
            // A reason marks an error that concerns only this pair; without one the whole run ends
            // here, with count 0 as no block had begun.
            const QString reason = ScanPairs::skipWhenConnecting(error);
            if (reason.isEmpty())
                return ended(error, first, 0);
            return skip(reason, error.message());
        }
    }
    Query &q = *m_query;
    if (!accounts) {
        try {
            AccountList::load(q, AccountList::moduleIndex(pair.module));
            q.open();
            accounts = AccountList::accounts(q, pair.module);
            q.close();
        } catch (const DatabaseError &error) {
            const QString reason = ScanPairs::skipWhenReading(error);
            if (reason.isEmpty())
                return ended(error, first, 0);
            return skip(reason, error.message());
        }
        // Reported before checking, so the caller can pass the list back as known when it resumes.
        events.listed(index, *accounts);
    }
    const QString unusable = AccountList::unusableKeys(*accounts);
    if (!unusable.isEmpty())
        return skip(QStringLiteral("accounts without a usable key"), unusable);

    // checkFrom moves this along as it works, so after an error it still names the block that was
    // under way.
    ScanRunner::Progress progress{first, 0};
    try {
        // A return without an error is taken as all accounts checked, so a stop has to come as a
        // cancelled error.
        ScanRunner::checkFrom(q, cancellation, *accounts, pair.module, progress, pace,
                              [&](const ScanBlock &block) { events.checked(index, block); });
    } catch (const DatabaseError &error) {
        // A database without the allocation function says so at its first block.
        const QString reason = progress.first == 0 && !error.cancelled()
                                   ? ScanPairs::skipWhenReading(error)
                                   : QString();
        if (reason.isEmpty())
            return ended(error, progress.first, progress.count);
        return skip(reason, error.message());
    }
    // Closed before the pair is reported done; the next pair connects anew even when it is in the
    // same database.
    disconnect();
    events.done(index);
    return std::nullopt;
}
