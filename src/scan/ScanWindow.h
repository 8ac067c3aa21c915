#pragma once

#include "frmMain/Account.h"
#include "scan/PairSummary.h"
#include "sessions/Session.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class FindingsExport;
class FindingsSession;
class PairChooser;
class PairSummaryTable;
class QLabel;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTableView;
class ScanSession;
class TableSortModel;

// Checks every account of a module at once, in a session of its own (ScanSession),
// so the window answers at all times: the discrepancy query for each account of
// the list, in blocks. Other databases of the server and the other module may be
// ticked too: Start then checks every chosen (database, module) pair in turn, the
// grid shows each row's database and module, and a table sums up each pair. The
// window shows what its session says: the progress, the figures, the unbalanced
// transactions found; Stop keeps what was checked, Resume goes on from the first
// account not checked. After a run, "Export findings…" reads the allocations of
// every account listed, in a session of its own (FindingsSession), and writes them
// with why each transaction is out as one workbook. Esc stops what runs, or closes
// when nothing runs; closing stops first.
class ScanWindow : public QWidget
{
    Q_OBJECT
public:
    // connectionString is the main window's, accounts the list of its module.
    ScanWindow(const QString &connectionString, const QString &module,
               const QList<Account> &accounts, QWidget *parent = nullptr);

    [[nodiscard]] const QString &module() const { return m_module; }
    [[nodiscard]] bool running() const;   // the scan
    [[nodiscard]] FindingsSession *findings() const { return m_findings; }
    // One line per pair of the last check, for an export's summary.
    [[nodiscard]] QList<PairSummary> pairSummaries() const;

    QPushButton *btnStart;
    QPushButton *btnStop;
    QPushButton *btnResume;
    QPushButton *btnExportFindings;
    QProgressBar *pbAccounts;
    QLabel *lblPairs;
    QLabel *lblChecked;
    QLabel *lblUnbalanced;
    QLabel *lblTransactions;
    QLabel *lblTotal;
    QLabel *lblElapsed;
    QLabel *lblLeft;
    QLabel *lblStatus;
    QTableView *grdResults;
    PairChooser *pairChooser;
    PairSummaryTable *grdPairs;
    QAction *actShowInMain;       // in the grid's context menu
    QAction *actExportFindings;   // likewise, beside the grid's exports

signals:
    // "Show in main window" on a row of the main window's database: show that
    // account in "GO".
    void accountChosen(const QString &module, const QString &key);
    // "Show allocations…", a double-click or Enter on a row of any database: the
    // allocations behind the row's transaction, on a connection to the row's
    // database.
    void allocationsChosen(const QString &database, const Account &account,
                           std::optional<qint64> iFromRecID);

public slots:
    void btnStartClick();
    void btnStopClick();
    void btnResumeClick();
    void btnExportFindingsClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPairs();
    void createControls();
    void createGrid();
    void stateChanged(Session::State state);
    void showPairs();
    void showPair(int pair);
    void showFigures();
    void showButtons();
    void showRowAllocations(const QModelIndex &index);
    void showRowInMain(const QModelIndex &index);
    // The row's pair when it is of the main window's database.
    [[nodiscard]] bool ofMainDatabase(const QModelIndex &index) const;

    QString m_module;
    ScanSession *m_session;
    FindingsExport *m_export;
    FindingsSession *m_findings;   // the export's
    TableSortModel *m_sorted;
    bool m_stopHadFocus = false;   // Stop had the focus when it was pressed
};
