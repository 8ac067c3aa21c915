/*
 * Sends the account list and the discrepancy check from a worker thread and brings their outcome
 * back into the session. loadAccounts(), go() and goToAccount() refuse while a run is under way,
 * fill a Runs with the statements to send and hand it to start(). The work touches only that Runs;
 * runEnded() or runGivenUp() then takes it out of m_runs and gives the results to qLookup and q.
 * The status and export texts are worked out from m_finding, m_runStatus, m_checkedAt and the
 * connection's parameters.
 */
#include "frmMain/DiscrepancySession.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/StatementRun.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/ExportFileName.h"
#include "frmMain/ExportSource.h"
#include "frmMain/RunStatus.h"

#include <atomic>

// What one run sends: the account list, "GO", or the list and then "GO" for the
// account with key once the list holds it. The work fills in how each went; the
// session reads that once the work has ended.
struct DiscrepancySession::Runs
{
    // Null when only "GO" runs; check is null when only the list is loaded.
    std::shared_ptr<StatementRun> list;
    std::shared_ptr<StatementRun> check;
    std::optional<Account> account;   // what "GO" checks, when known before the list
    QString key;                      // after a list: the account "GO" checks
    QString missing;                  // after a list: what to say when it lacks key
    QStringList checkLines;           // after a list: q's first two lines for "GO"
    bool listOk = false;
    // Atomic because runGivenUp() reads it while the work may still be going on.
    std::atomic<bool> checkStarted = false;
    bool checkOk = false;
    qint64 checkMs = 0;
};

DiscrepancySession::DiscrepancySession(QObject *parent)
    : Session(parent)
    , qLookup(new Query(con, this))
    , q(new Query(con, this))
{
    qLookup->setObjectName(QStringLiteral("qLookup"));
    q->setObjectName(QStringLiteral("q"));
    DiscrepancyQuery::loadTemplate(*q);
    // The search belongs to the rows now in the list, so each change builds it anew; a closed list
    // gets an empty one.
    connect(qLookup, &Query::changed, this, [this] {
        m_search = qLookup->isOpen() ? AccountSearch(*qLookup) : AccountSearch();
    });
    connect(qLookup, &Query::currentRowChanged, this, &DiscrepancySession::statusChanged);
    connect(this, &Session::stateChanged, this, &DiscrepancySession::showState);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_runStatus = RunStatus::running(m_runTime.elapsed());
        emit statusChanged();
    });
}

// The queries hold a reference to con, a member that is gone before QObject
// deletes the children: they go first. A run under way owns what it uses.
DiscrepancySession::~DiscrepancySession()
{
    delete q;
    delete qLookup;
}

void DiscrepancySession::setConnectionString(const QString &text)
{
    con.setConnectionString(text);
    emit statusChanged();
}

// The connection belongs to the running statement until it ends.
void DiscrepancySession::refuseWhileRunning() const
{
    if (running())
        throw DatabaseError(QStringLiteral("Another statement is still running."));
}

void DiscrepancySession::prepareList(int moduleIndex)
{
    qLookup->close();
    AccountList::load(*qLookup, moduleIndex);
    // Set before the rows arrive, so code that compares m_listModule must also ask
    // qLookup->isOpen(), as go() and goToAccount() do.
    m_listModule = AccountList::moduleOf(moduleIndex);
}

void DiscrepancySession::loadAccounts(int moduleIndex)
{
    // Asked first: prepareList() would close the list a running statement is to fill.
    refuseWhileRunning();
    prepareList(moduleIndex);
    auto runs = std::make_shared<Runs>();
    runs->list = qLookup->prepareOpen();
    start(runs);
}

QString DiscrepancySession::go(const QString &moduleText)
{
    refuseWhileRunning();
    // With the list closed there is no module to compare; prepare() below then throws because no
    // account is current.
    if (qLookup->isOpen()) {
        if (QString refusal = AccountList::moduleMismatch(moduleText, m_listModule);
            !refusal.isEmpty())
            return refusal;
    }
    // Kept now, since the user may pick another row while the check runs and the finding must name
    // the account checked.
    const std::optional<Account> account = selectedAccount();
    try {
        DiscrepancyQuery::prepare(*q, *qLookup, moduleText);
    } catch (...) {
        // The grid is empty now: the status must not name an earlier result.
        q->close();
        setFailed(account);
        throw;
    }
    auto runs = std::make_shared<Runs>();
    runs->check = q->prepareOpen();
    runs->account = account;
    start(runs);
    return {};
}

QString DiscrepancySession::goToAccount(const QString &module, const QString &key)
{
    refuseWhileRunning();
    const QString missing =
        QStringLiteral("The %1 account list no longer holds the account with key %2;"
                       " choose the module again to reload it.").arg(module, key);
    // The list at hand will do when it is open and of the right module; otherwise list and check
    // go out as one run.
    if (m_listModule == module && qLookup->isOpen()) {
        const int row = AccountList::rowOfKey(*qLookup, key);
        if (row < 0)
            return missing;
        qLookup->setCurrentRow(row);
        return go(module);
    }
    auto runs = std::make_shared<Runs>();
    runs->key = key;
    runs->missing = missing;
    // accountLine() throws for a key that is no INT, here still before prepareList() closes the
    // list on display.
    runs->checkLines = {DiscrepancyQuery::accountLine(key), DiscrepancyQuery::moduleLine(module)};
    // Changed in a copy: q keeps its own SQL until checkEnded(), so a reloaded list without the
    // key leaves those lines alone.
    QStringList lines = q->sql();
    lines[0] = runs->checkLines[0];
    lines[1] = runs->checkLines[1];
    prepareList(AccountList::moduleIndex(module));
    runs->list = qLookup->prepareOpen();
    runs->check = q->prepareOpen();
    runs->check->sql = lines.join(QStringLiteral("\r\n"));
    start(runs);
    return {};
}

void DiscrepancySession::start(const std::shared_ptr<Runs> &runs)
{
    m_runs = runs;
    m_notice.clear();
    // The work holds its own share of runs and not the session, so it can go on after runGivenUp()
    // has let go.
    startRun([runs](Cancellation &cancellation, const BackgroundTask::Post &) {
        if (runs->list) {
            runs->list->execute(cancellation);
            runs->listOk = true;
            // Ends here for a plain list load and for a key the new rows lack; checkStarted then
            // stays false and the old finding stands.
            if (!runs->check || AccountList::rowOfKey(runs->list->result, runs->key) < 0)
                return;
            runs->check->link = runs->list->link;
        }
        // Raised before execute(), so a check that throws still reaches checkEnded() and counts as
        // failed.
        runs->checkStarted = true;
        QElapsedTimer timer;
        timer.start();
        runs->check->execute(cancellation);
        runs->checkMs = timer.elapsed();
        runs->checkOk = true;
    });
}

Session::End DiscrepancySession::runEnded(const std::exception_ptr &error)
{
    // Emptied first: the calls below can emit statusChanged, and status() must no longer see a
    // check that is pending.
    const std::shared_ptr<Runs> runs = std::exchange(m_runs, nullptr);
    // The list goes first: checkEnded() may need the current row that listEnded() sets.
    if (runs->list)
        listEnded(*runs);
    if (runs->checkStarted)
        checkEnded(*runs);
    // Rows that arrived count, even when a stop was asked for as they came.
    return error ? Session::runEnded(error) : End{};
}

void DiscrepancySession::listEnded(const Runs &runs)
{
    qLookup->finishOpen(*runs.list, runs.listOk);
    if (!runs.listOk || !runs.check)
        return;
    const int row = AccountList::rowOfKey(*qLookup, runs.key);
    if (row < 0)
        m_notice = runs.missing;
    else
        qLookup->setCurrentRow(row);
}

void DiscrepancySession::checkEnded(const Runs &runs)
{
    // Only now does q take over the two lines that were sent, so its SQL matches the rows it is
    // about to hold.
    if (!runs.checkLines.isEmpty()) {
        q->setLine(0, runs.checkLines[0]);
        q->setLine(1, runs.checkLines[1]);
    }
    q->finishOpen(*runs.check, runs.checkOk);
    m_checkedAt = QDateTime::currentDateTime();
    // After a list reload account is unset, and the row listEnded() made current is the account
    // checked.
    const std::optional<Account> account = runs.account ? runs.account : selectedAccount();
    if (account && runs.checkOk)
        setFinding(ResultStatus::found(*account, *q, runs.checkMs));
    else
        setFailed(account);
}

// The run goes on unobserved with its link; the connection connects anew.
void DiscrepancySession::runGivenUp()
{
    const std::shared_ptr<Runs> runs = std::exchange(m_runs, nullptr);
    if (runs->list)
        qLookup->finishOpen(*runs->list, false);
    if (runs->checkStarted) {
        q->finishOpen(*runs->check, false);
        setFailed(runs->account ? runs->account : selectedAccount());
    }
    con.adopt(nullptr);
}

void DiscrepancySession::showState(State state)
{
    // Each new state stops the ticking; only Running starts it again, with 0 shown until the first
    // tick a second later.
    m_tick.stop();
    switch (state) {
    case State::Running:
        m_runTime.start();
        m_tick.start();
        m_runStatus = RunStatus::running(0);
        break;
    case State::Stopping:
        m_runStatus = RunStatus::cancelling();
        break;
    case State::Stopped:
        m_runStatus = RunStatus::stopped(stopGivenUp());
        break;
    default:
        m_runStatus = {};
    }
    emit statusChanged();
}

void DiscrepancySession::setFinding(const std::optional<ResultStatus::Finding> &finding)
{
    m_finding = finding;
    emit statusChanged();
}

void DiscrepancySession::setFailed(const std::optional<Account> &account)
{
    // Without an account there is nothing to name as failed, so the finding is cleared.
    setFinding(account ? std::optional(ResultStatus::Finding{.account = *account,
                                                             .failed = true})
                       : std::nullopt);
}

std::optional<Account> DiscrepancySession::selectedAccount() const
{
    if (!qLookup->isOpen() || qLookup->currentRow() < 0)
        return std::nullopt;
    return Account{.module = m_listModule,
                   .key = qLookup->fieldAsText(AccountList::keyColumn),
                   .code = qLookup->fieldAsText(AccountList::codeColumn),
                   .name = qLookup->fieldAsText(AccountList::nameColumn)};
}

ResultStatus::Text DiscrepancySession::status() const
{
    // A run comes before the finding, the finding before the connection.
    if (!m_runStatus.brief.isEmpty()) {
        // While "GO" runs, the grid still shows the result it replaces.
        if (m_runs && m_runs->check && q->isOpen() && m_finding) {
            const QString shown = m_finding->account.module + u' ' + m_finding->account.code;
            return {RunStatus::replacingBrief(m_runStatus.brief, shown),
                    RunStatus::replacingFull(m_runStatus.full, shown)};
        }
        return m_runStatus;
    }
    if (m_finding)
        return ResultStatus::finding(*m_finding, selectedAccount());
    if (!con.params().isEmpty())
        return ResultStatus::connected(con.params());
    return {};
}

std::optional<qint64> DiscrepancySession::transactionOfRow(int row) const
{
    const int column = q->columnIndex(QStringLiteral("iFromRecID"));
    // iFromRecID is NULL for a transaction with a total only in cte_from, and column is negative
    // when q has no such column; both give none.
    const QVariant key = column < 0 ? QVariant() : q->value(row, column);
    return key.isNull() ? std::nullopt : std::optional(key.toLongLong());
}

QString DiscrepancySession::exportFileName() const
{
    if (!m_finding)
        return QStringLiteral("unbalanced.csv");
    const QString database =
        ConnectionString::paramValue(con.params(), ConnectionKeys::database);
    // An empty database name drops out, which leaves AR-C0001-unbalanced.csv.
    return ExportFileName::of({database, m_finding->account.module, m_finding->account.code},
                              QStringLiteral("unbalanced"), QStringLiteral("csv"));
}

WorkbookSource DiscrepancySession::exportSource() const
{
    return ExportSource::ofAccount(con.params(), m_finding ? m_finding->account : Account(),
                                   m_checkedAt);
}

QString DiscrepancySession::exportSheetName() const
{
    return m_finding ? m_finding->account.module + u' ' + m_finding->account.code
                     : QStringLiteral("unbalanced");
}
