#pragma once

#include "data/Connection.h"
#include "frmMain/Account.h"
#include "frmMain/AccountSearch.h"
#include "frmMain/ResultStatus.h"
#include "sessions/Session.h"
#include "workbook/SourceSheet.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <memory>
#include <optional>

class Query;

// The main window's work with the accounting database: the account list of a
// module and "GO", one statement at a time, each sent from a thread of its own
// (Query::prepareOpen()) while the window keeps answering; stop() cancels it.
// Owns the connection both run on, the account list, the discrepancy query and
// the last finding, and says what the status beside "GO" shows: where it is
// connected, what runs and for how long, what the grid shows.
//
// A stop the server does not confirm is given up (Session): the queries close
// and the connection lets go of its link, so the next statement connects anew.
class DiscrepancySession : public Session
{
    Q_OBJECT
public:
    explicit DiscrepancySession(QObject *parent = nullptr);
    ~DiscrepancySession() override;

    Connection con;
    Query *qLookup;   // the account list: dclink, account, name
    Query *q;         // the discrepancy query

    // The connection string chosen at start-up; the first statement connects.
    void setConnectionString(const QString &text);

    // The next three start a run; each throws DatabaseError while one is under way.
    // Reloads the account list of the module box's item index; the list is empty
    // until the rows arrive.
    void loadAccounts(int moduleIndex);
    // "GO": the current account of the list, with moduleText as the module. The
    // grid keeps the last result until the new one arrives. Returns why nothing
    // was sent (moduleText is not the list's module: one ledger's key must not be
    // checked in the other), empty when "GO" runs. Throws DatabaseError, leaving
    // q closed, when there is no current account or its key is not an integer.
    [[nodiscard]] QString go(const QString &moduleText);
    // Makes the account of module with key the current one and runs "GO" for it,
    // loading module's account list first when the list holds the other one (or
    // none). Returns why nothing was started, empty when something was.
    [[nodiscard]] QString goToAccount(const QString &module, const QString &key);

    [[nodiscard]] const QString &listModule() const { return m_listModule; }
    [[nodiscard]] std::optional<Account> selectedAccount() const;
    // What the grid shows: the account of the last "GO" and what was found.
    [[nodiscard]] const std::optional<ResultStatus::Finding> &finding() const
    {
        return m_finding;
    }
    // Type-ahead: the row of the account typed, -1 when none.
    [[nodiscard]] int findAccount(QStringView typed) const { return m_search.find(typed); }
    // The status beside "GO".
    [[nodiscard]] ResultStatus::Text status() const;
    // The transaction of a row of q: its iFromRecID, none when it has none.
    [[nodiscard]] std::optional<qint64> transactionOfRow(int row) const;
    // What an export of the grid is offered as:
    // "DemoAccounts-AR-C0001-unbalanced.csv", and the workbook's sheet, "AR C0001".
    [[nodiscard]] QString exportFileName() const;
    [[nodiscard]] QString exportSheetName() const;
    // Where the grid's rows came from: the connection, the account of the last
    // "GO" and when its answer came.
    [[nodiscard]] WorkbookSource exportSource() const;
    // What the last run has to tell that is no failure (goToAccount's account is
    // not in the reloaded list); empty otherwise.
    [[nodiscard]] const QString &notice() const { return m_notice; }

signals:
    void statusChanged();   // status() says something else now

protected:
    End runEnded(const std::exception_ptr &error) override;
    void runGivenUp() override;

private:
    struct Runs;

    void refuseWhileRunning() const;
    void prepareList(int moduleIndex);
    void start(const std::shared_ptr<Runs> &runs);
    void listEnded(const Runs &runs);
    void checkEnded(const Runs &runs);
    void showState(State state);
    void setFinding(const std::optional<ResultStatus::Finding> &finding);
    void setFailed(const std::optional<Account> &account);   // "GO" failed: nothing shown

    QString m_listModule;   // whose accounts qLookup holds: "AR" or "AP"
    AccountSearch m_search;
    std::optional<ResultStatus::Finding> m_finding;
    QDateTime m_checkedAt;   // when the last "GO" answered
    QString m_notice;
    std::shared_ptr<Runs> m_runs;   // the statements of the run under way
    ResultStatus::Text m_runStatus;
    QElapsedTimer m_runTime;
    QTimer m_tick;   // the running status's time, each second
};
