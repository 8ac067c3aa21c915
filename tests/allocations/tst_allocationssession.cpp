/*
 * Runs account reads against an in-process TDS test server and checks what they deliver, what they
 * send and how they end. A session runs an AllocationsWorker, which sends the allocations batch
 * and then statements for the posted rows, and the result comes back through the found signal as
 * an AllocationsFound. AllocationsTables and TransactionFindings then turn it into tables and
 * texts, compared here with GO's rows, with SQLite counts and with fixed texts. One server serves
 * the whole run, so its faults and log are reset around each test, and a test that stops the
 * server starts it again on the same port.
 */
#include "allocations/AllocationsSession.h"
#include "allocations/AllocationsTables.h"
#include "allocations/AllocationsWorker.h"
#include "allocations/PostedTransactions.h"
#include "allocations/TransactionFindings.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/DiscrepancyQuery.h"
#include "support/AllocationServer.h"
#include "support/GoSteps.h"
#include "tdsserver/AllocationsOracle.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

using namespace TestSupport;

namespace {

// The names under which initTestCase registers the scripts; a session reaches a script's tables by
// putting the same name in its connection string.
const QString demo = QStringLiteral("DemoAccounts");
const QString many = QStringLiteral("ManyKeys");
const QString textKeys = QStringLiteral("TextKeys");
// Shorter than the 60,000 ms for which the fault tests hold a batch, so a run that merely waits
// the delay out fails instead of passing as stopped.
constexpr int endTimeoutMs = 30000;
constexpr int shortGiveUpMs = 100;   // the stop's limit here, not the real one

// Account 1 of AR: 600 payments allocated one-sided to 600 invoices, so 1,200
// transactions out of balance.
const QString manyKeysScript = QStringLiteral(R"(
INSERT INTO Client(dclink, account, name) VALUES (1, 'MANY1', 'Many Keys Ltd');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 599)
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign)
SELECT 'AR', 1, 10001 + 2 * i, 10000 + 2 * i, 1.00, 0 FROM n;
INSERT INTO PostAR(AutoIdx, cAllocs) SELECT iFromRecID, 'P' FROM Allocs
UNION ALL SELECT iToRecID, 'I' FROM Allocs;
)");

// Account 1 of AR whose allocation function gives iToRecID as text.
const QString textKeysScript = QStringLiteral(R"(
DROP TABLE Allocs;
CREATE TABLE Allocs(module TEXT, dclink INTEGER, iFromRecID INTEGER,
                    iToRecID NVARCHAR(40), fAmount REAL, fAmountForeign REAL);
INSERT INTO Allocs VALUES ('AR', 1, 10, '11) OR (1 = 1', 5.0, 0);
INSERT INTO PostAR(AutoIdx, cAllocs) VALUES (10, 'T10'), (11, 'T11');
)");

// What a table shows, one text per row, cells as the grid shows them.
QStringList shown(const ResultTable &table, const QList<int> &columns)
{
    // The column list sets both choice and order: {2, 0} puts the table's third column before its
    // first. Comparing displayed text avoids differences between variant types that look alike in
    // a grid.
    QStringList rows;
    for (int index = 0; index < table.rowCount(); ++index) {
        const QVariantList row = table.rowValues(index);
        QStringList cells;
        for (const int column : columns)
            cells.append(Query::displayText(row.value(column), table.columns[column].type));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

} // namespace

class TestAllocationsSession : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test function and, for
    // those with a _data slot, around each data row.
    void initTestCase();
    void init();
    void cleanup();
    void agreesWithGo_data();
    void agreesWithGo();
    void totalsThatRoundApartOnTheServerAlone();
    void moreThanAThousandKeysTakeMoreStatements();
    void boundHoldsForAllThatIsRead_data();
    void boundHoldsForAllThatIsRead();
    void keyReadAsTextIsRefused();
    void serverErrorFails();
    void stopDuringAHeldStatement();
    void unconfirmedStopIsGivenUp();
    void destructionWhileRunning();

private:
    [[nodiscard]] QString connectionString(const QString &database) const;
    // Runs session until it is over; false when it did not end in time.
    [[nodiscard]] static bool ends(AllocationsSession &session);

    // Shared by the tests and longer-lived than the sessions they create, so a fault or log entry
    // left by one test would be seen by the next.
    AllocationServer m_server;
};

void TestAllocationsSession::initTestCase()
{
    QFile script(QStringLiteral(DEMO_SQL));
    // When this fails, Qt Test runs none of the test functions, so a missing script shows up once
    // and not as a series of unrelated failures.
    QVERIFY2(script.open(QIODevice::ReadOnly), DEMO_SQL);
    m_server.server.addDatabase(demo, QString::fromUtf8(script.readAll()));
    m_server.server.addDatabase(many, manyKeysScript);
    m_server.server.addDatabase(textKeys, textKeysScript);
}

void TestAllocationsSession::init()
{
    // Tests compare exact batch counts, so the log has to be empty before each one begins.
    m_server.server.setFaults({});
    m_server.server.clearLog();
}

void TestAllocationsSession::cleanup()
{
    // Also runs after a test that failed half-way with a fault still set. Waiting for the workers
    // to go keeps a late one from being counted by the next test's checks of alive().
    m_server.server.setFaults({});
    QTRY_COMPARE_WITH_TIMEOUT(AllocationsWorker::alive(), 0, endTimeoutMs);
}

QString TestAllocationsSession::connectionString(const QString &database) const
{
    return ConnectionString::produce(m_server.params(database));
}

bool TestAllocationsSession::ends(AllocationsSession &session)
{
    // qWait runs the event loop, so queued signals reach the session while this waits; a plain
    // sleep would hold them up. The result is taken from running() and not from the deadline, so a
    // run that ends at the last moment still counts.
    QDeadlineTimer deadline(endTimeoutMs);
    while (session.running() && !deadline.hasExpired())
        QTest::qWait(10);
    return !session.running();
}

void TestAllocationsSession::agreesWithGo_data()
{
    QTest::addColumn<QString>("module");
    QTest::newRow("customers") << "AR";
    QTest::newRow("suppliers") << "AP";
}

// For every unbalanced transaction of the demo's accounts whose key ends in 1,
// the sums of its allocation rows are GO's row for it; every allocation from or
// to it is there, with its counterpart's posted row; the statements went out as
// written.
void TestAllocationsSession::agreesWithGo()
{
    // Fetches the module set by the current data row; the name must match the column title in
    // agreesWithGo_data.
    QFETCH(QString, module);
    Connection connection;
    connection.setParams(m_server.params(demo));
    Query lookup(connection);
    Query q(connection);
    DiscrepancyQuery::loadTemplate(q);
    QVERIFY(loadAccounts(lookup, module));
    int checked = 0;
    // Visits 1, 11, 21 and so on. The final count of 30 for AR therefore needs between 291 and 300
    // accounts, and 20 for AP between 191 and 200.
    for (int dclink = 1; dclink <= lookup.rowCount(); dclink += 10) {
        QVERIFY(pickAccount(lookup, dclink));
        QVERIFY(go(q, lookup, module));
        QStringList goRows;
        for (int row = 0; row < q.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < q.columns().size(); ++column)
                cells.append(Query::displayText(q.value(row, column), q.columns()[column].type));
            goRows.append(cells.join(u'|'));
        }
        // Fixes the number of rows expected, so that the comparison below can't pass with both
        // sides empty.
        QCOMPARE(goRows.size(), 6);

        // Cleared after go(), so the batches compared at the end of the loop body are the
        // session's own.
        m_server.server.clearLog();
        const QString key = QString::number(dclink);
        AllocationsSession session(connectionString(demo), key, module);
        // Connected before start(), so that no emission can be missed.
        QSignalSpy found(&session, &AllocationsSession::found);
        session.start();
        QVERIFY(ends(session));
        QVERIFY2(session.state() == AllocationsSession::State::Finished,
                 qPrintable(session.message()));
        QCOMPARE(found.size(), 1);
        const auto result = found.first().first().value<AllocationsFound>();
        // The later steps build on this one: findings holds one list for each transaction, in the
        // same order, and summary joins the two into rows.
        const auto transactions = AllocationsTables::transactions(result.allocations);
        const QList<QStringList> findings = TransactionFindings::of(result, transactions);
        const ResultTable summary = AllocationsTables::summary(result, transactions, findings);
        // GO's columns: an empty iFromRecID where nothing was allocated from it.
        ResultTable asGo(summary.columns, {});
        const int cAllocs = asGo.columnIndex(QStringLiteral("cAllocs"));
        for (int index = 0; index < summary.rowCount(); ++index) {
            // Works on a copy. The summary names the transaction in column 0 even when nothing was
            // allocated from it, which column 3 shows by being null; GO leaves its key empty
            // there.
            QVariantList row = summary.rowValues(index);
            if (row[3].isNull())
                row[0] = QVariant();
            asGo.appendRow(row);
        }
        // Reorders the summary to GO's seven columns; column 1 has no counterpart in GO and is
        // left out. The lists are compared in order, so the row order has to agree as well.
        QCOMPARE(shown(asGo, {2, 0, 3, 4, 5, 6, cAllocs}), goRows);
        if (dclink == 1) {
            // The first account's findings, from amounts read as the driver sends them.
            const qint64 base = module == u"AR" ? 20 : 100020;
            // Turns an offset within the account into a key: k(9) is 29 for customers and 100029
            // for suppliers.
            const auto k = [base](int offset) { return QString::number(base + offset); };
            const QString oneSided =
                QStringLiteral("250.00 allocated from %1 to %2; nothing from %2 back to %1")
                    .arg(k(9), k(8));
            const QString apart = QStringLiteral("%1 from %2 to %3, but %4 from %3 to %2"
                                                 " (0.01 apart)");
            const QString subCent = QStringLiteral("the allocations differ only below a cent:"
                                                   " %1 from %2, %3 to it, which round to %4"
                                                   " and %5");
            // One inner list per transaction. For customers they belong to 28, 29, 32, 33, 36 and
            // 37; 29 has two findings, since it is one-sided and key 39 is not posted. The third
            // reads "100.00 from 32 to 33, but 99.99 from 33 to 32 (0.01 apart)".
            QCOMPARE(findings,
                     (QList<QStringList>{
                         {oneSided},
                         {oneSided, k(19) + " is not a posted transaction"},
                         {apart.arg("100.00", k(12), k(13), "99.99")},
                         {apart.arg("99.99", k(13), k(12), "100.00")},
                         {subCent.arg("10.004", k(16), "10.006", "10.00", "10.01")},
                         {subCent.arg("10.006", k(17), "10.004", "10.01", "10.00")}}));
        }

        // Counting on the server's SQLite handle gives a figure that doesn't depend on the
        // session's statements, and adds nothing to the batch log checked below.
        sqlite3 *db = m_server.server.sqliteHandle(demo);
        for (const AllocationsTables::Transaction &transaction : transactions) {
            const ResultTable rows = AllocationsTables::allocationsOf(result, transaction);
            // The first arg() fills %1 and %2; the second then replaces both places of %3 with the
            // key. The OR counts a row whichever side names the transaction.
            const QString count = QStringLiteral(
                "SELECT count(*) FROM Allocs WHERE dclink = %1 AND module = '%2'"
                " AND (iFromRecID = %3 OR iToRecID = %3)").arg(key, module)
                                      .arg(transaction.key);
            sqlite3_stmt *stmt = nullptr;
            QCOMPARE(sqlite3_prepare_v2(db, count.toUtf8().constData(), -1, &stmt, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
            QCOMPARE(rows.rowCount(), sqlite3_column_int(stmt, 0));
            sqlite3_finalize(stmt);
            const int counterpart = rows.columnIndex(QStringLiteral("Counterpart"));
            const int postedKey = rows.columnIndex(QStringLiteral("counterpart AutoIdx"));
            // Every counterpart is posted but the one the demo never posted (d*20 + 19).
            for (int row = 0; row < rows.rowCount(); ++row) {
                // Keys repeat in blocks of twenty: 39 % 20 and 100039 % 20 are both 19, so one
                // test covers both modules.
                if (rows.value(row, counterpart).toLongLong() % 20 == 19)
                    QVERIFY(rows.value(row, postedKey).isNull());
                else
                    QCOMPARE(rows.value(row, postedKey), rows.value(row, counterpart));
            }
        }

        const QStringList batches = m_server.server.batches();
        // One batch for the allocations and one for the posted rows: an account here has few
        // enough keys for a single statement.
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches[0], tds::AllocationsOracle::batch(key, u'\'' + module + u'\''));
        QCOMPARE(batches[1],
                 PostedTransactions::statements(PostedTransactions::keysOf(result.allocations))
                     .value(0));
        // One less than the keys asked for, because each account refers to one key that has no
        // posted row.
        QCOMPARE(result.posted.rowCount(),
                 PostedTransactions::keysOf(result.allocations).size() - 1);
        ++checked;
    }
    QCOMPARE(checked, module == u"AR" ? 30 : 20);
}

// The demo's C0300: sums of FLOAT amounts that agree exactly, to the cent, yet the
// server, adding in binary, rounds them apart and lists both transactions.
void TestAllocationsSession::totalsThatRoundApartOnTheServerAlone()
{
    AllocationsSession session(connectionString(demo), QStringLiteral("300"),
                               QStringLiteral("AR"));
    QSignalSpy found(&session, &AllocationsSession::found);
    session.start();
    QVERIFY(ends(session));
    QCOMPARE(found.size(), 1);
    const auto result = found.first().first().value<AllocationsFound>();
    const auto transactions = AllocationsTables::transactions(result.allocations);
    const QString roundApart =
        QStringLiteral("the totals round apart on the server: %1 from %2, %3 to it");
    // Keys are 300 * 20 + 16 and + 17. To the cent, 1,000,000,000,005.996 is 1,000,000,000,006.00,
    // so the two totals agree; the finding therefore has to blame the server's rounding and not a
    // real difference.
    QCOMPARE(TransactionFindings::of(result, transactions),
             (QList<QStringList>{
                 {roundApart.arg("1,000,000,000,006.00", "6016", "1,000,000,000,005.996")},
                 {roundApart.arg("1,000,000,000,005.996", "6017", "1,000,000,000,006.00")}}));
}

void TestAllocationsSession::moreThanAThousandKeysTakeMoreStatements()
{
    AllocationsSession session(connectionString(many), QStringLiteral("1"),
                               QStringLiteral("AR"));
    QSignalSpy found(&session, &AllocationsSession::found);
    session.start();
    QVERIFY(ends(session));
    QVERIFY2(session.state() == AllocationsSession::State::Finished,
             qPrintable(session.message()));
    const auto result = found.first().first().value<AllocationsFound>();
    // Each of the 600 allocations leaves two transactions out by 1.00, its payment and its
    // invoice, and the script posts both, hence 1,200 of each.
    QCOMPARE(AllocationsTables::transactions(result.allocations).size(), 1200);
    QCOMPARE(result.posted.rowCount(), 1200);
    const QStringList batches = m_server.server.batches();
    // One batch for the allocations and two for the posted rows. The keys run from 10000 to 11199
    // in order; the first statement takes a thousand, up to 10999, and the second the other 200.
    QCOMPARE(batches.size(), 3);
    QVERIFY(batches[1].contains(u"(10000, 10001, ") && batches[1].contains(u", 10999)"));
    QVERIFY(batches[2].contains(u"(11000, 11001, ") && batches[2].contains(u", 11199)"));
}

void TestAllocationsSession::boundHoldsForAllThatIsRead_data()
{
    QTest::addColumn<bool>("postedToo");   // the bound leaves room for the posted rows
    QTest::addColumn<int>("shortBy");      // bytes the bound is short of that
    QTest::addColumn<int>("batches");      // statements sent
    QTest::addColumn<QString>("message");  // how the failure begins (a pattern); empty: none
    const QString larger = QStringLiteral("The result is larger than this program holds: ");
    QTest::newRow("the answer passes it")
        << false << 1 << 1 << larger + "its first 1,[0-9]{3} rows took more than ";
    // The 1,200 rows of the answer and 1,000 of the first posted statement were held.
    QTest::newRow("the last posted rows pass it")
        << true << 1 << 3 << larger + "its first 2,[234][0-9]{2} rows took more than ";
    // The bound equals the bytes of both tables, so exactly reaching it is allowed; one byte less
    // makes the row above fail.
    QTest::newRow("everything fits") << true << 0 << 3 << QString();
}

// What the window reads may take the bound in all: each statement may take what
// the ones before it left.
void TestAllocationsSession::boundHoldsForAllThatIsRead()
{
    QFETCH(bool, postedToo);
    QFETCH(int, shortBy);
    QFETCH(int, batches);
    QFETCH(QString, message);
    Cancellation cancellation;
    // Runs the worker directly in this thread, without a session, to measure the sizes. Bounds
    // derived from bytes() stay right when the size of a row changes.
    const AllocationsFound whole =
        AllocationsWorker(connectionString(many), QStringLiteral("1"), QStringLiteral("AR"))
            .run(cancellation);
    QCOMPARE(whole.posted.rowCount(), 1200);
    const qint64 bound =
        whole.allocations.bytes() + (postedToo ? whole.posted.bytes() : 0) - shortBy;
    // Drops the measuring run's batches, so the counts below belong to the bounded run.
    m_server.server.clearLog();

    const AllocationsWorker worker(connectionString(many), QStringLiteral("1"),
                                   QStringLiteral("AR"), bound);
    if (message.isEmpty()) {
        QCOMPARE(worker.run(cancellation).posted.rowCount(), 1200);
    } else {
        try {
            (void)worker.run(cancellation);
            QFAIL("the bound was not kept");
        } catch (const DatabaseError &error) {
            // Checks the flag as well as the text. The row count in the message may vary within
            // the pattern, because it depends on which row first passes the bound; it goes on
            // counting across statements.
            QVERIFY2(error.tooLarge()
                         && QRegularExpression("^" + message).match(error.message()).hasMatch(),
                     qPrintable(error.message()));
        }
        // An attention is the TDS request to cancel a batch: the rest of the answer is called off
        // once the bound is passed.
        QCOMPARE(m_server.server.attentions(), 1);
    }
    // One batch when the allocations already pass the bound, three when it is the last posted
    // statement or nothing does.
    QCOMPARE(m_server.server.batches().size(), batches);
}

// A key the server sends as text that is no whole number: nothing more is sent.
void TestAllocationsSession::keyReadAsTextIsRefused()
{
    AllocationsSession session(connectionString(textKeys), QStringLiteral("1"),
                               QStringLiteral("AR"));
    session.start();
    QVERIFY(ends(session));
    QCOMPARE(session.state(), AllocationsSession::State::Failed);
    QVERIFY2(session.message().contains(u"\"11) OR (1 = 1\" in column iToRecID"),
             qPrintable(session.message()));
    // The posted statement carries its keys in its own text, as in "(10000, 10001, ...)", so a key
    // has to be checked before that statement is built. The single batch is the allocations one.
    QCOMPARE(m_server.server.batches().size(), 1);
}

void TestAllocationsSession::serverErrorFails()
{
    AllocationsSession session(connectionString(QStringLiteral("NoPostAR")),
                               QStringLiteral("10"), QStringLiteral("AR"));
    QSignalSpy states(&session, &AllocationsSession::stateChanged);
    session.start();
    QVERIFY(ends(session));
    QCOMPARE(session.state(), AllocationsSession::State::Failed);
    // The server's own text reaches the user unchanged, without a prefix from the session.
    QCOMPARE(session.message(), "Invalid object name 'dbo.PostAR'.");
    QCOMPARE(states.size(), 2);   // running, failed
}

void TestAllocationsSession::stopDuringAHeldStatement()
{
    m_server.server.setFaults({.batchDelayMs = 60000});
    AllocationsSession session(connectionString(demo), QStringLiteral("1"),
                               QStringLiteral("AR"));
    QSignalSpy found(&session, &AllocationsSession::found);
    session.start();
    // Stopping is worth testing once the server has the batch; before that there would be nothing
    // on the server to cancel.
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    session.stop();
    // Read without returning to the event loop: stop() changes the state at once and leaves the
    // ending for later.
    QCOMPARE(session.state(), AllocationsSession::State::Stopping);
    QVERIFY(ends(session));
    QCOMPARE(session.state(), AllocationsSession::State::Stopped);
    // A confirmed stop leaves no message; a stop that is given up does.
    QCOMPARE(session.message(), QString());
    QCOMPARE(m_server.server.attentions(), 1);
    QCOMPARE(found.size(), 0);

    // A session runs again after a stop.
    m_server.server.setFaults({});
    session.start();
    QVERIFY(ends(session));
    QCOMPARE(session.state(), AllocationsSession::State::Finished);
    // The spy has been listening since before the stop, so this one emission comes from the second
    // run.
    QCOMPARE(found.size(), 1);
}

// The server does not confirm: the run ends as stopped after the limit, and the
// worker ends with its connection once the server lets go of it.
void TestAllocationsSession::unconfirmedStopIsGivenUp()
{
    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = true});
    AllocationsSession session(connectionString(demo), QStringLiteral("1"),
                               QStringLiteral("AR"));
    // Set before the run starts, so that the stop below uses the short limit.
    session.setGiveUpMs(shortGiveUpMs);
    session.start();
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    // Started before stop(), so the measured time can't come out shorter than the wait itself.
    QElapsedTimer timer;
    timer.start();
    session.stop();
    QVERIFY(ends(session));
    QVERIFY(timer.elapsed() >= shortGiveUpMs);
    QCOMPARE(session.state(), AllocationsSession::State::Stopped);
    QVERIFY2(session.message().contains(u"did not confirm the stop"),
             qPrintable(session.message()));
    // The session is over, yet its worker still waits on the server; the two lifetimes are
    // separate.
    QCOMPARE(AllocationsWorker::alive(), 1);

    m_server.server.stop();   // lets go of the run left behind
    QTRY_COMPARE_WITH_TIMEOUT(AllocationsWorker::alive(), 0, endTimeoutMs);
    // The same port is required, since the tests that follow use this server too.
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

// Destroying a running session stops its run first; one the server keeps is
// left to end on its own.
void TestAllocationsSession::destructionWhileRunning()
{
    m_server.server.setFaults({.batchDelayMs = 60000});
    // Held by pointer so that the test decides when the destructor runs.
    auto session = std::make_unique<AllocationsSession>(connectionString(demo),
                                                        QStringLiteral("1"),
                                                        QStringLiteral("AR"));
    session->start();
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    session.reset();
    // Checked straight after reset(), with no waiting: the destructor returns after the worker has
    // ended when the server confirms the stop.
    QCOMPARE(AllocationsWorker::alive(), 0);
    QCOMPARE(m_server.server.attentions(), 1);

    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = true});
    // Without this the first part's batch would satisfy the wait below before the new session had
    // sent its own.
    m_server.server.clearLog();
    session = std::make_unique<AllocationsSession>(connectionString(demo), QStringLiteral("1"),
                                                   QStringLiteral("AR"));
    session->setGiveUpMs(shortGiveUpMs);
    session->start();
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    QElapsedTimer timer;
    timer.start();
    session.reset();
    // The destructor may block for the limit of 100 ms, with a second to spare for a slow machine,
    // but not until the server answers.
    QVERIFY(timer.elapsed() < shortGiveUpMs + 1000);
    // The worker has outlived its session here, so it must not depend on the session object after
    // being left behind.
    QCOMPARE(AllocationsWorker::alive(), 1);
    m_server.server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(AllocationsWorker::alive(), 0, endTimeoutMs);
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

// Needs an event loop but no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAllocationsSession)
#include "tst_allocationssession.moc"
