#pragma once

#include "frmMain/Account.h"
#include "widgets/WaitCursor.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class AllocationsWindows;
class CloseUpComboBox;
class DiscrepancySession;
class LookupCombo;
class QueryModel;
class QLabel;
class QPushButton;
class QTableView;
class ScanWindow;
class StatusLabel;

// The main window: asks for a connection when first shown, then offers the
// accounts of the chosen module; "GO" lists the account's unbalanced transactions.
// Its session does the work (the connection, the account list, "GO"); the window
// hands it what the controls say and draws what it reports.
class TformMain : public QWidget
{
    Q_OBJECT
public:
    explicit TformMain(QWidget *parent = nullptr);
    ~TformMain() override;

    DiscrepancySession *session;   // con, qLookup (the account list) and q ("GO")
    QueryModel *ds;                // q as the grid shows it

    // Controls.
    QLabel *Label1;
    QLabel *Label2;
    CloseUpComboBox *cbModule;
    LookupCombo *wwDBLookupCombo1;
    QPushButton *BitBtn1;
    QTableView *wwDBGrid1;
    StatusLabel *lblStatus;     // beside "GO": the connection, what runs, what the grid shows
    QLabel *lblStatusLine;      // below the grid, the whole status when lblStatus is too narrow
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
    bool m_shown = false;
    QPointer<QWidget> m_focusBeforeRun;
    std::optional<WaitCursor> m_wait;                // while the session runs
    QMap<QString, QPointer<ScanWindow>> m_scans;      // the open scan of each module
    AllocationsWindows *m_allocationWindows;

    void createControls();
    void addKeys();
    void connectHandlers();
    void showCurrentAccount();
    void accountsChanged();
    void showStatus();
    void showStatusLine(bool shown);
    void sessionStateChanged();
    void showRowAllocations(const QModelIndex &index);
};
