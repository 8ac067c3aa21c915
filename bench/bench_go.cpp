// "GO" for one account with 50,000 unbalanced transactions: our stack
// (DiscrepancyQuery::run, then every cell's displayed text through QueryModel)
// against a bare ODBC fetch (OdbcProbe: SQLExecDirectW + SQLFetch + SQLGetData)
// of the same batch, both against the TDS test server on 127.0.0.1.

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/OdbcTranslation.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"
#include "support/OdbcProbe.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int pairs = 25000;   // two listed transactions each
constexpr int runs = 7;
constexpr int account = 7;

// Pair i: payment 2i+1 allocated to invoice 2i, recorded back five cents short.
QString benchScript()
{
    return QStringLiteral(R"(
INSERT INTO Client(dclink, account, name) VALUES (%1, 'BIG01', 'Big Customer');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %2 - 1)
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign)
SELECT 'AR', %1, 2 * i + 1, 2 * i, 100 + i % 900 + 0.25, 80 + i % 700 + 0.5 FROM n
UNION ALL
SELECT 'AR', %1, 2 * i, 2 * i + 1, 100 + i % 900 + 0.20, 80 + i % 700 + 0.5 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2 * %2 - 1)
INSERT INTO PostAR(AutoIdx, cAllocs) SELECT i, printf('I=%d;A=%.2f', i, i * 0.5) FROM n;
)")
        .arg(account)
        .arg(pairs);
}

double medianMs(const std::function<long()> &run, long &checksum)
{
    run();   // warm-up
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        checksum = run();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        tds::TdsServer server;
        const quint16 port = server.start();
        server.addLogin(QStringLiteral("bench"), QStringLiteral("bench"));
        QElapsedTimer build;
        build.start();
        server.addDatabase(QStringLiteral("Big"), benchScript());
        std::printf("database: %d allocations built in %lld ms\n", 2 * pairs, build.elapsed());

        const QStringList params{
            QStringLiteral("DriverID=MSSQL"), QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            QStringLiteral("ApplicationName=Allocation Checker"), QStringLiteral("OSAuthent=No"),
            QStringLiteral("User_Name=bench"), QStringLiteral("Password=bench"),
            QStringLiteral("MARS=yes"), QStringLiteral("DATABASE=Big")};

        Connection connection;
        connection.setParams(params);
        Query lookup(connection);
        AccountList::load(lookup, 0);
        lookup.open();
        Query q(connection);
        DiscrepancyQuery::loadTemplate(q);
        QueryModel model;
        model.setQuery(&q);

        long runRows = 0;
        const double runMs = medianMs([&] {
            DiscrepancyQuery::run(q, lookup, QStringLiteral("AR"));
            return long(q.rowCount());
        }, runRows);

        long shownRows = 0;
        const double shownMs = medianMs([&] {
            DiscrepancyQuery::run(q, lookup, QStringLiteral("AR"));
            qsizetype characters = 0;
            for (int row = 0; row < model.rowCount(); ++row) {
                for (int column = 0; column < model.columnCount(); ++column)
                    characters += model.data(model.index(row, column)).toString().size();
            }
            return characters > 0 ? long(model.rowCount()) : 0L;
        }, shownRows);

        const OdbcTranslation::Driver driver{QStringLiteral("FreeTDS"),
                                             OdbcTranslation::DriverKind::FreeTds};
        OdbcProbe bare;
        if (!bare.connect(OdbcTranslation::toOdbcConnectionString(params, driver))) {
            std::fprintf(stderr, "bare connect failed: %s\n", qPrintable(bare.error()));
            return 1;
        }
        const QString batch = q.sqlText();
        long bareRows = 0;
        const double bareMs = medianMs([&] { return long(bare.count(batch)); }, bareRows);

        if (runRows != 2 * pairs || bareRows != runRows || shownRows != runRows) {
            std::fprintf(stderr, "row counts differ: run %ld, shown %ld, bare %ld %s\n",
                         runRows, shownRows, bareRows, qPrintable(bare.error()));
            return 1;
        }
        std::printf("GO, %ld unbalanced transactions, median of %d runs:\n", runRows, runs);
        std::printf("  DiscrepancyQuery::run          %8.1f ms  (%.2fx bare)\n", runMs,
                    runMs / bareMs);
        std::printf("  run + every cell's grid text   %8.1f ms  (%.2fx bare)\n", shownMs,
                    shownMs / bareMs);
        std::printf("  bare ODBC fetch                %8.1f ms\n", bareMs);
    } catch (const DatabaseError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
