#pragma once

#include "sessions/BackgroundTask.h"
#include "sessions/UnconfirmedStop.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class Cancellation;

// The one kind of session: work that may take longer than a moment runs off the
// window's thread, and the window only hears of it (stateChanged, and what a
// derived session posts back). A session owns the run under way, its cancellation
// and its state; a derived session says what its work is and what its end means.
//
// A stop the server does not confirm within giveUpMs() is given up: the run ends
// as stopped at once and its work ends unobserved, owning what it touches (its
// connection among them). Destroyed with a run under way, a session stops it and
// waits as long as a stop waits; a run that has not ended by then ends unobserved.
class Session : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Stopping, Finished, Stopped, Failed };
    Q_ENUM(State)

    // A run's work, on a thread of its own: cancellation is stopped by stop(),
    // post hands calls to the session's thread (not made once the run is given
    // up or the session is gone). It must own everything it touches.
    using Work = std::function<void(Cancellation &cancellation,
                                    const BackgroundTask::Post &post)>;

    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool running() const
    {
        return m_state == State::Running || m_state == State::Stopping;
    }
    // Why the last run failed, or that its stop was given up; empty otherwise.
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool stopGivenUp() const { return m_stopGivenUp; }

    // Cancels the run under way; does nothing unless one is Running.
    void stop();
    // Stops a run under way and calls then once none is; at once when none is. For
    // a window that closes: it goes when its work has stopped. A later call
    // replaces an earlier one that has not been made yet.
    void stopThen(std::function<void()> then);

    // How long a stop waits for the server to confirm it before it is given up.
    void setGiveUpMs(int milliseconds) { m_unconfirmed.setWaitMs(milliseconds); }
    [[nodiscard]] int giveUpMs() const { return m_unconfirmed.waitMs(); }

    // What a person reads of a failure: a DatabaseError's message, any other
    // exception's text as UTF-8.
    [[nodiscard]] static QString messageOf(const std::exception_ptr &error);

signals:
    void stateChanged(Session::State state);

protected:
    // How a run ended, as runEnded() decides it.
    struct End
    {
        State state = State::Finished;
        QString message;
    };

    // Starts work and enters Running; false (and nothing happens) while a run is
    // under way.
    bool startRun(Work work);

    // On the session's thread once the work has ended, with what it threw (null
    // when nothing), before the state changes. The default: a cancelled
    // DatabaseError, or no error after a stop was asked, is Stopped; any other
    // error Failed with messageOf(); else Finished.
    [[nodiscard]] virtual End runEnded(const std::exception_ptr &error);

    // On the session's thread when a stop was given up, before the state becomes
    // Stopped: what the run used (a worker with its connection) goes with it.
    virtual void runGivenUp() {}

private:
    void workEnded(const std::exception_ptr &error);
    void giveUp();
    void setState(State state, const QString &message = {});

    State m_state = State::Idle;
    QString m_message;
    bool m_stopGivenUp = false;
    std::shared_ptr<Cancellation> m_cancellation;
    std::shared_ptr<BackgroundTask::Handle> m_work;
    std::function<void()> m_then;
    UnconfirmedStop m_unconfirmed;
};
