/*
 * Runs an AllocationsWorker in the background and emits found with its result when the run
 * finishes without failing.
 */
#include "allocations/AllocationsSession.h"

#include "allocations/AllocationsWorker.h"
#include "data/Cancellation.h"

AllocationsSession::AllocationsSession(QString connectionString, QString key, QString module,
                                       QObject *parent)
    : Session(parent)
    , m_connectionString(std::move(connectionString))
    , m_key(std::move(key))
    , m_module(std::move(module))
{
}

void AllocationsSession::start()
{
    if (running())
        return;
    auto worker = std::make_shared<AllocationsWorker>(m_connectionString, m_key, m_module);
    // Each run gets a result of its own, so one given up cannot write into that of a later run.
    m_result = std::make_shared<AllocationsFound>();
    // The work owns what it touches: a run given up ends with its worker.
    startRun([worker, result = m_result](Cancellation &cancellation,
                                         const BackgroundTask::Post &) {
        *result = worker->run(cancellation);
    });
}

Session::End AllocationsSession::runEnded(const std::exception_ptr &error)
{
    // The base class settles the end state first; after any end but Finished, found is not
    // emitted.
    const End end = Session::runEnded(error);
    if (end.state == State::Finished)
        emit found(*m_result);
    return end;
}
