/*
 * Runs a check over a list of pairs and keeps the state its window shows. begin() gives the worker
 * copies of the pairs and of the account lists already known. The worker's events are posted back
 * and applied by pairStarted(), listed(), takeBlock() and pairEnded(), which announce their
 * changes through moved(). A run that ends by itself and one that is given up both pass through
 * ended(). The current pair and the model's count of checked accounts together mark where resume()
 * goes on.
 */
#include "scan/ScanSession.h"

#include "data/Cancellation.h"
#include "data/ConnectionString.h"
#include "frmMain/ExportFileName.h"
#include "scan/ScanModel.h"
#include "scan/ScanText.h"

using PairState = PairSummary::State;

ScanSession::ScanSession(const QString &connectionString, const QString &module,
                         const QList<Account> &accounts, QObject *parent)
    : Session(parent)
    , m_connectionString(connectionString)
    , m_ownAccounts(accounts)
    , m_model(new ScanModel(this))
{
    const QStringList params = ConnectionString::accept(connectionString);
    m_server = ConnectionString::paramValue(params, ConnectionKeys::server);
    m_own = {ConnectionString::paramValue(params, ConnectionKeys::database), module};
    m_pairs = {m_own};
    // Sized before listed() is called, which writes to the first entry.
    m_states = QList<Progress>(1);
    m_model->setPairs(m_pairs);
    listed(0, accounts);
    m_tick.setInterval(500);
    connect(&m_tick, &QTimer::timeout, this, &ScanSession::figuresChanged);
}

void ScanSession::start(const QList<ScanPair> &pairs)
{
    if (running() || pairs.isEmpty())
        return;
    m_pairs = pairs;
    start();
}

void ScanSession::start()
{
    if (running() || m_pairs.isEmpty())
        return;
    m_model->setPairs(m_pairs);
    // Fresh entries drop the states, reasons and clocks of the last check.
    m_states = QList<Progress>(m_pairs.size());
    // Reset before listed(), which may already raise it through moved(); otherwise the old check's
    // progress would hold the new one's.
    m_shownProgress = -1;
    // The main window's list is at hand, so its pair is marked as listed again wherever it stands
    // in the new order.
    if (const qsizetype own = m_pairs.indexOf(m_own); own >= 0)
        listed(int(own), m_ownAccounts);
    m_pair = 0;
    m_clock.reset();
    m_started = QDateTime::currentDateTime();
    begin();
}

void ScanSession::resume()
{
    if (canResume())
        begin();
}

// finished() is tested first because it keeps the current pair a valid index for the model. A
// later pair is enough even with none of its accounts checked; at the first pair at least one
// account must be.
bool ScanSession::canResume() const
{
    return !running() && !finished() && (m_pair > 0 || m_model->checked(m_pair) > 0);
}

void ScanSession::begin()
{
    // Lists already read, by pair index. Pairs before the current one are left out, as the run
    // does not return to them.
    QHash<int, QList<Account>> known;
    for (int pair = m_pair; pair < m_pairs.size(); ++pair) {
        if (m_states[pair].listed)
            known.insert(pair, m_model->accounts(pair));
    }
    if (!m_worker)
        m_worker = std::make_shared<ScanWorker>(m_connectionString);
    // Each run writes to an outcome of its own, shared with the work, so a run given up earlier
    // cannot overwrite the result of the next.
    m_runOutcome = std::make_shared<ScanWorker::Outcome>();
    // The starting point for the time left: with 300 accounts checked before and 500 now, the pace
    // rests on 200.
    m_checkedBefore = figures().checked;
    m_clock.start();
    m_tick.start();
    // The work owns what it touches: a run given up ends with its worker.
    startRun([this, worker = m_worker, pairs = m_pairs, known, pair = m_pair,
              first = m_model->checked(m_pair),
              outcome = m_runOutcome](Cancellation &cancellation,
                                      const BackgroundTask::Post &post) {
        // These are called by the worker. They touch the session only inside what they post, and
        // lists and blocks are captured by value because the worker's references may be gone by
        // then.
        const ScanWorker::Events events{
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
        *outcome = worker->run(pairs, known, pair, first, cancellation, events);
    });
}

void ScanSession::pairStarted(int pair)
{
    m_pair = pair;
    m_states[pair].state = PairState::Checking;
    m_states[pair].clock.start();
    moved(pair);
}

void ScanSession::listed(int pair, const QList<Account> &accounts)
{
    m_model->setAccounts(pair, accounts);
    m_states[pair].listed = true;
    moved(pair);
}

void ScanSession::takeBlock(int pair, const ScanBlock &block)
{
    // A block the model does not accept is not announced.
    if (!m_model->addBlock(pair, block))
        return;
    emit blockChecked(pair, block);
    moved(pair);
}

void ScanSession::pairEnded(int pair, PairSummary::State state, const QString &reason,
                            const QString &message)
{
    Progress &progress = m_states[pair];
    progress.clock.stop();
    progress.state = state;
    progress.reason = reason;
    progress.message = message;
    // Done and skipped pairs are left behind. A stopped or failed one stays current, so resume()
    // takes it up again at its first unchecked account.
    if (state == PairState::Done || state == PairState::Skipped)
        m_pair = pair + 1;
    moved(pair);
}

// The progress shown goes only forward in a check: a list longer than expected
// holds it until the accounts checked catch up.
void ScanSession::moved(int pair)
{
    // A negative share means not known and leaves the shown one alone. After 400, a longer list
    // that gives 350 still shows 400.
    const int progress = figures().perMille();
    if (progress >= 0)
        m_shownProgress = std::max(m_shownProgress, progress);
    emit pairChanged(pair);
    emit figuresChanged();
}

Session::End ScanSession::runEnded(const std::exception_ptr &error)
{
    // The worker turns what the server says into its outcome; anything else
    // (memory running out) ends the run as failed too.
    if (error) {
        return ended({ScanWorker::End::Failed, m_pair, m_model->checked(m_pair), 0,
                      messageOf(error)});
    }
    return ended(*m_runOutcome);
}

// The worker goes with the run: its statement ends when the server answers at last
// or the link breaks, and the next run connects anew.
void ScanSession::runGivenUp()
{
    m_worker.reset();
    (void)ended({ScanWorker::End::Stopped, m_pair, m_model->checked(m_pair), 0, {}});
}

Session::End ScanSession::ended(const ScanWorker::Outcome &outcome)
{
    m_outcome = outcome;
    m_clock.stop();
    m_tick.stop();
    switch (outcome.end) {
    case ScanWorker::End::Finished:
        emit figuresChanged();
        return {State::Finished, {}};
    case ScanWorker::End::Stopped:
        // When everything is done the current pair is one past the end, so finished() guards the
        // index. A pair that is not being checked keeps its state.
        if (!finished() && m_states[m_pair].state == PairState::Checking)
            pairEnded(m_pair, PairState::Stopped);
        emit figuresChanged();
        return {State::Stopped, {}};
    case ScanWorker::End::Failed:
        m_pair = outcome.pair;
        // Emits figuresChanged() through moved(), so this case has no emit of its own.
        pairEnded(m_pair, PairState::Failed, {}, outcome.reason);
        return {State::Failed, outcome.reason};
    }
    return {State::Failed, outcome.reason};
}

PairSummary ScanSession::summary(int pair) const
{
    const Progress &progress = m_states.at(pair);
    return {.database = m_pairs.at(pair).database,
            .module = m_pairs.at(pair).module,
            .listed = progress.listed,
            .accounts = int(m_model->accounts(pair).size()),
            .checked = m_model->checked(pair),
            .unbalanced = m_model->unbalancedAccounts(pair),
            .transactions = m_model->transactions(pair),
            .total = m_model->totalDifference(pair),
            .elapsedMs = progress.clock.elapsedMs(),
            .state = progress.state,
            .reason = progress.reason,
            .message = progress.message};
}

QList<PairSummary> ScanSession::summaries() const
{
    QList<PairSummary> result;
    for (int pair = 0; pair < m_pairs.size(); ++pair)
        result.append(summary(pair));
    return result;
}

// Worked out anew from every pair on each call, so there is no stored total to keep in step.
ScanFigures ScanSession::figures() const
{
    return ScanFigures::of(summaries());
}

QString ScanSession::timeLeft() const
{
    if (!running())
        return {};
    const ScanFigures now = figures();
    if (now.expected < 0)
        return {};
    return ScanText::timeLeft(m_clock.spanMs(), now.checked - m_checkedBefore, now.left());
}

QString ScanSession::title() const
{
    return ScanText::windowTitle(m_pairs, m_server);
}

QString ScanSession::statusText() const
{
    // After the last pair m_pair equals the number of pairs; this holds the index on the last one.
    const int pair = std::min<int>(m_pair, int(m_pairs.size()) - 1);
    switch (state()) {
    case State::Idle:
        return {};
    case State::Running:   // the pair under way shows beside the progress
        return m_pairs.size() == 1 && m_states[0].listed
                   ? ScanText::checking(m_model->accounts(0), m_model->checked(0))
                   : QStringLiteral("Checking…");
    case State::Stopping:
        return QStringLiteral("Stopping…");
    case State::Finished:
        return ScanText::finished(summaries(), elapsedMs());
    case State::Stopped:
        return ScanText::stopped(summaries(), m_pair)
               + (stopGivenUp() ? ScanText::notConfirmed() : QString());
    case State::Failed:
        return ScanText::failed(summaries(), pair, m_model->accounts(pair), m_outcome.first,
                                m_outcome.count, m_outcome.reason);
    }
    return {};
}

QString ScanSession::pairText() const
{
    return m_pairs.size() > 1 ? ScanText::pairProgress(m_pair, summaries()) : QString();
}

// Names the first pair only. The report reads its database and module when there is one pair, and
// takes them from the summaries when there are several.
ScanFacts ScanSession::facts() const
{
    return {m_server, m_pairs.value(0).database, m_pairs.value(0).module, m_started,
            elapsedMs(), running()};
}

QString ScanSession::exportName() const
{
    return ExportFileName::of(source(), QStringLiteral("unbalanced"), QStringLiteral("csv"));
}

QString ScanSession::findingsName() const
{
    return ExportFileName::of(source(), QStringLiteral("findings"), QStringLiteral("xlsx"));
}

QStringList ScanSession::source() const
{
    return m_pairs.size() == 1 ? QStringList{m_pairs[0].database, m_pairs[0].module}
                               : QStringList{m_server};
}
