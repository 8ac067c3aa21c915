#pragma once

#include "sessions/UnconfirmedStop.h"

#include <functional>
#include <memory>

class Cancellation;

namespace BackgroundTask {
class Handle;
}

// A session's run under way: its work, its cancellation and the wait for a
// stop to be confirmed, which calls giveUp when it is not (UnconfirmedStop).
class SessionRun
{
public:
    explicit SessionRun(std::function<void()> giveUp);
    // Cancels a run under way and waits for it as long as a stop is; a run that
    // has not ended by then ends unobserved.
    ~SessionRun();
    SessionRun(const SessionRun &) = delete;
    SessionRun &operator=(const SessionRun &) = delete;

    // The cancellation of the run about to start, then its work once started.
    [[nodiscard]] std::shared_ptr<Cancellation> prepare();
    void started(std::shared_ptr<BackgroundTask::Handle> work);

    void stop();      // cancels the run: the wait for its end begins
    void ended();     // the run has ended: nothing to give up
    void abandon();   // the session hears no more of the run, which ends unobserved

private:
    std::shared_ptr<Cancellation> m_cancellation;
    std::shared_ptr<BackgroundTask::Handle> m_work;
    UnconfirmedStop m_unconfirmed;
};
