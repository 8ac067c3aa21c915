// Opens the account list of 100,000 accounts through Query and through a bare
// ODBC fetch (SQLExecDirectW, SQLFetch, SQLGetData of 3 columns) over the same
// driver, and prints the medians, their ratio and the memory the layer takes.
// The test server runs in a child process so that the memory figures are the
// client's alone.

#include "data/Connection.h"
#include "data/OdbcEnvironment.h"
#include "data/OdbcTranslation.h"
#include "data/Query.h"
#include "tdsserver/BulkInsert.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int accounts = 100000;
constexpr int runs = 9;
const QString password = QStringLiteral("bench-pw");
const QString accountList = QStringLiteral("select dclink,account,name\r\nFrom Client\r\n"
                                           "Order by Account");

// Child: serves until the parent closes its end of the pipe.
[[noreturn]] void serve(int portPipe, int lifePipe)
{
    tds::TdsServer server;
    server.addLogin("bench", password);
    server.addDatabase("acc");
    tds::fillClients(server.sqliteHandle("acc"), accounts);
    const quint16 port = server.start();
    if (write(portPipe, &port, sizeof port) != sizeof port)
        _exit(1);
    char byte = 0;
    while (read(lifePipe, &byte, 1) > 0) {
    }
    server.stop();
    _exit(0);
}

long statusKb(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    const QRegularExpression re(QStringLiteral("%1:\\s+(\\d+)").arg(QLatin1String(field)));
    return re.match(text).captured(1).toLong();
}

void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The plain ODBC way: one statement, SQLGetData of each column into stack buffers.
long bareFetch(SQLHDBC dbc)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(
                             reinterpret_cast<const SQLWCHAR *>(accountList.utf16())),
                   SQLINTEGER(accountList.size()));
    long rows = 0;
    SQLBIGINT dclink = 0;
    SQLWCHAR account[64];
    SQLWCHAR name[256];
    SQLLEN length = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        SQLGetData(stmt, 1, SQL_C_SBIGINT, &dclink, sizeof dclink, &length);
        SQLGetData(stmt, 2, SQL_C_WCHAR, account, sizeof account, &length);
        SQLGetData(stmt, 3, SQL_C_WCHAR, name, sizeof name, &length);
        ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    int portPipe[2];
    int lifePipe[2];
    if (pipe(portPipe) != 0 || pipe(lifePipe) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(portPipe[0]);
        close(lifePipe[1]);
        serve(portPipe[1], lifePipe[0]);
    }
    close(portPipe[1]);
    close(lifePipe[0]);
    quint16 port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port)
        return 1;

    QCoreApplication app(argc, argv);
    const QStringList params = {"DriverID=MSSQL", QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
                                "ApplicationName=bench_data", "OSAuthent=No",
                                "User_Name=bench", "Password=" + password, "DATABASE=acc"};

    // The bare fetch connects with exactly the string the layer uses.
    const QString odbcText = OdbcTranslation::toOdbcConnectionString(
        params, OdbcTranslation::chooseSqlServerDriver(OdbcEnvironment::driverNames()));
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, OdbcEnvironment::handle(), &dbc);
    SQLRETURN rc = SQLDriverConnectW(
        dbc, nullptr,
        const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(odbcText.utf16())),
        SQLSMALLINT(odbcText.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        std::fprintf(stderr, "bare connect failed\n");
        return 1;
    }

    Connection connection;
    connection.setParams(params);
    connection.connect();
    Query query(connection);
    query.addLine("select dclink,account,name");
    query.addLine("From Client");
    query.addLine("Order by Account");

    // Memory first, on a fresh heap: peak while opening and what the rows keep.
    resetPeak();
    const long before = statusKb("VmRSS");
    query.open();
    const long peak = statusKb("VmHWM");
    const long kept = statusKb("VmRSS");
    if (query.rowCount() != accounts) {
        std::fprintf(stderr, "layer returned %d rows\n", query.rowCount());
        return 1;
    }
    query.close();

    std::vector<double> bare;
    std::vector<double> layer;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        const long rows = bareFetch(dbc);
        bare.push_back(timer.nsecsElapsed() / 1e6);
        if (rows != accounts) {
            std::fprintf(stderr, "bare fetch returned %ld rows\n", rows);
            return 1;
        }
        timer.start();
        query.open();
        layer.push_back(timer.nsecsElapsed() / 1e6);
        query.close();
    }

    const double bareMs = median(bare);
    const double layerMs = median(layer);
    std::printf("account list, %d rows, median of %d runs\n", accounts, runs);
    std::printf("  bare ODBC fetch (SQLGetData): %8.1f ms\n", bareMs);
    std::printf("  Query::open:                  %8.1f ms\n", layerMs);
    std::printf("  ratio layer / bare:           %8.2f\n", layerMs / bareMs);
    std::printf("memory of the first open (client process only)\n");
    std::printf("  peak above start: %ld KiB, kept while open: %ld KiB\n", peak - before,
                kept - before);

    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    close(lifePipe[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return 0;
}
