#pragma once

#include "frmMain/Account.h"
#include "scan/PairSummary.h"
#include "scan/RunClock.h"
#include "scan/ScanBlock.h"
#include "scan/ScanFigures.h"
#include "scan/ScanPair.h"
#include "scan/ScanReport.h"
#include "scan/ScanWorker.h"
#include "sessions/Session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>

#include <memory>

class ScanModel;

// The check of every account of a list of (database, module) pairs, one pair being
// the check of the main window's database and module: off the window's thread, one
// pair and one connection at a time (ScanWorker). It owns the worker, the run under
// way, one model of every pair's findings and where a resumed run goes on: the
// first pair not done, from its first account not checked. A skipped pair does not
// end the run; a failure does. It says what its window shows: the title, the
// figures, a steady progress, the running time (not the time it sat stopped), the
// time left, each pair's summary and what a run came to.
class ScanSession : public Session
{
    Q_OBJECT
public:
    // connectionString is the main window's, accounts the list of its module, which
    // is not read again; Start checks that pair unless given others.
    ScanSession(const QString &connectionString, const QString &module,
                const QList<Account> &accounts, QObject *parent = nullptr);

    void start(const QList<ScanPair> &pairs);   // these pairs, every finding forgotten
    void start();                               // the same pairs again
    void resume();   // from the first pair and account not checked

    [[nodiscard]] bool canStop() const { return state() == State::Running; }
    // A run ended with accounts left after some were checked.
    [[nodiscard]] bool canResume() const;

    [[nodiscard]] const QList<ScanPair> &pairs() const { return m_pairs; }
    [[nodiscard]] bool finished() const { return m_pair >= m_pairs.size(); }
    [[nodiscard]] int currentPair() const { return m_pair; }   // where Resume goes on
    [[nodiscard]] ScanModel *model() const { return m_model; }
    [[nodiscard]] const ScanWorker::Outcome &outcome() const { return m_outcome; }

    // One line per pair, in the order checked: for the summary table and exports.
    [[nodiscard]] PairSummary summary(int pair) const;
    [[nodiscard]] QList<PairSummary> summaries() const;

    [[nodiscard]] ScanFigures figures() const;
    // The share of the accounts checked, in thousandths, never less than it was
    // earlier in a check; -1 while not known.
    [[nodiscard]] int progress() const { return m_shownProgress; }
    [[nodiscard]] qint64 elapsedMs() const { return m_clock.elapsedMs(); }
    [[nodiscard]] QString timeLeft() const;   // empty unless running at a known pace

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString statusText() const;
    // "Pair 3 of 6: DemoTrading AR"; empty for one pair.
    [[nodiscard]] QString pairText() const;
    [[nodiscard]] ScanFacts facts() const;
    [[nodiscard]] QString exportName() const;
    // The findings report's: "DemoAccounts-AR-findings.xlsx", "127.0.0.1-findings.xlsx".
    [[nodiscard]] QString findingsName() const;
    // The main window's database: its rows are shown through "GO".
    [[nodiscard]] const QString &database() const { return m_own.database; }

signals:
    void blockChecked(int pair, const ScanBlock &block);
    void pairChanged(int pair);   // its summary changed
    void figuresChanged();        // and while running, every half second

protected:
    [[nodiscard]] End runEnded(const std::exception_ptr &error) override;
    void runGivenUp() override;

private:
    struct Progress
    {
        PairSummary::State state = PairSummary::State::Waiting;
        bool listed = false;
        QString reason;
        QString message;
        RunClock clock;   // while it is checked
    };

    void begin();
    void pairStarted(int pair);
    void listed(int pair, const QList<Account> &accounts);
    void takeBlock(int pair, const ScanBlock &block);
    void pairEnded(int pair, PairSummary::State state, const QString &reason = {},
                   const QString &message = {});
    void moved(int pair);
    [[nodiscard]] End ended(const ScanWorker::Outcome &outcome);
    // What an export's name says it comes from: the pair, or the server.
    [[nodiscard]] QStringList source() const;

    QString m_connectionString;
    QString m_server;
    ScanPair m_own;                  // the main window's database and module
    QList<Account> m_ownAccounts;
    QList<ScanPair> m_pairs;
    QList<Progress> m_states;   // by pair
    ScanModel *m_model;
    int m_pair = 0;
    int m_shownProgress = -1;
    int m_checkedBefore = 0;   // accounts checked before the run under way
    QDateTime m_started;       // by Start, for the report
    RunClock m_clock;
    QTimer m_tick;
    ScanWorker::Outcome m_outcome;
    std::shared_ptr<ScanWorker::Outcome> m_runOutcome;
    // Made for the first run, and again after a run was given up with its worker.
    std::shared_ptr<ScanWorker> m_worker;
};
