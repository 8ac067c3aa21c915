/*
 * Runs ListSQLServers as a session's work, into a list shared with that work, and publishes a copy
 * as names() when the run ends.
 */
#include "FDUtils/DiscoverySession.h"

#include "data/Cancellation.h"

DiscoverySession::DiscoverySession(QObject *parent)
    : Session(parent)
{
}

void DiscoverySession::start()
{
    if (running())
        return;
    auto found = std::make_shared<QStringList>();
    m_found = found;
    // targets and waitMs are copied, so changing them affects only later runs.
    startRun([found, targets = targets, waitMs = waitMs](Cancellation &cancellation,
                                                         const BackgroundTask::Post &) {
        ListSQLServers(*found, targets, waitMs,
                       [&cancellation] { return cancellation.requested(); });
    });
}

Session::End DiscoverySession::runEnded(const std::exception_ptr &error)
{
    m_names = *std::exchange(m_found, nullptr);
    return Session::runEnded(error);
}
