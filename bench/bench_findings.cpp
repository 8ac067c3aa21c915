// The findings report after a check of 200 accounts, every one out of balance (two
// transactions each), against the TDS test server on 127.0.0.1 computing every
// reply, with no reply latency and with 20 ms, as a distant server's link adds: the
// report (two statements per account on one connection, the findings, the
// workbook) next to the check's own time over the same accounts. The four take
// turns.

#include "bench/BenchLogin.h"
#include "bench/Race.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "scan/FindingsReport.h"
#include "scan/FindingsSession.h"
#include "scan/ScanModel.h"
#include "scan/ScanSession.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int accounts = 200;
constexpr int pairsPerAccount = 10;   // twenty transactions, allocated both ways

// Account d has the transactions d*100 + 0..19, paired 2j/2j+1 and allocated both
// ways; its first pair is recorded back five cents short, so that two of its
// transactions are out of balance. Every transaction is posted with a date and a
// reference.
QString databaseScript()
{
    return QStringLiteral(R"(
ALTER TABLE PostAR ADD COLUMN TxDate DATETIME;
ALTER TABLE PostAR ADD COLUMN Reference NVARCHAR(20);
WITH RECURSIVE n(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM n WHERE d < %1)
INSERT INTO Client(dclink, account, name) SELECT d, printf('C%05d', d), 'Customer ' || d FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 * %2 - 1)
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign)
SELECT 'AR', i / %2 + 1, (i / %2 + 1) * 100 + 2 * (i % %2) + 1, (i / %2 + 1) * 100 + 2 * (i % %2),
       100 + i % 900 + 0.25, 0 FROM n
UNION ALL
SELECT 'AR', i / %2 + 1, (i / %2 + 1) * 100 + 2 * (i % %2), (i / %2 + 1) * 100 + 2 * (i % %2) + 1,
       100 + i % 900 + 0.25 - CASE WHEN i % %2 = 0 THEN 0.05 ELSE 0 END, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < (%1 + 1) * 100 - 1)
INSERT INTO PostAR(AutoIdx, cAllocs, TxDate, Reference)
SELECT i, printf('T%d', i),
       strftime('%Y-%m-%d %H:%M:%f', '2026-01-05 09:00', printf('+%d minutes', i * 7 % 500000)),
       printf('INV%06d', i) FROM n;
)")
        .arg(accounts)
        .arg(pairsPerAccount);
}

template<class Run>
void runToEnd(Session &session, Run start)
{
    QEventLoop loop;
    QObject::connect(&session, &Session::stateChanged, &loop, [&] {
        if (!session.running())
            loop.quit();
    });
    start();
    loop.exec();
}

// The check of every account; those found out of balance, or -1 unless it finished.
long check(tds::TdsServer &server, const QString &connectionString,
           const QList<Account> &list, int latencyMs)
{
    server.setFaults({.latencyMs = latencyMs, .reuseReplies = false});
    ScanSession session(connectionString, QStringLiteral("AR"), list);
    runToEnd(session, [&] { session.start(); });
    return session.state() == Session::State::Finished ? session.figures().unbalanced : -1;
}

// The findings report of those accounts, its workbook made; the accounts read, or
// -1 unless every one was.
long report(tds::TdsServer &server, const QString &connectionString,
            const QList<FindingsReport::ListedAccount> &listed, int latencyMs)
{
    server.setFaults({.latencyMs = latencyMs, .reuseReplies = false});
    FindingsSession session(connectionString, QStringLiteral("127.0.0.1"));
    runToEnd(session, [&] { session.start(listed); });
    const bool whole = session.state() == Session::State::Finished
                       && session.failedAccounts() == 0 && !session.workbook().bytes.isEmpty();
    if (!whole)
        std::fprintf(stderr, "%s\n", qPrintable(session.statusText()));
    return whole ? session.done() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        tds::TdsServer server;
        server.addLogin(QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("Big"));
        server.addDatabase(QStringLiteral("Big"), databaseScript());
        const quint16 port = server.start();
        const QString connectionString = ConnectionString::produce(bench::loginParams(port));

        // The main window's account list, and the accounts a first check lists.
        Connection connection;
        connection.setConnectionString(connectionString);
        Query lookup(connection);
        AccountList::load(lookup, AccountList::moduleIndex(QStringLiteral("AR")));
        lookup.open();
        const QList<Account> list = AccountList::accounts(lookup, QStringLiteral("AR"));
        lookup.close();
        connection.disconnect();
        ScanSession first(connectionString, QStringLiteral("AR"), list);
        runToEnd(first, [&] { first.start(); });
        const QList<FindingsReport::ListedAccount> listed =
            FindingsReport::listedAccounts(*first.model());
        if (listed.size() != accounts)
            throw std::runtime_error("the first check did not list every account");

        std::printf("bench_findings: %d accounts out of balance (2 transactions each, "
                    "%d allocations each): the check, then the findings report\n",
                    accounts, pairsPerAccount * 2);
        std::vector<bench::Contender> contenders = {
            {"check, no latency", [&] { return check(server, connectionString, list, 0); }},
            {"findings report, no latency",
             [&] { return report(server, connectionString, listed, 0); }},
            {"check, 20 ms latency", [&] { return check(server, connectionString, list, 20); }},
            {"findings report, 20 ms latency",
             [&] { return report(server, connectionString, listed, 20); }},
        };
        return bench::race(contenders, accounts, 5) ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_findings: %s\n", e.what());
        return 1;
    }
}
