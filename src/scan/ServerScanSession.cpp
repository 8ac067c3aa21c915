/*
 * Drives one background check over a list of pairs and keeps a model and progress for each pair
 * under the same index. begin() hands PairWorker the account lists already known and the point to
 * start from. The worker's events are posted back as pairStarted(), listed(), takeBlock() and
 * pairEnded(), so progress changes on the session's thread. m_pair is the resume point, moving on
 * as pairs are done or skipped. A run closes in runEnded(), reached either from the work's end or
 * from giveUp().
 */
#include "scan/ServerScanSession.h"

#include "data/Cancellation.h"
#include "scan/ScanModel.h"
#include "sessions/BackgroundTask.h"

using PairState = PairSummary::State;

ServerScanSession::ServerScanSession(const QString &connectionString,
                                     const QList<ScanPair> &pairs, QObject *parent)
    : QObject(parent)
    , m_connectionString(connectionString)
    , m_pairs(pairs)
    , m_run([this] { giveUp(); })
{
    for (qsizetype i = 0; i < pairs.size(); ++i)
        m_progress.emplaceBack().model = new ScanModel(this);
}

void ServerScanSession::setAccounts(int pair, const QList<Account> &accounts)
{
    m_progress[pair].model->setAccounts(accounts);
    m_progress[pair].listed = true;
}

bool ServerScanSession::running() const
{
    // Stopping counts as running because the worker has not ended yet: start() and resume() must
    // not put a second one beside it.
    return m_state == State::Running || m_state == State::Stopping;
}

void ServerScanSession::start()
{
    if (running() || m_pairs.isEmpty())
        return;
    // listed is left as it is, so begin() passes on the account lists the models hold.
    for (Progress &progress : m_progress) {
        progress.model->clear();
        progress.state = PairState::Waiting;
        progress.reason.clear();
        progress.message.clear();
        progress.elapsedMs = 0;
    }
    m_pair = 0;
    begin();
    // Told after begin(), so a listener that asks for state() finds the new run already Running.
    for (int pair = 0; pair < m_pairs.size(); ++pair)
        emit pairChanged(pair);
}

void ServerScanSession::resume()
{
    // With five pairs and a stop in the third after 40 accounts, m_pair is 2 and begin() passes 40
    // as the first account. Once m_pair equals the number of pairs there is nothing left to
    // resume.
    if (!running() && !finished())
        begin();
}

void ServerScanSession::stop()
{
    // A second stop while Stopping is ignored, so the wait for the first is not started over.
    if (m_state != State::Running)
        return;
    m_run.stop();
    setState(State::Stopping);
}

void ServerScanSession::begin()
{
    // Keyed by pair index, from the resume point on. The lists are copied here because the worker
    // must not read the models, which belong to this thread.
    QHash<int, QList<Account>> known;
    for (int pair = m_pair; pair < m_pairs.size(); ++pair) {
        if (m_progress[pair].listed)
            known.insert(pair, m_progress[pair].model->accounts());
    }
    const std::shared_ptr<Cancellation> cancellation = m_run.prepare();
    m_stopGivenUp = false;
    // Shared by the work, which writes it, and the end handler, which reads it after the work is
    // over, so it needs no lock.
    auto outcome = std::make_shared<PairWorker::Outcome>();
    // The work owns what it touches: a run given up ends with its connection.
    m_run.started(BackgroundTask::start(
        this,
        [this, connectionString = m_connectionString, pairs = m_pairs, known, cancellation,
         pair = m_pair,
         first = m_progress[m_pair].model->checked(),
         outcome](const BackgroundTask::Post &post) {
            // The outer lambdas may hold post by reference, since they are called during the work;
            // the posted ones run later on the session's thread and so carry copies.
            const PairWorker::Events events{
                .started = [&](int i) { post([this, i] { pairStarted(i); }); },
                .listed =
                    [&](int i, const QList<Account> &accounts) {
                        post([this, i, accounts] { listed(i, accounts); });
                    },
                .checked =
                    [&](int i, const ScanBlock &block) {
                        post([this, i, block] { takeBlock(i, block); });
                    },
                .skipped =
                    [&](int i, const QString &reason, const QString &message) {
                        post([this, i, reason, message] {
                            pairEnded(i, PairState::Skipped, reason, message);
                        });
                    },
                .done = [&](int i) { post([this, i] { pairEnded(i, PairState::Done); }); },
            };
            *outcome = PairWorker::run(connectionString, pairs, known, pair, first,
                                       *cancellation, events);
        },
        [this, outcome](std::exception_ptr error) {
            // Anything but what the server says (memory running out) fails the run too.
            if (error)
                *outcome = {ScanWorker::End::Failed, m_pair,
                            m_progress[m_pair].model->checked(), 0,
                            QStringLiteral("An unexpected error ended the check.")};
            runEnded(*outcome);
        }));
    // Posted calls wait for the event loop, so none of them is handled before the state is
    // Running.
    setState(State::Running);
}

void ServerScanSession::pairStarted(int pair)
{
    m_pair = pair;
    Progress &progress = m_progress[pair];
    progress.state = PairState::Checking;
    progress.timer.start();
    emit pairChanged(pair);
}

void ServerScanSession::listed(int pair, const QList<Account> &accounts)
{
    setAccounts(pair, accounts);
    emit pairChanged(pair);
}

void ServerScanSession::takeBlock(int pair, const ScanBlock &block)
{
    // A block the model does not take is not announced either.
    if (!m_progress[pair].model->addBlock(block))
        return;
    emit blockChecked(pair, block);
    emit pairChanged(pair);
}

void ServerScanSession::pairEnded(int pair, PairSummary::State state, const QString &reason,
                                  const QString &message)
{
    Progress &progress = m_progress[pair];
    // Must come before the state changes, as Checking is what tells that the timer runs. Time adds
    // up over resumed runs: 4000 ms before a stop and 2500 ms after it give 6500.
    if (progress.state == PairState::Checking)
        progress.elapsedMs += progress.timer.elapsed();
    progress.state = state;
    progress.reason = reason;
    progress.message = message;
    // A stopped or failed pair keeps m_pair where it is, so resume() takes up that same pair.
    if (state == PairState::Done || state == PairState::Skipped)
        m_pair = pair + 1;
    emit pairChanged(pair);
}

void ServerScanSession::runEnded(const PairWorker::Outcome &outcome)
{
    // Ends the wait for a stop first, so that giveUp() is not called for a run that is over.
    m_run.ended();
    m_outcome = outcome;
    switch (outcome.end) {
    case ScanWorker::End::Finished:
        return setState(State::Finished);
    case ScanWorker::End::Stopped:
        // After the last pair m_pair is past the end of m_progress, hence finished() first. A pair
        // not yet started stays Waiting.
        if (!finished() && m_progress[m_pair].state == PairState::Checking)
            pairEnded(m_pair, PairState::Stopped);
        return setState(State::Stopped);
    case ScanWorker::End::Failed:
        // The failure is noted on the pair the outcome names, and resume() goes back to it.
        m_pair = outcome.pair;
        pairEnded(m_pair, PairState::Failed, {}, outcome.reason);
        return setState(State::Failed);
    }
}

// The run's connection goes with it: its statement ends when the server answers at
// last or the link breaks.
void ServerScanSession::giveUp()
{
    // Must precede runEnded(), which lets go of the work's handle. From here on, calls already
    // queued by the worker are dropped, so no late block reaches the models.
    m_run.abandon();
    m_stopGivenUp = true;
    runEnded({ScanWorker::End::Stopped, m_pair, m_progress[m_pair].model->checked(), 0, {}});
}

void ServerScanSession::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

PairSummary ServerScanSession::summary(int pair) const
{
    const Progress &progress = m_progress.at(pair);
    const ScanModel &model = *progress.model;
    return {.database = m_pairs.at(pair).database,
            .module = m_pairs.at(pair).module,
            .accounts = int(model.accounts().size()),
            .checked = model.checked(),
            .unbalanced = model.unbalancedAccounts(),
            .transactions = model.transactions(),
            .total = model.totalDifference(),
            .elapsedMs = progress.elapsedMs
                         + (progress.state == PairState::Checking ? progress.timer.elapsed() : 0),
            .state = progress.state,
            .reason = progress.reason,
            .message = progress.message};
}

QList<PairSummary> ServerScanSession::summaries() const
{
    QList<PairSummary> result;
    for (int pair = 0; pair < m_pairs.size(); ++pair)
        result.append(summary(pair));
    return result;
}
