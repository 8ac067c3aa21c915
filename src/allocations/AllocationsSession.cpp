#include "allocations/AllocationsSession.h"

#include "allocations/AllocationsWorker.h"
#include "data/Cancellation.h"
#include "data/DatabaseError.h"
#include "sessions/BackgroundTask.h"

AllocationsSession::AllocationsSession(QString connectionString, QString key, QString module,
                                       QObject *parent)
    : QObject(parent)
    , m_connectionString(std::move(connectionString))
    , m_key(std::move(key))
    , m_module(std::move(module))
    , m_run([this] { giveUp(); })
{
}

void AllocationsSession::start()
{
    if (running())
        return;
    auto worker = std::make_shared<AllocationsWorker>(m_connectionString, m_key, m_module);
    auto result = std::make_shared<AllocationsFound>();
    // The work owns what it touches: a run given up ends with its worker.
    m_run.started(BackgroundTask::start(
        this,
        [worker, cancellation = m_run.prepare(), result](const BackgroundTask::Post &) {
            *result = worker->run(*cancellation);
        },
        [this, result](std::exception_ptr error) { ended(error, *result); }));
    setState(State::Running);
}

void AllocationsSession::stop()
{
    if (m_state != State::Running)
        return;
    m_run.stop();
    setState(State::Stopping);
}

void AllocationsSession::ended(std::exception_ptr error, const AllocationsFound &found)
{
    m_run.ended();
    if (!error) {
        setState(State::Finished);
        emit this->found(found);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &failure) {
        if (failure.cancelled())
            setState(State::Stopped);
        else
            setState(State::Failed, failure.message());
    } catch (const std::exception &failure) {
        setState(State::Failed, QString::fromLocal8Bit(failure.what()));
    }
}

void AllocationsSession::giveUp()
{
    m_run.abandon();
    m_run.ended();
    setState(State::Stopped,
             QStringLiteral("The server did not confirm the stop in time, so its connection"
                            " was left behind."));
}

void AllocationsSession::setState(State state, const QString &message)
{
    m_state = state;
    m_message = message;
    emit stateChanged(state);
}
