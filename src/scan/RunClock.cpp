/*
 * Keeps finished spans summed in m_counted and the start of the current one in m_since, where a
 * negative value means stopped.
 */
#include "scan/RunClock.h"

#include <chrono>

RunClock::RunClock(Now now)
    : m_now(now ? std::move(now) : [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    })
{
}

void RunClock::reset()
{
    m_counted = 0;
    m_since = -1;
}

void RunClock::start()
{
    if (!running())
        m_since = m_now();
}

void RunClock::stop()
{
    // Must come before m_since is cleared, as spanMs() gives 0 afterwards.
    m_counted += spanMs();
    m_since = -1;
}

qint64 RunClock::elapsedMs() const
{
    return m_counted + spanMs();
}

qint64 RunClock::spanMs() const
{
    return running() ? m_now() - m_since : 0;
}
