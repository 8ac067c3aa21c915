#pragma once

#include "frmMain/Account.h"
#include "scan/ScanBlock.h"
#include "sessions/SessionRun.h"
#include "scan/ScanWorker.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// The check of every account of a module, off the window's thread: it owns the
// worker (with its connection), the run under way, its cancellation and where a
// resumed run goes on. The window hears of each checked block and of every change
// of state through its event loop. Destroyed with a run under way, it stops the run
// first (SessionRun).
class ScanSession : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Stopping, Finished, Stopped, Failed };
    Q_ENUM(State)

    ScanSession(const QString &connectionString, const QString &module,
                const QList<Account> &accounts, QObject *parent = nullptr);

    void start();    // from the first account
    void resume();   // from the first account not checked
    void stop();     // does nothing unless a run is under way

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool running() const;
    // The first account not checked: where Resume goes on.
    [[nodiscard]] int next() const { return m_next; }
    [[nodiscard]] bool finished() const { return m_next >= m_accounts.size(); }
    // How the last run ended (its block and reason, when it failed), and whether
    // its stop was given up for want of the server's confirmation.
    [[nodiscard]] const ScanWorker::Outcome &outcome() const { return m_outcome; }
    [[nodiscard]] bool stopGivenUp() const { return m_stopGivenUp; }

signals:
    void blockChecked(const ScanBlock &block);
    void stateChanged(ScanSession::State state);

private:
    void begin(int first);
    void takeBlock(const ScanBlock &block);
    void runEnded(const ScanWorker::Outcome &outcome);
    void giveUp();
    void setState(State state);

    QString m_connectionString;
    QString m_module;
    QList<Account> m_accounts;
    // Made for the first run, and again after a run was given up with its worker.
    std::shared_ptr<ScanWorker> m_worker;
    State m_state = State::Idle;
    int m_next = 0;
    ScanWorker::Outcome m_outcome;
    bool m_stopGivenUp = false;
    SessionRun m_run;   // goes first: a run under way is stopped before the rest
};
