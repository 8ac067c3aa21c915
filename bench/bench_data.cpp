// Opens the account list of 100,000 accounts through Query and through a bare
// ODBC fetch (OdbcProbe: SQLExecDirectW, SQLFetch, SQLGetData of 3 columns) over
// the same driver, and prints the medians, their ratio and the memory the layer takes.
// The test server runs in a child process so that the memory figures are the
// client's alone.

#include "data/Connection.h"
#include "data/OdbcEnvironment.h"
#include "data/OdbcTranslation.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "support/OdbcProbe.h"
#include "tdsserver/BulkInsert.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int accounts = 100000;
constexpr int runs = 9;
const QString password = QStringLiteral("bench-pw");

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
    OdbcProbe bare;
    if (!bare.connect(OdbcTranslation::toOdbcConnectionString(
            params, OdbcTranslation::chooseSqlServerDriver(OdbcEnvironment::driverNames())))) {
        std::fprintf(stderr, "bare connect failed: %s\n", qPrintable(bare.error()));
        return 1;
    }

    Connection connection;
    connection.setParams(params);
    connection.connect();
    Query query(connection);
    AccountList::load(query, 0);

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

    std::vector<double> bareTimes;
    std::vector<double> layer;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        const qint64 rows = bare.count(query.sqlText());
        bareTimes.push_back(timer.nsecsElapsed() / 1e6);
        if (rows != accounts) {
            std::fprintf(stderr, "bare fetch returned %lld rows: %s\n", qlonglong(rows),
                         qPrintable(bare.error()));
            return 1;
        }
        timer.start();
        query.open();
        layer.push_back(timer.nsecsElapsed() / 1e6);
        query.close();
    }

    const double bareMs = median(bareTimes);
    const double layerMs = median(layer);
    std::printf("account list, %d rows, median of %d runs\n", accounts, runs);
    std::printf("  bare ODBC fetch (SQLGetData): %8.1f ms\n", bareMs);
    std::printf("  Query::open:                  %8.1f ms\n", layerMs);
    std::printf("  ratio layer / bare:           %8.2f\n", layerMs / bareMs);
    std::printf("memory of the first open (client process only)\n");
    std::printf("  peak above start: %ld KiB, kept while open: %ld KiB\n", peak - before,
                kept - before);

    close(lifePipe[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return 0;
}
