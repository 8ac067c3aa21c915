#pragma once

#include "data/Connection.h"
#include "frmMain/AccountSearch.h"
#include "frmMain/ResultStatus.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class AllocationsWindows;
class CloseUpComboBox;
class LookupCombo;
class Query;
class QueryModel;
class QLabel;
class QPushButton;
class QTableView;
class ScanWindow;
class StatementSession;
class StatusLabel;

// The main window: asks for a connection when first shown, then offers the
// accounts of the chosen module; "GO" lists the account's unbalanced transactions.
class TformMain : public QWidget
{
    Q_OBJECT
public:
    explicit TformMain(QWidget *parent = nullptr);
    ~TformMain() override;

    Connection con;
    Query *qLookup;         // the account list: dclink, account, name
    Query *q;               // the discrepancy query
    QueryModel *ds;         // q as the grid shows it

    // Controls.
    QLabel *Label1;
    QLabel *Label2;
    CloseUpComboBox *cbModule;
    LookupCombo *wwDBLookupCombo1;
    QPushButton *BitBtn1;
    QTableView *wwDBGrid1;
    StatusLabel *lblStatus;     // beside "GO": the connection, what runs, what the grid shows
    QPushButton *btnAllAccounts;   // checks every account of the listed module at once

public slots:
    void FormShow();
    void cbModuleCloseUp();
    void BitBtn1Click();
    void btnAllAccountsClick();
    // Makes the account of module with key the current one and runs "GO" for it,
    // loading module's account list first when the list holds the other one.
    void showAccount(const QString &module, const QString &key);
    // Opens account's allocations window (or raises it) with the transaction of
    // a result row selected: the row's iFromRecID, or none for a row without one.
    // The allocations window of account, on database when one is named (a row of
    // the scan of another database), else on this window's.
    void showAllocations(const QString &database, const Account &account,
                         std::optional<qint64> iFromRecID);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QueryModel *m_accounts;     // qLookup as the lookup box offers it
    StatementSession *m_statements;
    bool m_shown = false;
    bool m_closeWhenStopped = false;
    QPointer<QWidget> m_focusBeforeRun;
    bool m_goRunning = false;   // "GO" runs: the grid shows the result it replaces
    QStringList m_runStatus;    // brief, full: what the last statement's run says, if anything
    QString m_listModule;       // whose accounts qLookup holds: "AR" or "AP"
    AccountSearch m_search;     // type-ahead over qLookup
    std::optional<ResultStatus::Finding> m_finding;   // what the grid shows
    QMap<QString, QPointer<ScanWindow>> m_scans;      // the open scan of each module
    AllocationsWindows *m_allocationWindows;

    void createControls();
    void addKeys();
    void connectHandlers();
    void showCurrentAccount();
    void accountsChanged();
    [[nodiscard]] std::optional<Account> selectedAccount() const;
    void showStatus();
    void showRunStatus(const QString &brief, const QString &full);
    void runningChanged(bool running);
    [[nodiscard]] QString exportFileName() const;
    [[nodiscard]] QString exportSheetName() const;   // "AR C0001"
    void inform(const QString &text);
    void showRowAllocations(const QModelIndex &index);
};
