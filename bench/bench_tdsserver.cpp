// Times the TDS test server: filling 100,000 accounts and 1,000,000 allocations,
// encoding the account list, a plain ODBC client fetching it (SQLGetData), and how
// soon an attention is acknowledged that arrives while the server waits, while it
// computes, and while it sends.
#include "frmMain/AccountList.h"
#include "support/OdbcProbe.h"
#include "tdsserver/BatchAnswer.h"
#include "tdsserver/BulkInsert.h"
#include "tdsserver/Database.h"
#include "tdsserver/DiscrepancyOracle.h"
#include "tdsserver/RawTdsClient.h"
#include "tdsserver/TdsServer.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The fill functions, loops and checks all use these sizes, so changing one moves the work and the
// expected row count together. The 1,000 in fillAllocations and in the discrepancy query's printed
// text is written out separately.
constexpr int accountCount = 100000;
constexpr int allocationCount = 1000000;
constexpr int runs = 5;

// The same batch is encoded by the server alone, fetched over ODBC and interrupted by attentions,
// so those figures describe one reply.
const QString accountList = AccountList::sqlLines(0).join(QStringLiteral("\r\n"));

// Spreads the allocations evenly over accounts 1 to 1,000, a thousand each, then posts the
// transactions of account 1 only, the one account the discrepancy query asks for.
void fillAllocations(sqlite3 *db)
{
    tds::BulkInsert insert(db, QStringLiteral("Allocs"),
                           {QStringLiteral("module"), QStringLiteral("dclink"),
                            QStringLiteral("iFromRecID"), QStringLiteral("iToRecID"),
                            QStringLiteral("fAmount"), QStringLiteral("fAmountForeign")});
    const QString ar = QStringLiteral("AR");
    for (int i = 0; i < allocationCount; ++i) {
        // Row i allocates transaction i to i + 1. For i = 2000 that is account 1, from 2000 to
        // 2001; for i = 2999 it is account 1000.
        insert.add({ar, i % 1000 + 1, i, i + 1, (i % 977) * 0.01, (i % 331) * 0.5});
    }
    insert.commit();
    // The transactions of account 1, posted.
    tds::BulkInsert posted(db, QStringLiteral("PostAR"),
                           {QStringLiteral("AutoIdx"), QStringLiteral("cAllocs")});
    // The step must equal the modulus that picks the account above: only multiples of 1,000 belong
    // to account 1. Each gives two transactions, such as 3000 and 3001, so 2,000 rows are posted.
    for (int i = 0; i < allocationCount; i += 1000) {
        posted.add({i, QStringLiteral("I=%1").arg(i)});
        posted.add({i + 1, QStringLiteral("I=%1").arg(i + 1)});
    }
    posted.commit();
}

// Attentions at one moment of a batch's answer: while the server waits (delayMs), while
// it computes, or once the reply's first bytes have come (midStream). Times each from
// the attention to its acknowledgement, which follows the interrupted reply's end;
// false when one did not come so.
bool timeAttentions(quint16 port, const char *moment, const QString &sql, bool midStream)
{
    RawTdsClient client;
    if (!client.connectTo(port))
        return false;
    client.sendLogin(QStringLiteral("bench"), QStringLiteral("bench"));
    // The login's reply has to be read off first, or it would be taken for the first batch's
    // interrupted reply.
    if (!client.readMessage())
        return false;
    std::vector<double> ms;
    for (int run = 0; run < 2 * runs; ++run) {
        client.sendBatch(sql);
        if (midStream) {
            // Returns once part of the reply is there, so the attention goes out after the server
            // has begun sending.
            if (!client.waitForData())
                return false;
        } else {
            QThread::msleep(50);   // the server waits or computes by now
        }
        QElapsedTimer timer;
        timer.start();
        client.sendAttention();
        // Both messages are read in every round, which leaves the connection empty for the next
        // batch. The time therefore includes draining what was already sent.
        const auto interrupted = client.readMessage();
        const auto acknowledgement = client.readMessage();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A TDS DONE token takes 13 bytes, and bit 0x20 in its status, which starts at byte 1,
        // marks an acknowledged attention. An interrupted reply longer than 13 bytes had already
        // carried data, which must be so mid-stream and must not be so in the other two cases;
        // otherwise the attention hit the wrong moment and the run fails.
        if (!interrupted || (interrupted->size() > 13) != midStream || !acknowledgement
            || acknowledgement->size() != 13 || (quint8(acknowledgement->at(1)) & 0x20) == 0)
            return false;
    }
    std::sort(ms.begin(), ms.end());
    // With ten sorted times, the median printed is the sixth, the upper of the two middle ones.
    std::printf("attention %s, acknowledged after: min %.1f ms, median %.1f ms,"
                " max %.1f ms (%zu runs)\n",
                moment, ms.front(), ms[ms.size() / 2], ms.back(), ms.size());
    return true;
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main()
{
    tds::TdsServer server;
    server.addLogin(QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("big"));
    server.addDatabase(QStringLiteral("big"));
    // The rows go straight into SQLite through this handle, before the server starts, so filling
    // involves no TDS traffic.
    sqlite3 *db = server.sqliteHandle(QStringLiteral("big"));

    QElapsedTimer timer;
    timer.start();
    tds::fillClients(db, accountCount);
    std::printf("fill %d accounts:                 %8.1f ms\n", accountCount, milliseconds(timer));
    timer.start();
    fillAllocations(db);
    std::printf("fill %d allocations:            %8.1f ms\n", allocationCount,
                milliseconds(timer));

    // The server's own work: query SQLite, encode 100,000 rows into the reply.
    tds::Database standalone(5, QStringLiteral("standalone"), tds::DatabaseState::Online);
    // This database stands apart from the server, and its tables must exist before fillClients
    // writes to them.
    standalone.exec(QString::fromLatin1(tds::Database::accountingSchema()));
    tds::fillClients(standalone.handle(), accountCount);
    for (int run = 0; run < runs; ++run) {
        timer.start();
        // Calling the answer code directly keeps the network and the ODBC driver out of this
        // figure.
        const tds::TdsReply reply = tds::BatchAnswer::reply(accountList, standalone, {}, true);
        std::printf("account list, server query and encoding:       %8.1f ms (%lld bytes)\n",
                    milliseconds(timer), static_cast<long long>(reply.tokens.size()));
    }

    // The recursion has no end condition and count(*) needs every row, so selecting from the view
    // computes without ever yielding a row, until it is interrupted.
    server.exec(QStringLiteral("big"),
                QStringLiteral("CREATE VIEW Endless AS WITH RECURSIVE c(i) AS"
                               " (SELECT 1 UNION ALL SELECT i + 1 FROM c)"
                               " SELECT count(*) AS n FROM c;"));
    const quint16 port = server.start();
    OdbcProbe probe;
    if (!probe.connect(OdbcProbe::connectionString(port, QStringLiteral("bench"),
                                                   QStringLiteral("bench")))) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(probe.error()));
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        timer.start();
        // The row count is checked before the time is printed, so a list cut short cannot pass for
        // a fast one.
        if (!probe.exec(accountList) || probe.rows().size() != accountCount) {
            std::fprintf(stderr, "account list failed: %s\n", qPrintable(probe.error()));
            return 1;
        }
        std::printf("account list, ODBC execute to last SQLGetData: %8.1f ms\n",
                    milliseconds(timer));
    }

    const QString discrepancy = tds::DiscrepancyOracle::batch(QStringLiteral("1"),
                                                              QStringLiteral("'AR'"));
    for (int run = 0; run < runs; ++run) {
        timer.start();
        if (!probe.exec(discrepancy)) {
            std::fprintf(stderr, "discrepancy query failed: %s\n", qPrintable(probe.error()));
            return 1;
        }
        std::printf("discrepancy query, 1,000 of 1,000,000 allocations, %lld rows:%7.1f ms\n",
                    static_cast<long long>(probe.rows().size()), milliseconds(timer));
    }
    tds::Faults waiting;
    // Far longer than the 50 ms before the attention, so it arrives during the wait. A server that
    // sat out the delay would show about 4,950 ms.
    waiting.batchDelayMs = 5000;
    server.setFaults(waiting);
    bool acknowledged = timeAttentions(port, "before the first reply byte", accountList, false);
    // Clears the delay; otherwise the next attention would again meet a waiting server instead of
    // a computing one.
    server.setFaults({});
    // The first failure skips the remaining moments.
    acknowledged = acknowledged
                   && timeAttentions(port, "while computing",
                                     QStringLiteral("select n from Endless"), false)
                   && timeAttentions(port, "mid-stream", accountList, true);
    if (!acknowledged) {
        std::fprintf(stderr, "an attention was not acknowledged\n");
        return 1;
    }
    return 0;
}
