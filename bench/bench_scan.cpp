// The scan of every account against the TDS test server (its own process, on
// 127.0.0.1): 10,000 customers, 1,000,000 allocations, 1% of the accounts out of
// balance, at 0, 20, 400 and 1,000 ms reply latency. The scan (ScanWorker, its blocks
// taken by the window's model) is measured against a loop of one "GO" per
// account over bare ODBC, and against a bare ODBC fetch of the very batches the
// scan sent. The client's heap is sampled as the scan goes, to show what grows
// with the rows found and what with the accounts checked. Over a slow link the
// scan is held to at most twice its time at 0 ms plus 30 round trips.

#include "bench/BenchLogin.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/OdbcTranslation.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"
#include "scan/ScanBatch.h"
#include "scan/ScanModel.h"
#include "scan/ScanWorker.h"
#include "support/OdbcProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int accounts = 10000;
constexpr int pairsPerAccount = 50;   // two allocations each: 1,000,000 in all
const QString module = QStringLiteral("AR");

// Account d has the transactions d*100 + 0..99, paired 2j/2j+1 and allocated both
// ways. For every fiftieth account of the first half (d % 50 = 1, d <= 5000), one
// pair is recorded back five cents short, so two of its transactions are out of
// balance: 1% of the accounts, all in the first half, so that the second half
// shows what the client keeps for accounts that are only checked.
QString databaseScript()
{
    return QStringLiteral(R"(
WITH RECURSIVE n(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM n WHERE d < %1)
INSERT INTO Client(dclink, account, name) SELECT d, printf('C%05d', d), 'Customer ' || d FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 * %2 - 1)
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign)
SELECT 'AR', i / %2 + 1, (i / %2 + 1) * 100 + 2 * (i % %2) + 1, (i / %2 + 1) * 100 + 2 * (i % %2),
       100 + i % 900 + 0.25, 0 FROM n
UNION ALL
SELECT 'AR', i / %2 + 1, (i / %2 + 1) * 100 + 2 * (i % %2), (i / %2 + 1) * 100 + 2 * (i % %2) + 1,
       100 + i % 900 + 0.25
           - CASE WHEN (i / %2 + 1) % 50 = 1 AND i / %2 < %1 / 2 AND i % %2 = 0
                  THEN 0.05 ELSE 0 END,
       0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < (%1 + 1) * 100 - 1)
INSERT INTO PostAR(AutoIdx, cAllocs) SELECT i, printf('T%d', i) FROM n;
)")
        .arg(accounts)
        .arg(pairsPerAccount);
}

// The test server program with the database, replying after latencyMs.
class ServerProcess
{
public:
    ServerProcess(const QString &scriptPath, int latencyMs)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TDSSERVER_PATH),
                        {QStringLiteral("--latency"), QString::number(latencyMs),
                         QStringLiteral("--no-reply-cache"),
                         QStringLiteral("--login"), QStringLiteral("bench:bench:Big"),
                         QStringLiteral("--database"), QStringLiteral("Big:") + scriptPath});
        if (!m_process.waitForReadyRead(300000))
            throw std::runtime_error("the test server did not start");
        static const QRegularExpression listening(QStringLiteral(":(\\d+)\\n$"));
        const auto match = listening.match(QString::fromUtf8(m_process.readLine()));
        if (!match.hasMatch())
            throw std::runtime_error("the test server did not say its port");
        port = quint16(match.captured(1).toUInt());
    }
    ~ServerProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    quint16 port = 0;

private:
    QProcess m_process;
};

struct Sample
{
    int checked = 0;
    int rows = 0;
    qint64 heapBytes = 0;
};

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// The processor time this process (the client; the server runs apart) has used.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall and client processor time of what runs.
template<class Run>
auto timed(double *wallMs, double *clientMs, Run run)
{
    const double cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    auto result = run();
    *wallMs = timer.nsecsElapsed() / 1e6;
    *clientMs = cpuMs() - cpuBefore;
    return result;
}

// One scan from the first account; the blocks it checked, for the bare fetch.
struct Scan
{
    int rows = 0;
    QList<QPair<int, int>> blocks;   // first, count
    std::vector<Sample> samples;
    qint64 keptBytes = 0;
};

Scan scan(ScanWorker &worker, ScanModel &model, const QList<Account> &list)
{
    Scan result;
    model.setPairs({{QStringLiteral("Big"), module}});   // the login's database
    model.setAccounts(0, list);
    const qint64 heapBefore = heapInUse();
    Cancellation cancellation;
    const ScanWorker::Events events{
        .started = [](int) {},
        .listed = [](int, const QList<Account> &) {},
        .checked =
            [&](int, const ScanBlock &block) {
                model.addBlock(0, block);
                result.blocks.append({block.first, block.count});
                result.samples.push_back({model.checked(0), model.transactions(0),
                                          heapInUse() - heapBefore});
            },
        .skipped = [](int, const QString &, const QString &) {},
        .done = [](int) {},
    };
    const ScanWorker::Outcome outcome =
        worker.run(model.pairs(), {{0, list}}, 0, 0, cancellation, events);
    result.keptBytes = heapInUse() - heapBefore;
    const QString &failure = outcome.reason;
    if (model.checked(0) != accounts)
        throw std::runtime_error("the scan failed: " + failure.toStdString());
    result.rows = model.transactions(0);
    return result;
}

long bareFetch(OdbcProbe &probe, const QList<Account> &list,
               const QList<QPair<int, int>> &blocks)
{
    long rows = 0;
    for (const auto &[first, count] : blocks) {
        const qint64 n = probe.count(ScanBatch::lines(list.mid(first, count), module)
                                         .join(QStringLiteral("\r\n")));
        if (n < 0)
            throw std::runtime_error(probe.error().toStdString());
        rows += long(n);
    }
    return rows;
}

// "GO" for each of the first count accounts, one batch each.
long goLoop(OdbcProbe &probe, const QList<Account> &list, int count)
{
    QStringList lines = DiscrepancyQuery::templateLines();
    lines[1] = DiscrepancyQuery::moduleLine(module);
    long rows = 0;
    for (int i = 0; i < count; ++i) {
        lines[0] = DiscrepancyQuery::accountLine(list[i].key);
        const qint64 n = probe.count(lines.join(QStringLiteral("\r\n")));
        if (n < 0)
            throw std::runtime_error(probe.error().toStdString());
        rows += long(n);
    }
    return rows;
}

struct Figures
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// The scan's median time.
double measure(const QString &scriptPath, int latencyMs, int runs, int loopAccounts)
{
    QElapsedTimer build;
    build.start();
    ServerProcess server(scriptPath, latencyMs);
    std::printf("\n%d ms reply latency (server up with its data in %lld ms)\n", latencyMs,
                build.elapsed());
    const QStringList params = bench::loginParams(server.port);

    Connection connection;
    connection.setParams(params);
    Query lookup(connection);
    AccountList::load(lookup, 0);
    lookup.open();
    const QList<Account> list = AccountList::accounts(lookup, module);
    lookup.close();
    if (list.size() != accounts)
        throw std::runtime_error("the account list is incomplete");

    ScanModel model;
    ScanWorker worker(ConnectionString::produce(params));
    OdbcProbe probe;
    const OdbcTranslation::Driver driver{QStringLiteral("FreeTDS"),
                                         OdbcTranslation::DriverKind::FreeTds};
    if (!probe.connect(OdbcTranslation::toOdbcConnectionString(params, driver)))
        throw std::runtime_error(probe.error().toStdString());

    Scan last = scan(worker, model, list);   // warm-up: login, the server's index
    Figures scanMs, scanCpu, bareMs, bareCpu, loopMs;
    long loopRows = 0;
    for (int run = 0; run < runs; ++run) {
        double wall = 0;
        double cpu = 0;
        last = timed(&wall, &cpu, [&] { return scan(worker, model, list); });
        scanMs.add(wall);
        scanCpu.add(cpu);
        const long bareRows =
            timed(&wall, &cpu, [&] { return bareFetch(probe, list, last.blocks); });
        bareMs.add(wall);
        bareCpu.add(cpu);
        if (bareRows != last.rows)
            throw std::runtime_error("the bare fetch found other rows than the scan");
        loopRows = timed(&wall, &cpu, [&] { return goLoop(probe, list, loopAccounts); });
        loopMs.add(wall * accounts / loopAccounts);
    }
    const double scanMedian = scanMs.median();
    std::printf("  %d accounts (%lld blocks in the last scan, %d unbalanced rows), %d runs each,"
                " taking turns:\n",
                accounts, qlonglong(last.blocks.size()), last.rows, runs);
    std::printf("    scan                     min %7.0f ms  median %7.0f ms"
                "  client CPU median %6.0f ms\n",
                scanMs.min(), scanMedian, scanCpu.median());
    std::printf("    bare fetch of its blocks min %7.0f ms  median %7.0f ms"
                "  client CPU median %6.0f ms  (scan: %.2fx the time)\n",
                bareMs.min(), bareMs.median(), bareCpu.median(), scanMedian / bareMs.median());
    std::printf("    one GO per account       min %7.0f ms  median %7.0f ms  (%.1fx the scan's"
                " time)\n",
                loopMs.min(), loopMs.median(), loopMs.median() / scanMedian);
    if (loopAccounts < accounts) {
        std::printf("      (the loop timed over the first %d accounts, %ld rows, and scaled to"
                    " %d)\n",
                    loopAccounts, loopRows, accounts);
    }
    std::printf("  client heap during the last scan (growth since it started, taken after"
                " each block):\n");
    int quarter = 1;
    for (const Sample &sample : last.samples) {
        if (sample.checked * 4 < quarter * accounts)
            continue;
        std::printf("    %6d accounts checked  %4d rows found  %+9.1f KB\n", sample.checked,
                    sample.rows, sample.heapBytes / 1024.0);
        quarter = sample.checked * 4 / accounts + 1;
    }
    qint64 peak = 0;
    for (const Sample &sample : last.samples)
        peak = std::max(peak, sample.heapBytes);
    std::printf("    highest after a block: %+9.1f KB; after the scan: %+9.1f KB kept\n",
                peak / 1024.0, last.keptBytes / 1024.0);
    if (last.rows > 0)
        std::printf("    kept per row found: %.0f bytes\n", double(last.keptBytes) / last.rows);
    return scanMedian;
}

void measureSlowLink(const QString &scriptPath, int latencyMs, double nearMs)
{
    const double scanMs = measure(scriptPath, latencyMs, 3, 10);
    const double limitMs = 2 * nearMs + 30.0 * latencyMs;
    std::printf("  limit (twice the 0 ms median and 30 round trips) %.0f ms: %s\n", limitMs,
                scanMs <= limitMs ? "kept" : "EXCEEDED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        QTemporaryFile script;
        if (!script.open())
            throw std::runtime_error("cannot write the database script");
        script.write(databaseScript().toUtf8());
        script.close();
        std::printf("bench_scan: %d accounts, %d allocations, 1%% of the accounts unbalanced\n",
                    accounts, accounts * pairsPerAccount * 2);
        const double nearMs = measure(script.fileName(), 0, 5, accounts);
        measure(script.fileName(), 20, 3, 200);
        measureSlowLink(script.fileName(), 400, nearMs);
        measureSlowLink(script.fileName(), 1000, nearMs);
    } catch (const DatabaseError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_scan: %s\n", error.what());
        return 1;
    }
    return 0;
}
