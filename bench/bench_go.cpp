// "GO" for one account with 50,000 unbalanced transactions: our stack
// (DiscrepancyQuery::run, then every cell's displayed text through QueryModel)
// against a bare ODBC fetch (SQLExecDirectW + SQLFetch + SQLGetData) of the
// same batch, both against the TDS test server on 127.0.0.1.

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/OdbcTranslation.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "frmMain/DiscrepancyQuery.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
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

void check(SQLRETURN rc, const char *what)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw std::runtime_error(what);
}

// The bare fetch: one statement, every column read with SQLGetData in the
// type a program would want (text for the NUMERIC and the names, integers,
// doubles). Returns the number of rows.
class BareOdbc
{
public:
    explicit BareOdbc(const QString &connectionString)
    {
        check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env), "env");
        check(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), "version");
        check(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), "dbc");
        std::u16string text = connectionString.toStdU16String();
        check(SQLDriverConnectW(m_dbc, nullptr, reinterpret_cast<SQLWCHAR *>(text.data()),
                                SQLSMALLINT(text.size()), nullptr, 0, nullptr,
                                SQL_DRIVER_NOPROMPT), "connect");
    }
    ~BareOdbc()
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    long fetch(const QString &batch)
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt), "stmt");
        std::u16string text = batch.toStdU16String();
        check(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR *>(text.data()),
                             SQLINTEGER(text.size())), "exec");
        long rows = 0;
        char decimal[64];
        SQLBIGINT id = 0;
        double amount = 0;
        SQLWCHAR allocs[512];
        SQLLEN indicator = 0;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            check(SQLGetData(stmt, 1, SQL_C_CHAR, decimal, sizeof decimal, &indicator), "c1");
            check(SQLGetData(stmt, 2, SQL_C_SBIGINT, &id, 0, &indicator), "c2");
            for (SQLUSMALLINT column = 3; column <= 6; ++column)
                check(SQLGetData(stmt, column, SQL_C_DOUBLE, &amount, 0, &indicator), "cn");
            check(SQLGetData(stmt, 7, SQL_C_WCHAR, allocs, sizeof allocs, &indicator), "c7");
            ++rows;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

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
        lookup.addLine(QStringLiteral("select dclink,account,name"));
        lookup.addLine(QStringLiteral("From Client"));
        lookup.addLine(QStringLiteral("Order by Account"));
        lookup.open();
        Query q(connection);
        for (const QString &line : DiscrepancyQuery::templateLines())
            q.addLine(line);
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
        BareOdbc bare(OdbcTranslation::toOdbcConnectionString(params, driver));
        const QString batch = q.sqlText();
        long bareRows = 0;
        const double bareMs = medianMs([&] { return bare.fetch(batch); }, bareRows);

        if (runRows != 2 * pairs || bareRows != runRows || shownRows != runRows) {
            std::fprintf(stderr, "row counts differ: run %ld, shown %ld, bare %ld\n", runRows,
                         shownRows, bareRows);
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
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ODBC call failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
