#pragma once

#include "allocations/AllocationsFound.h"

#include "sessions/SessionRun.h"

#include <QObject>
#include <QString>

#include <exception>

// Reads one account's allocations off the caller's thread. Owns the run under
// way, whose worker owns its connection, and the run's cancellation; reports
// through the caller's event loop. stop() cancels; a stop the server does not
// confirm is given up (UnconfirmedStop): the run ends as stopped at once and the
// worker ends unobserved, owning what it touches. The destructor stops a run the
// same way (SessionRun).
class AllocationsSession : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Stopping, Finished, Stopped, Failed };
    Q_ENUM(State)

    // key and module are the account's, as "GO" sends them; connectionString is
    // the main window's.
    AllocationsSession(QString connectionString, QString key, QString module,
                       QObject *parent = nullptr);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool running() const
    {
        return m_state == State::Running || m_state == State::Stopping;
    }
    // Why the last run failed, or that its stop was not confirmed; empty otherwise.
    [[nodiscard]] const QString &message() const { return m_message; }

    void start();   // does nothing while a run is under way
    void stop();    // does nothing unless a run is under way

signals:
    void stateChanged(AllocationsSession::State state);
    void found(const AllocationsFound &found);

private:
    void ended(std::exception_ptr error, const AllocationsFound &found);
    void giveUp();
    void setState(State state, const QString &message = {});

    QString m_connectionString;
    QString m_key;
    QString m_module;
    State m_state = State::Idle;
    QString m_message;
    SessionRun m_run;   // goes first: a run under way is stopped before the rest
};
