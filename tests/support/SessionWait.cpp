/*
 * Runs a nested event loop that a state change, the session's destruction or a timer can end, then
 * answers from the session itself, not from which of them fired.
 */
#include "support/SessionWait.h"

#include "sessions/Session.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace TestSupport {

bool waitIdle(const Session &session, int timeoutMs)
{
    // Handlers run by the loop may delete the session; the pointer then turns null and the result
    // is false.
    QPointer<const Session> watched = &session;
    QEventLoop loop;
    const auto check = [&] {
        if (!watched || !watched->running())
            loop.quit();
    };
    // After the window's own handlers: they were connected first.
    QObject::connect(&session, &Session::stateChanged, &loop, check, Qt::QueuedConnection);
    QObject::connect(&session, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // An idle session may send no further signal, so entering the loop would only wait out the
    // timeout.
    if (session.running())
        loop.exec();
    return watched && !watched->running();
}

} // namespace TestSupport
