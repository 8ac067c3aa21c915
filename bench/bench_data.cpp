// Opens the account list (100,000 and 1,000,000 accounts) through Query and
// through a bare ODBC fetch (OdbcProbe: SQLExecDirectW, SQLFetch, SQLGetData of 3
// columns) over the same driver. The contenders take turns, each round in another order,
// so that a busy machine slows all of them alike; it prints minimum and median
// of each, their ratios to the bare fetch, the page faults of an open, and the
// client memory of the first open. The test server runs in a child process, and
// each list is measured by a client process of its own, so that the memory
// figures are one client's alone.

#include "bench/Race.h"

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

#include <cstdio>
#include <vector>

namespace {

struct ListSize
{
    const char *database;
    int accounts;
    int rounds;
};

const ListSize lists[] = {{"acc", 100000, 11}, {"big", 1000000, 5}};
const QString password = QStringLiteral("bench-pw");

// Child: serves until the parent closes its end of the pipe.
[[noreturn]] void serve(int portPipe, int lifePipe)
{
    tds::TdsServer server;
    server.addLogin("bench", password);
    for (const ListSize &list : lists) {
        server.addDatabase(list.database);
        tds::fillClients(server.sqliteHandle(list.database), list.accounts);
    }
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

bool measure(const ListSize &list, const QStringList &params)
{
    QStringList listParams = params;
    listParams.append(QStringLiteral("DATABASE=") + QLatin1String(list.database));
    // The bare fetch connects with exactly the string the layer uses.
    OdbcProbe bare;
    if (!bare.connect(OdbcTranslation::toOdbcConnectionString(
            listParams,
            OdbcTranslation::chooseSqlServerDriver(OdbcEnvironment::driverNames())))) {
        std::fprintf(stderr, "bare connect failed: %s\n", qPrintable(bare.error()));
        return false;
    }
    Connection connection;
    connection.setParams(listParams);
    connection.connect();

    // Memory first, on a fresh heap: peak while opening, what the rows keep, and
    // what a closed query holds for its next open.
    Query query(connection);
    AccountList::load(query, 0);
    resetPeak();
    const long before = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    query.open();
    const double firstMs = double(timer.nsecsElapsed()) / 1e6;
    const long peak = statusKb("VmHWM");
    const long kept = statusKb("VmRSS");
    query.close();
    const long closed = statusKb("VmRSS");
    if (query.rowCount() != 0)
        return false;

    std::printf("account list, %d rows, %d rounds (first open %.1f ms)\n", list.accounts,
                list.rounds, firstMs);
    std::vector<bench::Contender> contenders;
    const QString sql = query.sqlText();
    contenders.push_back({"bare ODBC fetch (SQLGetData)", [&bare, &sql] {
        return long(bare.count(sql));
    }});
    // What the main window does: close the list, then open it again.
    contenders.push_back({"Query::open after close", [&query] {
        query.close();
        query.open();
        return long(query.rowCount());
    }});
    // A query that has never held rows: every block is fresh memory.
    contenders.push_back({"Query::open of a new Query", [&connection] {
        Query fresh(connection);
        AccountList::load(fresh, 0);
        fresh.open();
        return long(fresh.rowCount());
    }});
    const bool ok = bench::race(contenders, list.accounts, list.rounds);
    std::printf("  client memory of the first open: peak %ld KiB, kept while open %ld KiB,"
                " held after close %ld KiB (above start)\n",
                peak - before, kept - before, closed - before);

    return ok;
}

// Measures one list in a client process of its own; returns whether it went well.
bool measureInChild(const ListSize &list, quint16 port, int argc, char **argv)
{
    std::fflush(stdout);
    const pid_t client = fork();
    if (client == 0) {
        QCoreApplication app(argc, argv);
        const QStringList params = {
            "DriverID=MSSQL", QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            "ApplicationName=bench_data", "OSAuthent=No", "User_Name=bench",
            "Password=" + password, "TrustServerCertificate=Yes"};
        std::exit(measure(list, params) ? 0 : 1);
    }
    int status = 0;
    waitpid(client, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    int portPipe[2];
    int lifePipe[2];
    if (pipe(portPipe) != 0 || pipe(lifePipe) != 0)
        return 1;
    const pid_t server = fork();
    if (server == 0) {
        close(portPipe[0]);
        close(lifePipe[1]);
        serve(portPipe[1], lifePipe[0]);
    }
    close(portPipe[1]);
    close(lifePipe[0]);
    quint16 port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port)
        return 1;

    bool ok = true;
    for (const ListSize &list : lists)
        ok = ok && measureInChild(list, port, argc, argv);

    close(lifePipe[1]);
    int status = 0;
    waitpid(server, &status, 0);
    return ok ? 0 : 1;
}
