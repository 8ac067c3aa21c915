// The findings report of a whole-server check, without any window, against the TDS
// test server on 127.0.0.1 with the demo's databases: a row with a finding for
// every unbalanced transaction of every account the check listed, typed cells and
// the Source sheet, the allocations window's two statements alone on one
// connection per database, and accounts that cannot be read listed with their
// error while the rest are reported.

#include "allocations/AllocationsTables.h"
#include "allocations/AllocationsWorker.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "scan/FindingsRun.h"
#include "scan/FindingsSession.h"
#include "scan/ScanModel.h"
#include "scan/ScanPairs.h"
#include "scan/ScanSession.h"
#include "support/AllocationServer.h"
#include "support/ReadWorkbook.h"
#include "support/SessionWait.h"
#include "tdsserver/DemoDatabases.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;
using FindingsReport::ListedAccount;

namespace {

constexpr int runTimeoutMs = 120000;
const QString &demo = tds::demodatabases::accounts;
const QString &trading = tds::demodatabases::trading;
const QString &payroll = tds::demodatabases::payroll;

// "DemoAccounts AR C0001 20": an account's transaction.
QString transactionId(const ListedAccount &listed, const QString &key)
{
    return QStringList{listed.database, listed.account.module, listed.account.code, key}.join(
        u' ');
}

} // namespace

class TestFindingsReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyUnbalancedTransactionHasAFinding();
    void failingAccountsAreListedWithTheirError();

private:
    // The main window's, on a database that is none of those checked, so that the
    // check reads every pair's account list.
    [[nodiscard]] QString connectionString() const
    {
        return ConnectionString::produce(m_server.params(QStringLiteral("master")));
    }
    // Each account's unbalanced transactions as the allocations window reads them,
    // in their order.
    [[nodiscard]] QStringList expectedTransactions(const QList<ListedAccount> &accounts) const;

    AllocationServer m_server;
    QList<ListedAccount> m_listed;   // by the check of every pair of the server
    int m_transactions = 0;          // the rows the check listed
};

void TestFindingsReport::initTestCase()
{
    tds::demodatabases::addAll(m_server.server);
    ScanSession scan(connectionString(), QStringLiteral("AR"), {});
    scan.start(ScanPairs::chosen({demo, payroll, trading}, {"AR", "AP"}));
    QVERIFY(waitIdle(scan, runTimeoutMs));
    QCOMPARE(scan.state(), Session::State::Finished);
    m_listed = FindingsReport::listedAccounts(*scan.model());
    // 31 + 20 demo accounts, 10 + 8 trading ones, in the check's order.
    QCOMPARE(m_listed.size(), 69);
    m_transactions = scan.model()->rowCount();
    QCOMPARE(m_listed.first(), (ListedAccount{demo, scan.model()->accountOfRow(0)}));
    QCOMPARE(m_listed.last().database, trading);
    QCOMPARE(m_listed.last().account.module, QStringLiteral("AP"));
}

void TestFindingsReport::init()
{
    m_server.server.clearLog();
}

void TestFindingsReport::cleanup()
{
    m_server.server.setDatabaseState(trading, tds::DatabaseState::Online);
}

QStringList TestFindingsReport::expectedTransactions(const QList<ListedAccount> &accounts) const
{
    QStringList expected;
    for (const ListedAccount &listed : accounts) {
        const AllocationsWorker worker(Connection::withDatabase(connectionString(),
                                                                listed.database),
                                       listed.account.key, listed.account.module);
        Cancellation cancellation;
        const AllocationsFound found = worker.run(cancellation);
        const auto transactions = AllocationsTables::transactions(found.allocations);
        if (transactions.isEmpty())
            expected.append(transactionId(listed, {}));
        for (const AllocationsTables::Transaction &transaction : transactions)
            expected.append(transactionId(listed, QString::number(transaction.key)));
    }
    return expected;
}

// The report of the whole server, as the person receives it: a row per unbalanced
// transaction of every listed account, each with its finding, typed cells, and
// where it came from; read with the two statements on a connection per database.
void TestFindingsReport::everyUnbalancedTransactionHasAFinding()
{
    FindingsSession session(connectionString(), QStringLiteral("127.0.0.1,%1").arg(m_server.port));
    QSignalSpy progressed(&session, &FindingsSession::progressed);
    session.start(m_listed);
    QVERIFY(waitIdle(session, runTimeoutMs));
    QVERIFY2(session.state() == Session::State::Finished, qPrintable(session.message()));
    QCOMPARE(progressed.size(), m_listed.size());
    QCOMPARE(progressed.last().at(0).toInt(), m_listed.size());
    QCOMPARE(session.failedAccounts(), 0);
    QCOMPARE(session.statusText(), QStringLiteral("The findings of 69 accounts were read."));

    // What the report sent: the allocations window's statements and nothing else,
    // after one login per database.
    const QList<tds::LoginRecord> logins = m_server.server.logins();
    QCOMPARE(logins.size(), 2);
    QCOMPARE(logins[0].database, demo);
    QCOMPARE(logins[1].database, trading);
    for (const QString &batch : m_server.server.batches()) {
        QVERIFY2(batch.startsWith(QStringLiteral("DECLARE @Dclink INT = "))
                     || batch.startsWith(QStringLiteral("SELECT pr.*\r\n")),
                 qPrintable(batch));
    }
    const QStringList expected = expectedTransactions(m_listed);
    QCOMPARE(expected.size(), m_transactions);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("findings.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(session.workbook().bytes);
    file.close();
    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 2);
    const ReadSheet &findings = book.sheets[0];
    QCOMPARE(findings.name, QStringLiteral("Findings"));
    const auto cell = [&findings](char column, int row) {
        return findings.cells.value(QStringLiteral("%1%2").arg(QChar(column)).arg(row));
    };
    QStringList titles;
    for (char column = 'A'; column <= 'K'; ++column)
        titles.append(cell(column, 1).value.toString());
    QCOMPARE(titles, (QStringList{"database", "module", "account", "name", "TransactionID",
                                  "TxDate", "Reference", "AllocatedTo", "AllocatedFrom",
                                  "Trandifference", "Finding"}));
    QStringList reported;
    for (int row = 2; row < expected.size() + 2; ++row) {
        reported.append(QStringList{cell('A', row).value.toString(),
                                    cell('B', row).value.toString(),
                                    cell('C', row).value.toString(),
                                    QString::number(cell('E', row).value.toInteger())}
                            .join(u' '));
        QCOMPARE(cell('E', row).type, QStringLiteral("n"));
        QCOMPARE(cell('J', row).type, QStringLiteral("n"));
        const QString finding = cell('K', row).value.toString();
        QVERIFY2(!finding.isEmpty() && !finding.startsWith(QStringLiteral("not read")),
                 qPrintable(reported.last() + u' ' + finding));
        // The demo's posted rows have a date and a reference; the trading ones not.
        const bool dated = cell('A', row).value.toString() == demo;
        QCOMPARE(cell('F', row).type, dated ? QStringLiteral("d") : QString());
        QCOMPARE(cell('G', row).type, dated ? QStringLiteral("s") : QString());
    }
    QCOMPARE(reported, expected);
    QVERIFY(!findings.cells.contains(QStringLiteral("A%1").arg(expected.size() + 2)));
    QCOMPARE(cell('F', 2).format, QStringLiteral("yyyy-mm-dd hh:mm:ss.000"));
    QCOMPARE(cell('J', 2).format, QStringLiteral("#,##0.00"));

    const ReadSheet &source = book.sheets[1];
    QCOMPARE(source.name, QStringLiteral("Source"));
    QCOMPARE(source.cells.value("B1").value.toString(),
             QStringLiteral("127.0.0.1,%1").arg(m_server.port));
    QCOMPARE(source.cells.value("B2").value.toString(), demo + QStringLiteral(", ") + trading);
    QCOMPARE(source.cells.value("B3").value.toString(), QStringLiteral("AR, AP"));
}

// A database gone since the check, and a key the form refuses: those accounts are
// listed with the error, each database's login tried once, and every other account
// reported in full.
void TestFindingsReport::failingAccountsAreListedWithTheirError()
{
    QList<ListedAccount> accounts = m_listed;
    const ListedAccount refused{demo, {QStringLiteral("AR"), QStringLiteral("1;DROP"),
                                       QStringLiteral("C9999"), QStringLiteral("Refused")}};
    accounts.insert(1, refused);
    m_server.server.setDatabaseState(trading, tds::DatabaseState::Offline);
    Cancellation cancellation;
    int done = 0;
    const QList<FindingsReport::AccountFindings> found = FindingsRun::read(
        connectionString(), accounts, cancellation, [&done](int now) { done = now; });
    QCOMPARE(done, accounts.size());
    QCOMPARE(found.size(), accounts.size());

    QList<ListedAccount> read;
    for (int i = 0; i < accounts.size(); ++i) {
        const FindingsReport::AccountFindings &account = found[i];
        const QString finding = account.rows.value(0).value(FindingsReport::FindingColumn);
        if (accounts[i].database == trading || accounts[i] == refused) {
            const QString error = accounts[i] == refused
                                      ? QStringLiteral("The account key \"1;DROP\" is not a"
                                                       " whole number")
                                      : QStringLiteral("Cannot open database");
            QVERIFY2(account.error.contains(error), qPrintable(account.error));
            QCOMPARE(account.rows.size(), 1);
            QCOMPARE(finding, QStringLiteral("not read: ") + account.error);
            QCOMPARE(account.rows[0].value(FindingsReport::CodeColumn), accounts[i].account.code);
            continue;
        }
        QVERIFY2(account.error.isEmpty(), qPrintable(account.error));
        read.append(accounts[i]);
    }
    QCOMPARE(read.size(), 51);
    const QList<tds::LoginRecord> logins = m_server.server.logins();
    QCOMPARE(logins.size(), 2);
    QVERIFY(logins[0].succeeded);
    QCOMPARE(logins[1].database, trading);
    QVERIFY(!logins[1].succeeded);
    QVERIFY(!m_server.server.batches().join(u'\n').contains(QStringLiteral("1;DROP")));

    // The sheet holds every row, the failed ones among them.
    const WorkbookSheet sheet = FindingsReport::sheet(found);
    QStringList reported;
    for (int row = 0; row < sheet.rows; ++row) {
        if (!sheet.text(row, FindingsReport::FindingColumn).startsWith(u"not read: "))
            reported.append(transactionId({sheet.text(row, 0), {sheet.text(row, 1), {},
                                                                 sheet.text(row, 2), {}}},
                                          sheet.text(row, FindingsReport::KeyColumn)));
    }
    m_server.server.setDatabaseState(trading, tds::DatabaseState::Online);
    QCOMPARE(reported, expectedTransactions(read));
    QCOMPARE(sheet.rows, reported.size() + 1 + 18);
}

QTEST_GUILESS_MAIN(TestFindingsReport)
#include "tst_findingsreport.moc"
