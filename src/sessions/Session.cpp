/*
 * Runs one piece of work at a time in the background and turns its end into a state and a message.
 * startRun() sets up the cancellation and the work's handle; workEnded() or, after an unconfirmed
 * stop, giveUp() releases both. Either way setState() comes last, and it makes the call left by
 * stopThen().
 */
#include "sessions/Session.h"

#include "data/Cancellation.h"
#include "data/DatabaseError.h"

Session::Session(QObject *parent)
    : QObject(parent)
    , m_unconfirmed([this] { giveUp(); })
{
}

Session::~Session()
{
    // No handle means no run under way: both ways a run can end reset it.
    if (!m_work)
        return;
    m_cancellation->cancel();
    if (!m_work->waitFor(giveUpMs()))
        m_work->abandon();
}

void Session::stop()
{
    if (m_state != State::Running)
        return;
    m_cancellation->cancel();
    m_unconfirmed.asked();
    setState(State::Stopping);
}

void Session::stopThen(std::function<void()> then)
{
    if (!running()) {
        m_then = nullptr;
        then();
        return;
    }
    // Stored before stop(), which does nothing if the run is already Stopping; the call is then
    // still made at its end.
    m_then = std::move(then);
    stop();
}

QString Session::messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("An unexpected error ended the work.");
    }
}

bool Session::startRun(Work work)
{
    if (running())
        return false;
    m_cancellation = std::make_shared<Cancellation>();
    m_stopGivenUp = false;
    m_work = BackgroundTask::start(
        this,
        [work = std::move(work), cancellation = m_cancellation](
            const BackgroundTask::Post &post) { work(*cancellation, post); },
        [this](std::exception_ptr error) { workEnded(error); });
    setState(State::Running);
    return true;
}

Session::End Session::runEnded(const std::exception_ptr &error)
{
    if (!error)
        return {m_cancellation->requested() ? State::Stopped : State::Finished, {}};
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &failure) {
        if (failure.cancelled())
            return {State::Stopped, {}};
    } catch (...) {
    }
    return {State::Failed, messageOf(error)};
}

void Session::workEnded(const std::exception_ptr &error)
{
    m_unconfirmed.confirmed();
    // runEnded() asks the cancellation whether a stop was requested, so it must come before the
    // reset.
    const End end = runEnded(error);
    m_work.reset();
    m_cancellation.reset();
    setState(end.state, end.message);
}

// The work goes on unobserved: its statement ends when the server answers at last
// or the link breaks.
void Session::giveUp()
{
    m_work->abandon();
    m_work.reset();
    m_cancellation.reset();
    m_stopGivenUp = true;
    runGivenUp();
    setState(State::Stopped,
             QStringLiteral("The server did not confirm the stop in time, so its connection"
                            " was left behind."));
}

void Session::setState(State state, const QString &message)
{
    m_state = state;
    m_message = message;
    emit stateChanged(state);
    // A listener may have started another run just now; the call then waits for that one. It is
    // taken out before it is made, so it can set a new one.
    if (!running() && m_then)
        std::exchange(m_then, nullptr)();
}
