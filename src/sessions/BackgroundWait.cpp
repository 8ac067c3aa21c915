/*
 * Makes background work look like a blocking call: run() spins a local event loop until the work's
 * end or abandon() quits it.
 */
#include "sessions/BackgroundWait.h"

#include "sessions/BackgroundTask.h"

#include <QEventLoop>
#include <QScopeGuard>

bool BackgroundWait::run(std::function<void()> work)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool ended = false;
    m_loop = &loop;
    // Clears the pointer on a throw too, so abandon() never reaches a loop that is gone.
    const auto done = qScopeGuard([this] { m_loop = nullptr; });
    // The loop receives the end: once this returns, a late end goes nowhere.
    const auto waited = [&](std::exception_ptr workError) {
        error = workError;
        ended = true;
        loop.quit();
    };
    BackgroundTask::start(&loop, [work = std::move(work)](const auto &) { work(); }, waited);
    loop.exec();
    if (error)
        std::rethrow_exception(error);
    return ended;
}

void BackgroundWait::abandon()
{
    if (m_loop)
        m_loop->quit();
}
