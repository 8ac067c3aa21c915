/*
 * Holds one background run from its preparation to its end. prepare() must come before stop(), and
 * started() before abandon(), because neither checks its pointer.
 */
#include "scan/ScanRun.h"

#include "data/Cancellation.h"
#include "sessions/BackgroundTask.h"

ScanRun::ScanRun(std::function<void()> giveUp)
    : m_unconfirmed(std::move(giveUp))
{
}

ScanRun::~ScanRun()
{
    // Null before started() and after ended(): there is nothing to cancel or wait for.
    if (!m_work)
        return;
    m_cancellation->cancel();
    if (!UnconfirmedStop::awaitEnd(*m_work))
        m_work->abandon();
}

std::shared_ptr<Cancellation> ScanRun::prepare()
{
    m_cancellation = std::make_shared<Cancellation>();
    return m_cancellation;
}

void ScanRun::started(std::shared_ptr<BackgroundTask::Handle> work)
{
    m_work = std::move(work);
}

void ScanRun::stop()
{
    m_cancellation->cancel();
    m_unconfirmed.asked();
}

void ScanRun::ended()
{
    m_unconfirmed.confirmed();
    m_work.reset();
    m_cancellation.reset();
}

void ScanRun::abandon()
{
    m_work->abandon();
}
