// "GO" for one account with 50,000 unbalanced transactions: our stack
// (DiscrepancyQuery::run, then every cell's displayed text through QueryModel)
// against a bare ODBC fetch (OdbcProbe: SQLExecDirectW + SQLFetch + SQLGetData)
// of the same batch, both against the TDS test server on 127.0.0.1. Our stack always
// encrypts; the bare fetch runs over TLS and in plain TDS, which shows what TLS costs.
// The contenders take turns (see Race.h).

#include "bench/BenchLogin.h"
#include "bench/Race.h"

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

#include <cstdio>
#include <vector>

namespace {

constexpr int pairs = 25000;   // two listed transactions each
constexpr int rounds = 9;
constexpr int account = 7;

// Pair i: payment 2i+1 allocated to invoice 2i, recorded back five cents short.
QString benchScript()
{
    // Pair 3 links transactions 6 and 7: 7 to 6 with 100 + 3 + 0.25 = 103.25, and 6 to 7 with
    // 103.20. The foreign amounts are 83.5 both ways, so only fAmount is out of balance. The last
    // insert gives a PostAR row to each id the pairs use, 0 to 2 * pairs - 1.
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
        // The server is already listening, but the login and this database must both exist before
        // the first connection below asks for them.
        server.addDatabase(QStringLiteral("Big"), benchScript());
        std::printf("database: %d allocations built in %lld ms\n", 2 * pairs, build.elapsed());

        const QStringList params = bench::loginParams(port);

        Connection connection;
        connection.setParams(params);
        Query lookup(connection);
        AccountList::load(lookup, 0);
        // Comes before the probes connect, because the check of the server's records expects this
        // connection at index 0.
        lookup.open();
        Query q(connection);
        DiscrepancyQuery::loadTemplate(q);
        QueryModel model;
        // The model stays attached to q through all rounds; the last contender reads the rows of
        // its own latest run through it.
        model.setQuery(&q);

        const OdbcTranslation::Driver driver{QStringLiteral("FreeTDS"),
                                             OdbcTranslation::DriverKind::FreeTds};
        const QString tlsText = OdbcTranslation::toOdbcConnectionString(params, driver);
        QString plainText = tlsText;
        // If the text to replace were not found, both probes would ask for TLS; the check of the
        // server's records below would then end the bench.
        plainText.replace(QStringLiteral("Encryption=require;"),
                          QStringLiteral("Encryption=off;"));
        OdbcProbe plain;
        OdbcProbe tls;
        // The order fixes the record indexes: plain connects first and becomes record 1, tls
        // becomes record 2. When plain fails, tls is not tried.
        if (!plain.connect(plainText) || !tls.connect(tlsText)) {
            std::fprintf(stderr, "bare connect failed: %s%s\n", qPrintable(plain.error()),
                         qPrintable(tls.error()));
            return 1;
        }
        // Ours, the plain one, the encrypted one.
        const QList<tds::ConnectionRecord> records = server.connections();
        // The size is tested first, which keeps the two indexes in range.
        if (records.size() != 3 || records[1].answered != tds::Encryption::NotSupported
            || records[2].answered != tds::Encryption::On) {
            std::fprintf(stderr, "the connections are not encrypted as intended\n");
            return 1;
        }
        // Run once ahead of the race so that q holds the batch for this account; both bare fetches
        // then send exactly that text.
        DiscrepancyQuery::run(q, lookup, QStringLiteral("AR"));
        const QString batch = q.sqlText();

        // The order matters: race divides by the first contender, and the ratio calls after it
        // pick contenders by position.
        std::vector<bench::Contender> contenders;
        contenders.push_back({"bare ODBC fetch, plain TDS", [&] {
            return long(plain.count(batch));
        }});
        contenders.push_back({"bare ODBC fetch, TLS", [&] { return long(tls.count(batch)); }});
        contenders.push_back({"DiscrepancyQuery::run, TLS", [&] {
            DiscrepancyQuery::run(q, lookup, QStringLiteral("AR"));
            return long(q.rowCount());
        }});
        contenders.push_back({"run + every cell's grid text, TLS", [&] {
            DiscrepancyQuery::run(q, lookup, QStringLiteral("AR"));
            // Adding up the text lengths makes use of every cell read. If all texts came out
            // empty, the run would return 0 rows and race would fail.
            qsizetype characters = 0;
            for (int row = 0; row < model.rowCount(); ++row) {
                for (int column = 0; column < model.columnCount(); ++column)
                    characters += model.data(model.index(row, column)).toString().size();
            }
            return characters > 0 ? long(model.rowCount()) : 0L;
        }});
        std::printf("GO, %d unbalanced transactions, %d rounds (ratios to the plain fetch):\n",
                    2 * pairs, rounds);
        // Every contender must return 50,000 rows, two for each of the 25,000 pairs.
        if (!bench::race(contenders, 2 * pairs, rounds))
            return 1;
        // Divides one figure of contender a by the same figure of b: minimum times of 30 ms for
        // TLS and 20 ms for plain would make ratio(1, 0, bench::minimum) 1.5.
        const auto ratio = [&](std::size_t a, std::size_t b, auto figure) {
            return figure(contenders[a].ms) / figure(contenders[b].ms);
        };
        std::printf("  TLS against plain TDS, bare fetch: %.2fx (minimum), %.2fx (median)\n",
                    ratio(1, 0, bench::minimum), ratio(1, 0, bench::median));
        // Race's table has the plain fetch as its base; here the base is contender 1, so that both
        // sides carry the cost of TLS.
        std::printf("  our stack against the bare fetch, both TLS: %.2fx (minimum), "
                    "%.2fx (median)\n",
                    ratio(2, 1, bench::minimum), ratio(2, 1, bench::median));
    } catch (const DatabaseError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
