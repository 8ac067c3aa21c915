// The scan's session checking several databases and both ledgers in one run,
// without any window, against the TDS test server on 127.0.0.1: two accounting
// databases with different broken accounts and databases that are skipped (not an
// accounting database, one that cannot be opened, one dropped during the run), Stop
// then Resume going on from the first pair and account not checked, and what its
// window shows of the run: a title that says what it checks, one progress that
// only goes forward, the time left; and the server's database list, a session too.

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "scan/ScanModel.h"
#include "scan/ScanPairs.h"
#include "scan/ScanSession.h"
#include "scan/ServerDatabases.h"
#include "sessions/BackgroundTask.h"
#include "support/AllocationServer.h"
#include "support/GoSteps.h"
#include "tdsserver/DemoDatabases.h"

#include <QtTest>

#include <algorithm>

using namespace TestSupport;
using State = Session::State;
using PairState = PairSummary::State;

namespace {

constexpr int scanTimeoutMs = 120000;
const QString &demo = tds::demodatabases::accounts;
const QString &trading = tds::demodatabases::trading;
const QString &payroll = tds::demodatabases::payroll;

QString code(const QString &prefix, int dclink)
{
    return prefix + QStringLiteral("%1").arg(dclink, 4, 10, QChar(u'0'));
}

// The accounts the scripts break, by (database, module), from their own rules.
QStringList brokenAccounts(const QString &database, const QString &module)
{
    const bool ar = module == u"AR";
    QStringList codes;
    if (database == demo) {
        for (int d = 1; d <= (ar ? 300 : 200); d += 10)
            codes.append(code(ar ? "C" : "S", d));
        if (ar)
            codes.append(code("C", 300));   // sums that round apart on the server alone
    } else if (database == trading) {
        for (int d = 1; d <= (ar ? 80 : 40); ++d) {
            if (ar ? d % 8 == 3 : d % 5 == 2)
                codes.append(code(ar ? "T" : "U", d));
        }
    }
    return codes;
}

// The codes of the accounts a pair found out of balance, each once, in list order.
QStringList foundAccounts(const ScanModel &model, int pair)
{
    QStringList codes;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.pairOfRow(row) != pair)
            continue;
        const QString code = model.accountOfRow(row).code;
        if (codes.isEmpty() || codes.last() != code)
            codes.append(code);
    }
    return codes;
}

// Which accounts each pair's blocks checked, in the order they came.
struct Checked
{
    QHash<int, QList<int>> accounts;

    explicit Checked(ScanSession &session)
    {
        QObject::connect(&session, &ScanSession::blockChecked, &session,
                         [this](int pair, const ScanBlock &block) {
                             for (int i = block.first; i < block.first + block.count; ++i)
                                 accounts[pair].append(i);
                         });
    }

    // Every account of the pair once, in order.
    [[nodiscard]] bool once(int pair, int count) const
    {
        QList<int> expected;
        for (int i = 0; i < count; ++i)
            expected.append(i);
        return accounts.value(pair) == expected;
    }
};

[[nodiscard]] bool ends(const ScanSession &session)
{
    return QTest::qWaitFor([&session] { return !session.running(); }, scanTimeoutMs);
}

} // namespace

class TestServerScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void chosenPairsAndTheirConnections();
    void checksEveryPairAndSkipsTheOthers();
    void databaseDroppedDuringTheRunIsSkipped();
    void namesNoConnectionStringCarries_data();
    void namesNoConnectionStringCarries();
    void resumeGoesPastASkippedDatabase();
    void stopThenResumeChecksEveryAccountOnce();
    void failureEndsTheRunAndResumeGoesOn();
    void whatTheWindowShows();
    void databaseListIsASession();

private:
    // A session with the main window on the demo database's list of module (unless
    // given another), which is not read again.
    [[nodiscard]] ScanSession *session(QObject *parent,
                                       const QString &module = QStringLiteral("AR"),
                                       std::optional<QList<Account>> accounts = {});

    AllocationServer m_server;
    QHash<QString, QList<Account>> m_demoAccounts;   // by module
};

void TestServerScan::initTestCase()
{
    tds::demodatabases::addAll(m_server.server);
    Connection connection;
    connection.setParams(m_server.params(demo));
    Query lookup(connection);
    for (const QString module : {"AR", "AP"}) {
        QVERIFY(loadAccounts(lookup, module));
        m_demoAccounts.insert(module, AccountList::accounts(lookup, module));
    }
}

void TestServerScan::init()
{
    m_server.server.setFaults({});
    m_server.server.clearLog();
}

ScanSession *TestServerScan::session(QObject *parent, const QString &module,
                                     std::optional<QList<Account>> accounts)
{
    return new ScanSession(ConnectionString::produce(m_server.params(demo)), module,
                           accounts.value_or(m_demoAccounts.value(module)), parent);
}

void TestServerScan::chosenPairsAndTheirConnections()
{
    QCOMPARE(ScanPairs::chosen({demo, payroll}, {"AR", "AP"}),
             (QList<ScanPair>{{demo, "AR"}, {demo, "AP"}, {payroll, "AR"}, {payroll, "AP"}}));
    // Only the database changes, whatever the case of its key.
    const QString main = QStringLiteral("DriverID=MSSQL;SERVER=127.0.0.1,1433;User_Name=u;"
                                        "Password={p;w};database=First;MARS=yes");
    QCOMPARE(ConnectionString::withDatabase(main, QStringLiteral("Other;Db")),
             QStringLiteral("DriverID=MSSQL;SERVER={127.0.0.1,1433};User_Name=u;Password={p;w};"
                            "MARS=yes;DATABASE={Other;Db}"));
}

// Two accounting databases, a database that is not one, one without the
// allocation function and one the login cannot open, both ledgers each: every
// broken account of each accounting pair and no other, the others skipped with
// what the server said, one connection per pair.
void TestServerScan::checksEveryPairAndSkipsTheOthers()
{
    const QString noAllocs = QStringLiteral("NoAllocs");
    const QString missing = QStringLiteral("NoSuchCompany");
    const QList<ScanPair> pairs =
        ScanPairs::chosen({demo, missing, noAllocs, payroll, trading}, {"AR", "AP"});
    QObject owner;
    ScanSession *scan = session(&owner);
    const Checked checked(*scan);
    QList<State> states;
    connect(scan, &Session::stateChanged, &owner,
            [&states](State state) { states.append(state); });
    scan->start(pairs);
    QVERIFY(ends(*scan));
    QCOMPARE(states, (QList<State>{State::Running, State::Finished}));
    QVERIFY(scan->finished());

    const QList<PairSummary> summaries = scan->summaries();
    QCOMPARE(summaries.size(), pairs.size());
    for (int pair = 0; pair < pairs.size(); ++pair) {
        const PairSummary &summary = summaries[pair];
        const QString name = summary.database + u' ' + summary.module;
        QCOMPARE(summary.database, pairs[pair].database);
        QCOMPARE(summary.module, pairs[pair].module);
        if (summary.database == demo || summary.database == trading) {
            const QStringList broken = brokenAccounts(summary.database, summary.module);
            QVERIFY2(summary.state == PairState::Done, qPrintable(name));
            QCOMPARE(foundAccounts(*scan->model(), pair), broken);
            QCOMPARE(summary.unbalanced, broken.size());
            QCOMPARE(summary.checked, summary.accounts);
            QVERIFY(checked.once(pair, summary.accounts));
            QCOMPARE(summary.stateText(), QStringLiteral("done"));
            continue;
        }
        QVERIFY2(summary.state == PairState::Skipped, qPrintable(name));
        QCOMPARE(summary.checked, 0);
        QCOMPARE(summary.transactions, 0);
        QVERIFY(!checked.accounts.contains(pair));
        if (summary.database == missing) {
            QCOMPARE(summary.stateText(),
                     QStringLiteral("skipped: the login cannot open this database"));
            QVERIFY2(summary.message.contains(QStringLiteral("Cannot open database")),
                     qPrintable(summary.message));
            continue;
        }
        QCOMPARE(summary.stateText(), QStringLiteral("skipped: not an accounting database"));
        // The server's own message says what is missing.
        const QString object = summary.database == payroll
                                   ? (summary.module == u"AR" ? "Client" : "Vendor")
                                   : "_efnAllocsARAP";
        QVERIFY2(summary.message.contains(object), qPrintable(summary.message));
    }
    QCOMPARE(summaries[0].accounts, 300);
    QCOMPARE(summaries[0].transactions, 30 * 6 + 2);
    // 30 accounts of 500.02, and C0300's 0.00 twice.
    QCOMPARE(summaries[0].total, QStringLiteral("15000.60"));
    QCOMPARE(summaries[8].accounts, 80);
    QCOMPARE(summaries[8].transactions, 10 * 2);

    // One login per pair, one after the other: each ended before the next began.
    const QList<tds::LoginRecord> logins = m_server.server.logins();
    QCOMPARE(logins.size(), pairs.size());
    for (int pair = 0; pair < pairs.size(); ++pair)
        QCOMPARE(logins[pair].database, pairs[pair].database);
    QTRY_VERIFY(std::all_of(m_server.server.connections().cbegin(),
                            m_server.server.connections().cend(),
                            [](const tds::ConnectionRecord &c) { return c.ended; }));
}

void TestServerScan::databaseDroppedDuringTheRunIsSkipped()
{
    QObject owner;
    m_server.server.setFaults({.batchDelayMs = 300});
    ScanSession *scan = session(&owner);
    scan->start(ScanPairs::chosen({demo, trading}, {"AR"}));
    QTRY_VERIFY_WITH_TIMEOUT(scan->model()->checked(0) > 0, scanTimeoutMs);
    m_server.server.setDatabaseState(trading, tds::DatabaseState::Offline);
    m_server.server.setFaults({});
    QVERIFY(ends(*scan));
    m_server.server.setDatabaseState(trading, tds::DatabaseState::Online);
    QCOMPARE(scan->state(), State::Finished);
    QCOMPARE(scan->summary(0).state, PairState::Done);
    QCOMPARE(foundAccounts(*scan->model(), 0), brokenAccounts(demo, "AR"));
    const PairSummary dropped = scan->summary(1);
    QCOMPARE(dropped.stateText(), QStringLiteral("skipped: the login cannot open this database"));
    QVERIFY2(dropped.message.contains(trading), qPrintable(dropped.message));
}

void TestServerScan::namesNoConnectionStringCarries_data()
{
    const QString evil = QStringLiteral("DRIVER=/nonexistent/evil.so");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("state");
    const QString trades = tds::demodatabases::script(trading);
    QTest::newRow("{weird}") << QStringLiteral("{weird}") << trades << true << "done";
    QTest::newRow("reads as ;DRIVER= in the driver manager")
        << QStringLiteral("x\u043B") + evil << trades << true << "done";
    QTest::newRow("reads as };DRIVER= in the driver manager")
        << QStringLiteral("x\u017D\u043B") + evil << trades << true << "done";
    QTest::newRow("reads as ;DMConnAttr=")
        << QStringLiteral("x\u043BDMConnAttr=SQL_ATTR_CURRENT_CATALOG=master") << trades
        << true << "done";
    QTest::newRow("reads as ;DSN=, not an accounting database")
        << QStringLiteral("x\u043BDSN=NoSuchSource") << tds::demodatabases::script(payroll)
        << true << "skipped: not an accounting database";
    QTest::newRow("{weird} offline")
        << QStringLiteral("{weird} offline") << trades << false
        << "skipped: the login cannot open this database";
    QTest::newRow("markup and %1, offline")
        << QStringLiteral("{<b>x</b>%1}") << trades << false
        << "skipped: the login cannot open this database";
}

// A database whose name no connection string carries safely, as every layer reads
// it, is made current after the login and checked like any other; one that cannot
// be opened so is skipped with the server's words, and the rest of the server is
// checked.
void TestServerScan::namesNoConnectionStringCarries()
{
    QFETCH(QString, name);
    QFETCH(QString, script);
    QFETCH(bool, online);
    QFETCH(QString, state);
    m_server.server.addDatabase(name, script);
    if (!online)
        m_server.server.setDatabaseState(name, tds::DatabaseState::Offline);
    QObject owner;
    ScanSession *scan = session(&owner);
    scan->start(ScanPairs::chosen({name, trading}, {"AR"}));
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
    const PairSummary summary = scan->summary(0);
    QCOMPARE(summary.database, name);
    QCOMPARE(summary.stateText(), state);
    if (state == u"done") {
        QCOMPARE(foundAccounts(*scan->model(), 0), brokenAccounts(trading, "AR"));
    } else if (!online) {
        QVERIFY2(summary.message.contains(QStringLiteral("Database '%1'").arg(name)),
                 qPrintable(summary.message));
    }
    QCOMPARE(scan->summary(1).state, PairState::Done);
    QCOMPARE(foundAccounts(*scan->model(), 1), brokenAccounts(trading, "AR"));
    // The name reached the server whole, at the login or in the driver's USE.
    QString quoted = name;
    quoted.replace(u']', QStringLiteral("]]"));
    const QList<tds::LoginRecord> logins = m_server.server.logins();
    QCOMPARE(logins.size(), 2);
    QVERIFY(logins[0].database == name
            || m_server.server.batches().contains(QStringLiteral("USE [%1]").arg(quoted)));
}

// Resume goes on after a database it skipped, never back to it.
void TestServerScan::resumeGoesPastASkippedDatabase()
{
    const QString gone = QStringLiteral("{gone}");
    QObject owner;
    m_server.server.setFaults({.batchDelayMs = 200});
    ScanSession *scan = session(&owner);
    scan->start({{gone, "AR"}, {trading, "AR"}});
    QTRY_VERIFY_WITH_TIMEOUT(scan->currentPair() == 1 && scan->model()->checked(1) > 0,
                             scanTimeoutMs);
    scan->stop();
    QVERIFY(ends(*scan));
    QCOMPARE(scan->summary(0).stateText(),
             QStringLiteral("skipped: the login cannot open this database"));
    QVERIFY(scan->canResume());
    m_server.server.setFaults({});
    scan->resume();
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
    QCOMPARE(scan->summary(1).state, PairState::Done);
    QCOMPARE(m_server.server.batches().count(QStringLiteral("USE [{gone}]")), 1);
}

// Stopped in the second pair: Resume goes on from the first account not checked,
// and every account of every pair is checked once, each list read once.
void TestServerScan::stopThenResumeChecksEveryAccountOnce()
{
    QObject owner;
    const QList<ScanPair> pairs = {{trading, "AP"}, {demo, "AR"}, {trading, "AR"}};
    m_server.server.setFaults({.batchDelayMs = 200});
    // The main window's list (the demo's suppliers) is none of these: each list is read.
    ScanSession *scan = session(&owner, QStringLiteral("AP"));
    const Checked checked(*scan);
    scan->start(pairs);
    QTRY_VERIFY_WITH_TIMEOUT(scan->currentPair() == 1 && scan->model()->checked(1) > 0,
                             scanTimeoutMs);
    scan->stop();
    QCOMPARE(scan->state(), State::Stopping);
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Stopped);
    QCOMPARE(scan->currentPair(), 1);
    QCOMPARE(scan->summary(0).state, PairState::Done);
    QCOMPARE(scan->summary(1).state, PairState::Stopped);
    QCOMPARE(scan->summary(2).state, PairState::Waiting);
    const int stoppedAt = scan->model()->checked(1);
    QVERIFY(stoppedAt > 0 && stoppedAt < 300);
    QCOMPARE(scan->statusText(), QStringLiteral("Stopped in DemoAccounts AR after %1 of 300"
                                                " accounts.").arg(stoppedAt));
    QVERIFY(scan->canResume());

    m_server.server.setFaults({});
    scan->resume();
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
    for (int pair = 0; pair < pairs.size(); ++pair) {
        const PairSummary summary = scan->summary(pair);
        QCOMPARE(summary.state, PairState::Done);
        QVERIFY(checked.once(pair, summary.accounts));
        QCOMPARE(foundAccounts(*scan->model(), pair),
                 brokenAccounts(pairs[pair].database, pairs[pair].module));
    }
    const QStringList batches = m_server.server.batches();
    QCOMPARE(batches.count(QStringLiteral("select dclink,account,name\r\nFrom Vendor\r\n"
                                          "Order by Account")),
             1);
    QCOMPARE(batches.count(QStringLiteral("select dclink,account,name\r\nFrom Client\r\n"
                                          "Order by Account")),
             2);
}

// A failure that is not the database's (the link lost) ends the run in its pair;
// Resume checks on from the block that failed. A list given beforehand is not read.
void TestServerScan::failureEndsTheRunAndResumeGoesOn()
{
    QObject owner;
    const QList<ScanPair> pairs = {{demo, "AR"}, {trading, "AP"}};
    QList<Account> given;
    for (int d = 1; d <= 300; ++d) {
        const QString c = code("C", d);
        given.append({.module = "AR", .key = QString::number(d), .code = c, .name = c});
    }
    // The first block (C0001 to C0010) has six rows; every larger block more.
    m_server.server.setFaults({.closeAfterRows = 6});
    ScanSession *scan = session(&owner, QStringLiteral("AR"), given);
    const Checked checked(*scan);
    scan->start(pairs);
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Failed);
    QCOMPARE(scan->currentPair(), 0);
    QCOMPARE(scan->summary(0).state, PairState::Failed);
    QCOMPARE(scan->summary(0).stateText(), QStringLiteral("failed"));
    QVERIFY(!scan->summary(0).message.isEmpty());
    QCOMPARE(scan->outcome().first, 10);
    QCOMPARE(scan->summary(1).state, PairState::Waiting);
    const QString status = scan->statusText();
    QVERIFY2(status.startsWith("DemoAccounts AR: Checking accounts C0011 to C")
                 && status.endsWith("Resume checks on from C0011."),
             qPrintable(status));

    m_server.server.setFaults({});
    scan->resume();
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
    QVERIFY(checked.once(0, 300));
    QVERIFY(checked.once(1, 40));
    QCOMPARE(foundAccounts(*scan->model(), 1), brokenAccounts(trading, "AP"));
    for (const QString &batch : m_server.server.batches())
        QVERIFY2(!batch.contains(QStringLiteral("From Client")), qPrintable(batch));
}

// What a window shows of a run of several pairs comes from its session: a title
// that says what it checks, a progress that only goes forward and ends full, the
// time left once there is a pace, the pair under way; none of it for one pair.
void TestServerScan::whatTheWindowShows()
{
    QObject owner;
    ScanSession *scan = session(&owner);
    const QString server = QStringLiteral("127.0.0.1,%1").arg(m_server.port);
    QCOMPARE(scan->title(), "All AR accounts – DemoAccounts on " + server);
    QCOMPARE(scan->progress(), 0);   // of the main window's list
    QCOMPARE(scan->pairText(), QString());
    QList<int> progress;
    QStringList left;
    QStringList pairTexts;
    connect(scan, &ScanSession::figuresChanged, &owner, [&] {
        progress.append(scan->progress());
        if (!scan->timeLeft().isEmpty())
            left.append(scan->timeLeft());
        pairTexts.append(scan->pairText());
    });
    m_server.server.setFaults({.batchDelayMs = 20});
    scan->start(ScanPairs::chosen({demo, payroll, trading}, {"AR", "AP"}));
    QCOMPARE(scan->title(), "All AR and AP accounts – 3 databases on " + server);
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    QCOMPARE(progress.last(), 1000);
    QVERIFY(!left.isEmpty());
    QVERIFY2(left.first().startsWith(QStringLiteral("about ")), qPrintable(left.first()));
    QCOMPARE(scan->timeLeft(), QString());   // nothing runs
    QVERIFY(pairTexts.contains(QStringLiteral("Pair 5 of 6: DemoTrading AR")));
    const ScanFigures figures = scan->figures();
    QCOMPARE(figures.accounts, 300 + 200 + 80 + 40);
    QCOMPARE(figures.checked, figures.accounts);
    QCOMPARE(figures.transactions, 30 * 6 + 2 + 20 * 6 + 10 * 2 + 8 * 2);
    QVERIFY2(scan->statusText().startsWith(QStringLiteral("All 6 pairs checked in "))
                 && scan->statusText().endsWith(QStringLiteral(": 4 done, 2 skipped.")),
             qPrintable(scan->statusText()));
}

// The server's databases, read in a session of their own: listed, refused with the
// server's word, and stopped (given up after a short limit when the server holds on).
void TestServerScan::databaseListIsASession()
{
    ServerDatabases list(ConnectionString::produce(m_server.params(demo)));
    list.read();
    QVERIFY(QTest::qWaitFor([&list] { return !list.running(); }, scanTimeoutMs));
    QCOMPARE(list.state(), State::Finished);
    const QStringList databases = list.databases();
    QVERIFY2(databases.contains(demo) && databases.contains(trading)
                 && databases.contains(payroll) && !databases.contains("master"),
             qPrintable(databases.join(u' ')));
    QCOMPARE(m_server.server.logins().last().database, "master");

    QStringList params = m_server.params(demo);
    params.replaceInStrings(QRegularExpression("^Password=.*"), "Password=wrong");
    ServerDatabases refused(ConnectionString::produce(params));
    refused.read();
    QVERIFY(QTest::qWaitFor([&refused] { return !refused.running(); }, scanTimeoutMs));
    QCOMPARE(refused.state(), State::Failed);
    QVERIFY2(refused.message().startsWith("Login failed"), qPrintable(refused.message()));
    QVERIFY(refused.databases().isEmpty());

    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = true});
    list.setGiveUpMs(100);
    list.read();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.server.batches().size() >= 2, scanTimeoutMs);
    list.stop();
    QCOMPARE(list.state(), State::Stopping);
    QVERIFY(QTest::qWaitFor([&list] { return !list.running(); }, scanTimeoutMs));
    QCOMPARE(list.state(), State::Stopped);
    QVERIFY(list.stopGivenUp());
    QVERIFY(list.databases().isEmpty());
    m_server.server.stop();   // lets go of the statement left behind
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::unfinished(), 0, scanTimeoutMs);
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

QTEST_MAIN(TestServerScan)
#include "tst_serverscan.moc"
