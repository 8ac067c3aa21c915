/*
 * Holds a run's cancellation and work from prepare() and started() until ended() releases them;
 * stop() needs a prepared run.
 */
#include "sessions/SessionRun.h"

#include "data/Cancellation.h"
#include "sessions/BackgroundTask.h"

SessionRun::SessionRun(std::function<void()> giveUp)
    : m_unconfirmed(std::move(giveUp))
{
}

SessionRun::~SessionRun()
{
    if (!m_work)
        return;
    m_cancellation->cancel();
    if (!UnconfirmedStop::awaitEnd(*m_work))
        m_work->abandon();
}

std::shared_ptr<Cancellation> SessionRun::prepare()
{
    m_cancellation = std::make_shared<Cancellation>();
    return m_cancellation;
}

void SessionRun::started(std::shared_ptr<BackgroundTask::Handle> work)
{
    m_work = std::move(work);
}

void SessionRun::stop()
{
    m_cancellation->cancel();
    m_unconfirmed.asked();
}

void SessionRun::ended()
{
    m_unconfirmed.confirmed();
    m_work.reset();
    m_cancellation.reset();
}

void SessionRun::abandon()
{
    // The handle stays set, so ended() must follow; otherwise the destructor would still wait for
    // the abandoned work.
    m_work->abandon();
}
