#include "scan/ScanSession.h"

#include "data/Cancellation.h"
#include "sessions/BackgroundTask.h"

namespace {

QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error ended the check.");
    }
}

} // namespace

ScanSession::ScanSession(const QString &connectionString, const QString &module,
                         const QList<Account> &accounts, QObject *parent)
    : QObject(parent)
    , m_connectionString(connectionString)
    , m_module(module)
    , m_accounts(accounts)
    , m_run([this] { giveUp(); })
{
}

bool ScanSession::running() const
{
    return m_state == State::Running || m_state == State::Stopping;
}

void ScanSession::start()
{
    if (running())
        return;
    m_next = 0;
    begin(0);
}

void ScanSession::resume()
{
    if (!running() && !finished())
        begin(m_next);
}

void ScanSession::stop()
{
    if (m_state != State::Running)
        return;
    m_run.stop();
    setState(State::Stopping);
}

void ScanSession::begin(int first)
{
    if (!m_worker)
        m_worker = std::make_shared<ScanWorker>(m_connectionString, m_module, m_accounts);
    const std::shared_ptr<Cancellation> cancellation = m_run.prepare();
    m_stopGivenUp = false;
    auto outcome = std::make_shared<ScanWorker::Outcome>();
    // The work owns what it touches: a run given up ends with its worker.
    m_run.started(BackgroundTask::start(
        this,
        [this, worker = m_worker, cancellation, first,
         outcome](const BackgroundTask::Post &post) {
            *outcome = worker->run(first, *cancellation, [this, &post](const ScanBlock &block) {
                post([this, block] { takeBlock(block); });
            });
        },
        [this, outcome](std::exception_ptr error) {
            // The worker turns what the server says into its outcome; anything else
            // (memory running out) ends the run as failed too.
            if (error)
                *outcome = {ScanWorker::End::Failed, m_next, 0, failureText(error)};
            runEnded(*outcome);
        }));
    setState(State::Running);
}

void ScanSession::takeBlock(const ScanBlock &block)
{
    m_next = block.first + block.count;
    emit blockChecked(block);
}

void ScanSession::runEnded(const ScanWorker::Outcome &outcome)
{
    m_run.ended();
    m_outcome = outcome;
    switch (outcome.end) {
    case ScanWorker::End::Finished:
        return setState(State::Finished);
    case ScanWorker::End::Stopped:
        return setState(State::Stopped);
    case ScanWorker::End::Failed:
        return setState(State::Failed);
    }
}

// The worker goes with the run: its statement ends when the server answers at last
// or the link breaks, and the next run connects anew.
void ScanSession::giveUp()
{
    m_run.abandon();
    m_worker.reset();
    m_stopGivenUp = true;
    runEnded({ScanWorker::End::Stopped, m_next, 0, {}});
}

void ScanSession::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}
