#pragma once

#include "allocations/AllocationsFound.h"
#include "allocations/AllocationsSession.h"
#include "allocations/AllocationsTables.h"
#include "frmMain/ResultStatus.h"
#include "workbook/SourceSheet.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTableView;
class ResultTableModel;

// Why an account's transactions do not balance: its unbalanced transactions with
// their sums and posted rows above, the selected one's allocation rows with each
// counterpart's posted row below. Reads them on a connection of its own (an
// AllocationsSession), so the window and the main window answer meanwhile; Esc
// stops, or closes when nothing is read, closing stops first, F5 reads again.
class AllocationsWindow : public QWidget
{
    Q_OBJECT
public:
    // connectionString is the main window's; the database names the window.
    AllocationsWindow(const QString &connectionString, const Account &account,
                      QWidget *parent = nullptr);

    [[nodiscard]] const Account &account() const { return m_account; }
    [[nodiscard]] bool running() const { return m_session->running(); }
    // Selects the transaction a row of the main grid stands for (see
    // AllocationsTables::indexFor), now or once the rows are read.
    void selectTransaction(std::optional<qint64> iFromRecID);

    QLabel *lblStatus;
    QPushButton *btnRefresh;
    QTableView *grdTransactions;
    QLabel *lblFindings;   // the selected transaction's findings, whole
    QLabel *lblAllocations;
    QTableView *grdAllocations;

public slots:
    void btnRefreshClick();

private:
    void createControls();
    void stateChanged(Session::State state);
    void take(const AllocationsFound &found);
    void selectWanted();
    void showTransaction();
    // What a grid's export is offered under: this window's account, the
    // transaction when one is named, and what the file holds.
    [[nodiscard]] QString exportName(const QString &transaction, const QString &holds) const;

    Account m_account;
    QString m_database;   // the connection's; names the window and its exports
    WorkbookSource m_source;   // what a workbook says of where its rows came from
    AllocationsSession *m_session;
    ResultTableModel *m_transactions;
    ResultTableModel *m_allocations;
    // What a workbook holds besides the transactions: every allocation row, and the
    // posted rows of the transactions and their counterparts.
    ResultTableModel *m_allAllocations;
    ResultTableModel *m_posted;
    AllocationsFound m_found;
    QList<AllocationsTables::Transaction> m_transactionRows;
    QList<QStringList> m_findings;   // of each of m_transactionRows
    std::optional<qint64> m_wanted;   // the transaction to select once read
};
