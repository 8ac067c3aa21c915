#pragma once

#include "frmMain/Account.h"
#include "scan/PairSummary.h"
#include "scan/PairWorker.h"
#include "scan/ScanBlock.h"
#include "scan/ScanPair.h"
#include "sessions/SessionRun.h"
#include "scan/ScanSession.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>


class ScanModel;

// The check of several (database, module) pairs in one run, off the window's
// thread, one pair and one connection at a time (PairWorker). It owns the run,
// its cancellation, a model of each pair's findings and where a resumed run goes
// on: the first pair not done, from its first account not checked. A skipped
// pair does not end the run; a failure does. Destroyed with a run under way, it
// stops the run first (SessionRun).
class ServerScanSession : public QObject
{
    Q_OBJECT
public:
    using State = ScanSession::State;

    ServerScanSession(const QString &connectionString, const QList<ScanPair> &pairs,
                      QObject *parent = nullptr);

    // The account list of a pair, already read (the main window's): not read again.
    void setAccounts(int pair, const QList<Account> &accounts);

    void start();    // from the first pair, every finding forgotten
    void resume();   // from the first pair and account not checked
    void stop();     // does nothing unless a run is under way

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool running() const;
    [[nodiscard]] bool finished() const { return m_pair >= m_pairs.size(); }
    [[nodiscard]] int currentPair() const { return m_pair; }   // where Resume goes on
    [[nodiscard]] const QList<ScanPair> &pairs() const { return m_pairs; }
    // What a pair has found so far: its accounts, rows and figures.
    [[nodiscard]] ScanModel *model(int pair) const { return m_progress.at(pair).model; }
    [[nodiscard]] const PairWorker::Outcome &outcome() const { return m_outcome; }
    [[nodiscard]] bool stopGivenUp() const { return m_stopGivenUp; }

    // One line per pair, in the order checked: for the summary table and exports.
    [[nodiscard]] PairSummary summary(int pair) const;
    [[nodiscard]] QList<PairSummary> summaries() const;

signals:
    void blockChecked(int pair, const ScanBlock &block);
    void pairChanged(int pair);   // its summary changed
    void stateChanged(ScanSession::State state);

private:
    struct Progress
    {
        ScanModel *model = nullptr;
        bool listed = false;
        PairSummary::State state = PairSummary::State::Waiting;
        QString reason;
        QString message;
        qint64 elapsedMs = 0;
        QElapsedTimer timer;   // while it is checked
    };

    void begin();
    void pairStarted(int pair);
    void listed(int pair, const QList<Account> &accounts);
    void takeBlock(int pair, const ScanBlock &block);
    void pairEnded(int pair, PairSummary::State state, const QString &reason = {},
                   const QString &message = {});
    void runEnded(const PairWorker::Outcome &outcome);
    void giveUp();
    void setState(State state);

    QString m_connectionString;
    QList<ScanPair> m_pairs;
    QList<Progress> m_progress;
    State m_state = State::Idle;
    int m_pair = 0;
    PairWorker::Outcome m_outcome;
    bool m_stopGivenUp = false;
    SessionRun m_run;   // goes first: a run under way is stopped before the rest
};
