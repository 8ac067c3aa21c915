#pragma once

#include "frmMain/Account.h"
#include "scan/PairSummary.h"
#include "scan/ScanBlock.h"
#include "scan/ScanPair.h"
#include "scan/ScanReport.h"
#include "scan/ScanSession.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class PairChooser;
class PairRowsModel;
class PairSummaryTable;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class ScanModel;
class TableSortModel;
class ServerScanSession;

// Checks every account of a module at once: the discrepancy query for each
// account of the list, in blocks, in a session of its own (ScanSession), so the
// window answers at all times. Shows the progress, the
// figures and the unbalanced transactions of every account found; Stop keeps
// what was checked, Resume goes on from the first account not checked.
// Other databases of the server and the other module may be ticked too: Start
// then checks every chosen (database, module) pair in turn (ServerScanSession),
// the grid shows each row's database and module, and a table sums up each pair.
class ScanWindow : public QWidget
{
    Q_OBJECT
public:
    // server and database name the window; connectionString is the main window's.
    ScanWindow(const QString &connectionString, const QString &module,
               const QList<Account> &accounts, QWidget *parent = nullptr);

    [[nodiscard]] const QString &module() const { return m_module; }
    [[nodiscard]] bool running() const;
    // One line per pair of the last check of several pairs (empty after a check of
    // the main window's database and module alone), for an export's summary.
    [[nodiscard]] QList<PairSummary> pairSummaries() const;

    QPushButton *btnStart;
    QPushButton *btnStop;
    QPushButton *btnResume;
    QProgressBar *pbAccounts;
    QLabel *lblChecked;
    QLabel *lblUnbalanced;
    QLabel *lblTransactions;
    QLabel *lblTotal;
    QLabel *lblElapsed;
    QLabel *lblLeft;
    QLabel *lblStatus;
    QTableView *grdResults;
    PairChooser *pairChooser;
    QLabel *lblPairs;
    PairSummaryTable *grdPairs;

signals:
    // A row was double-clicked or Enter pressed on it: show that account in "GO".
    void accountChosen(const QString &module, const QString &key);
    // "Show allocations…" on a row, or a double-click on a row of another database
    // than the main window's: the allocations behind the row's transaction, on a
    // connection to the row's database.
    void allocationsChosen(const QString &database, const Account &account,
                           std::optional<qint64> iFromRecID);

public slots:
    void btnStartClick();
    void btnStopClick();
    void btnResumeClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void began();
    void takeBlock(const ScanBlock &block);
    void stateChanged(ScanSession::State state);
    void runEnded(ScanSession::State state);
    void chooseRow(const QModelIndex &index);
    void chooseAllocations();
    void showFigures();
    void showButtons();
    [[nodiscard]] qint64 elapsedMs() const;
    [[nodiscard]] ScanFacts facts() const;
    void startPairs(const QList<ScanPair> &pairs);
    void showOnePair();
    void pairChanged(int pair);
    void pairRunEnded(ScanSession::State state);
    void showPairFigures();
    [[nodiscard]] bool pairsShown() const { return m_pairSession != nullptr; }

    QString m_connectionString;
    QString m_module;
    QString m_database;
    ScanSession *m_session;
    QString m_server;
    ScanModel *m_model;
    TableSortModel *m_sorted;
    // The check of several pairs, when the last Start chose more than the main
    // window's database and module; null otherwise.
    ServerScanSession *m_pairSession = nullptr;
    PairRowsModel *m_pairRows = nullptr;
    TableSortModel *m_pairSorted = nullptr;
    QTimer m_tick;
    QElapsedTimer m_runTimer;
    QDateTime m_started;   // by Start, for the report
    qint64 m_earlierRunsMs = 0;
    int m_runFirst = 0;
    bool m_closing = false;
    bool m_stopHadFocus = false;   // Stop had the focus when it was pressed
};
