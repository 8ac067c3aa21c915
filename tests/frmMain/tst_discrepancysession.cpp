// The main window's session without the window, through the real stack to the TDS
// test server on 127.0.0.1: the account list and "GO" off the caller's thread, the
// status it gives meanwhile, Esc on a server that confirms the stop and on one that
// does not (given up after a short limit), one statement at a time, and the way
// from a scanned account to "GO" in one run.

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/DiscrepancySession.h"
#include "sessions/BackgroundTask.h"
#include "support/AllocationServer.h"
#include "support/GoSteps.h"
#include "tdsserver/DiscrepancyOracle.h"

#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;
using tds::DiscrepancyOracle;
using State = Session::State;

namespace {

// Keeps the "not confirmed" row of stop() quick, and is also the least time that row must take
// before the session gives up.
constexpr int shortGiveUpMs = 100;

// Runs the event loop while it waits, so a session whose work ends on another thread can take in
// the result. False after 20 seconds, hence the QVERIFY around each call.
bool waitIdle(const Session &session)
{
    return QTest::qWaitFor([&] { return !session.running(); }, 20000);
}

// The text the server's log must hold after a list was loaded: the lines joined by CR LF. Index 0
// is AR, 1 is AP.
QString accountsBatch(int moduleIndex)
{
    return AccountList::sqlLines(moduleIndex).join(QStringLiteral("\r\n"));
}

} // namespace

// The tests share one server, so its faults and log are reset before each test and its leftover
// work is ended after each. Most make a session, start a statement, wait until it is idle and then
// compare both sides: the session's state and texts, and the batches and logins the server logged.
class TestDiscrepancySession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listThenGo();
    void failureIsTheServersWord();
    void nothingSelected();
    void stop_data();
    void stop();
    void oneAtATime();
    void goToAccount_data();
    void goToAccount();

private:
    // A session connected to database with the AR accounts loaded.
    void open(DiscrepancySession &session, const QString &database = QStringLiteral("Acc"));

    AllocationServer m_server;
};

void TestDiscrepancySession::init()
{
    // Without this a delay set by one test would hold up the statements of the next.
    m_server.server.setFaults({});
    m_server.server.clearLog();
}

// Work left behind ends once the server lets go of it.
void TestDiscrepancySession::cleanup()
{
    m_server.server.stop();
    // The server must be down while this waits: a batch held back for ten minutes would otherwise
    // outlast the 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::unfinished(), 0, 20000);
    // The same port again, as the tests build their connection strings from it.
    m_server.server.start(m_server.port);
}

// A QVERIFY or QCOMPARE that fails in here leaves only this helper; the test is marked as failed,
// but the caller's next lines still run.
void TestDiscrepancySession::open(DiscrepancySession &session, const QString &database)
{
    session.con.setParams(m_server.params(database));
    session.loadAccounts(0);
    QVERIFY(waitIdle(session));
    QCOMPARE(session.state(), State::Finished);
}

void TestDiscrepancySession::listThenGo()
{
    DiscrepancySession session;
    // Set up before the connection string, so the count of 4 further down also shows that setting
    // the connection parameters changes no state.
    QSignalSpy states(&session, &Session::stateChanged);
    session.setConnectionString(QStringLiteral("DriverID=MSSQL;SERVER=127.0.0.1,%1;"
                                               "OSAuthent=No;User_Name=checker;"
                                               "DATABASE=Acc").arg(m_server.port));
    QCOMPARE(session.status().full,
             QStringLiteral("Connected to Acc on 127.0.0.1,%1 as checker.").arg(m_server.port));
    session.con.setParams(m_server.params(QStringLiteral("Acc")));

    session.loadAccounts(1);
    // Read before the event loop runs again: loadAccounts() only starts the work, and the state is
    // Running by the time it returns.
    QCOMPARE(session.state(), State::Running);
    QCOMPARE(session.status().full, QStringLiteral("Running 0:00 \u2014 Esc stops"));
    QVERIFY(!session.qLookup->isOpen());   // empty until the rows arrive
    QVERIFY(waitIdle(session));
    QCOMPARE(session.listModule(), QStringLiteral("AP"));
    QCOMPARE(session.qLookup->rowCount(), 1);
    QCOMPARE(session.selectedAccount()->code, QStringLiteral("SUP10"));
    QCOMPARE(session.findAccount(u"sup"), 0);

    // An empty text means that "GO" was started; otherwise the text is the reason for refusing it.
    QCOMPARE(session.go(QStringLiteral("AP")), QString());
    QVERIFY(waitIdle(session));
    QCOMPARE(session.state(), State::Finished);
    QCOMPARE(session.q->rowCount(), 2);
    QCOMPARE(session.finding()->account.code, QStringLiteral("SUP10"));
    QCOMPARE(session.finding()->transactions, 2);
    QVERIFY2(session.status().full.startsWith(
                 QStringLiteral("AP SUP10 Supplier Ltd: 2 transactions out of balance")),
             qPrintable(session.status().full));
    // The exact batches in order: the list first, then "GO" with the key of the selected account,
    // 10, as a bare number and the module in quotes.
    QCOMPARE(m_server.server.batches(),
             (QStringList{accountsBatch(1), DiscrepancyOracle::batch("10", "'AP'")}));
    QCOMPARE(states.size(), 4);   // Running, Finished, twice
    QVERIFY(session.con.connected());
    QCOMPARE(m_server.server.logins().size(), 1);   // both on the one connection

    // The typed module must be the list's: nothing is sent otherwise.
    QCOMPARE(session.go(QStringLiteral("AR")),
             QStringLiteral("The account list holds AP accounts. Choose AR in the Module"
                            " list to load its accounts."));
    // A refusal is no failure: the state stays as the last run left it, and the count of "GO"
    // batches stays 1.
    QCOMPARE(session.state(), State::Finished);
    QCOMPARE(m_server.goBatches(), 1);
}

void TestDiscrepancySession::failureIsTheServersWord()
{
    DiscrepancySession session;
    // The account list loads from this database, so open() passes; only "GO" meets the object that
    // isn't there.
    open(session, QStringLiteral("NoPostAR"));
    QCOMPARE(session.go(QStringLiteral("AR")), QString());
    QVERIFY(waitIdle(session));
    QCOMPARE(session.state(), State::Failed);
    QCOMPARE(session.message(), QStringLiteral("Invalid object name 'dbo.PostAR'."));
    QVERIFY(!session.q->isOpen());
    // The finding outlives the failure, so the status can still name the account whose check
    // failed.
    QVERIFY(session.finding()->failed);
    QCOMPARE(session.status().brief, QStringLiteral("AR BAL01 Balanced Ltd\ncheck failed"));
    QVERIFY(session.notice().isEmpty());
}

// Refused before anything is sent: the grid's last result goes, the status says so.
void TestDiscrepancySession::nothingSelected()
{
    DiscrepancySession session;
    open(session);
    QCOMPARE(session.go(QStringLiteral("AR")), QString());
    QVERIFY(waitIdle(session));
    // There has to be an open result first, or the check below that it is closed would prove
    // nothing.
    QVERIFY(session.q->isOpen());
    m_server.server.clearLog();

    // With the list closed no account is selected, though the session is still connected.
    session.qLookup->close();
    QVERIFY(!succeeds([&] { (void)session.go(QStringLiteral("AR")); }));
    QCOMPARE(session.state(), State::Finished);
    QVERIFY(!session.q->isOpen());
    QVERIFY(!session.finding());
    QVERIFY(m_server.server.batches().isEmpty());
}

// Both rows end in Stopped; they differ in the texts, in whether the connection survives and in
// the logins the next "GO" needs.
void TestDiscrepancySession::stop_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QString>("full");
    QTest::newRow("confirmed") << true << "The statement was cancelled."
                               << "The statement was cancelled.";
    QTest::newRow("not confirmed")
        << false << "Cancelled.\nConnection closed."
        << "The statement was cancelled; the server did not confirm in time, so the"
           " connection was closed.";
}

// Esc stops the statement; one the server does not confirm is given up after the
// session's limit, the connection closed, and the next "GO" connects anew.
void TestDiscrepancySession::stop()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, brief);
    QFETCH(QString, full);
    DiscrepancySession session;
    session.setGiveUpMs(shortGiveUpMs);
    open(session);
    QCOMPARE(session.go(QStringLiteral("AR")), QString());
    QVERIFY(waitIdle(session));
    // Ten minutes, far beyond the 20 seconds of waitIdle(), so only stop() can end this statement.
    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = !confirmed});
    // Drops the batches of the first "GO"; the wait below would otherwise be satisfied before the
    // second one has arrived.
    m_server.server.clearLog();

    QCOMPARE(session.go(QStringLiteral("AR")), QString());
    // Stopping only once the server holds the batch makes sure that there is a running statement
    // to cancel.
    QVERIFY(QTest::qWaitFor([&] { return !m_server.server.batches().isEmpty(); }, 20000));
    // The grid still shows the result that "GO" replaces.
    const QRegularExpression replacing(
        QStringLiteral("^Running \\d+:\\d\\d \u2014 Esc stops. Until it ends, the grid shows"
                       " the last result, of AR BAL01.$"));
    QVERIFY2(replacing.match(session.status().full).hasMatch(),
             qPrintable(session.status().full));
    // Started before stop(), so the time measured can't come out shorter than the session's limit.
    QElapsedTimer timer;
    timer.start();
    session.stop();
    session.stop();   // once is enough
    // stop() doesn't wait for the server: the state is Stopping until the event loop has run and
    // the work has ended.
    QCOMPARE(session.state(), State::Stopping);
    QCOMPARE(session.status().brief, QStringLiteral("Cancelling\u2026\ngrid: AR BAL01, being"
                                                    " replaced"));
    QVERIFY(waitIdle(session));
    QCOMPARE(session.state(), State::Stopped);
    QCOMPARE(session.stopGivenUp(), !confirmed);
    if (!confirmed)
        QVERIFY(timer.elapsed() >= shortGiveUpMs);
    QCOMPARE(session.status().brief, brief);
    QCOMPARE(session.status().full, full);
    QVERIFY(!session.q->isOpen());
    QVERIFY(session.finding()->failed);
    QCOMPARE(session.con.connected(), confirmed);
    // One attention although stop() was called twice. QTRY allows for the server counting it a
    // little after the session is idle.
    if (confirmed)
        QTRY_COMPARE(m_server.server.attentions(), 1);

    m_server.server.setFaults({});
    m_server.server.clearLog();
    QCOMPARE(session.go(QStringLiteral("AR")), QString());
    QVERIFY(waitIdle(session));
    QCOMPARE(session.state(), State::Finished);
    QVERIFY(session.q->isOpen());
    // The log was cleared just before: a confirmed stop kept the connection, so no login; after
    // giving up, one new login.
    QCOMPARE(m_server.server.logins().size(), confirmed ? 0 : 1);
    // Without its first letter the word matches both "Cancelled" and "cancelled", so no trace of
    // the stop may remain.
    QVERIFY(!session.status().full.contains(QStringLiteral("ancel")));
}

void TestDiscrepancySession::oneAtATime()
{
    DiscrepancySession session;
    open(session);
    m_server.server.setFaults({.batchDelayMs = 600000});
    session.loadAccounts(0);
    // Gives the message of the DatabaseError that start throws, or an empty text if it throws
    // none, which then fails the comparison.
    const auto refused = [&](const std::function<void()> &start) {
        try {
            start();
        } catch (const DatabaseError &error) {
            return error.message();
        }
        return QString();
    };
    const QString running = QStringLiteral("Another statement is still running.");
    QCOMPARE(refused([&] { session.loadAccounts(1); }), running);
    QCOMPARE(refused([&] { (void)session.go(QStringLiteral("AR")); }), running);
    QCOMPARE(refused([&] { (void)session.goToAccount(QStringLiteral("AR"), "10"); }), running);
    session.stop();
    QVERIFY(waitIdle(session));
    // Still AR from open(): neither the refused load of AP nor the stopped reload changed the
    // module of the list.
    QCOMPARE(session.listModule(), QStringLiteral("AR"));
}

// batches is what goToAccount() itself may send. Key 30 with AP listed takes two, the AR list and
// then "GO"; key 77 with AR listed takes none, as the list at hand already shows that it is
// missing.
void TestDiscrepancySession::goToAccount_data()
{
    QTest::addColumn<int>("listed");     // the module the list holds first
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("batches");
    QTest::addColumn<QString>("notice");

    const QString missing = QStringLiteral("The AR account list no longer holds the account"
                                           " with key 77; choose the module again to"
                                           " reload it.");
    QTest::newRow("listed: GO at once")
        << 0 << "30" << QStringList{DiscrepancyOracle::batch("30", "'AR'")} << "";
    QTest::newRow("other ledger listed: list, then GO in the same run")
        << 1 << "30" << QStringList{accountsBatch(0), DiscrepancyOracle::batch("30", "'AR'")}
        << "";
    QTest::newRow("listed, key gone") << 0 << "77" << QStringList{} << missing;
    QTest::newRow("other ledger listed, key gone: the list only")
        << 1 << "77" << QStringList{accountsBatch(0)} << missing;
}

void TestDiscrepancySession::goToAccount()
{
    QFETCH(int, listed);
    QFETCH(QString, key);
    QFETCH(QStringList, batches);
    QFETCH(QString, notice);
    DiscrepancySession session;
    session.con.setParams(m_server.params(QStringLiteral("Acc")));
    session.loadAccounts(listed);
    QVERIFY(waitIdle(session));
    m_server.server.clearLog();
    // Made after the first load, so that it counts only the changes goToAccount() causes.
    QSignalSpy states(&session, &Session::stateChanged);

    const QString refusal = session.goToAccount(QStringLiteral("AR"), key);
    QVERIFY(waitIdle(session));
    // The same text comes by two ways: returned at once if the list is already loaded, or through
    // notice() if the list had to be fetched before the key was found missing.
    QCOMPARE(refusal.isEmpty() ? session.notice() : refusal, notice);
    QCOMPARE(m_server.server.batches(), batches);
    // Running and Finished once, even where two batches were sent: the list and "GO" don't count
    // as separate runs.
    QCOMPARE(states.size(), batches.isEmpty() ? 0 : 2);   // one run
    QCOMPARE(session.listModule(), QStringLiteral("AR"));
    if (!notice.isEmpty()) {
        QCOMPARE(session.q->sql(), DiscrepancyQuery::templateLines());   // nothing sent
        QVERIFY(!session.finding());
        return;
    }
    // The list's current row has moved to the account asked for, and "GO" ran with its key.
    QCOMPARE(session.qLookup->fieldAsText(QStringLiteral("dclink")), key);
    QCOMPARE(session.q->sql().at(0), QStringLiteral("DECLARE @Dclink INT = 30"));
    QCOMPARE(session.q->rowCount(), 4);
    QCOMPARE(session.finding()->account.code, QStringLiteral("RND01"));
}

QTEST_MAIN(TestDiscrepancySession)
#include "tst_discrepancysession.moc"
