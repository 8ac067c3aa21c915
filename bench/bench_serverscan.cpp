// A check of the demo server's three databases (DemoAccounts, DemoTrading and
// Payroll, the last not an accounting database), both ledgers: the six pairs in
// one run of the scan's session, one connection at a time, against the TDS test
// server on 127.0.0.1 computing every reply, with no reply latency and with 20 ms,
// as a distant server's link adds. The two take turns.

#include "bench/BenchLogin.h"
#include "bench/Race.h"
#include "data/ConnectionString.h"
#include "scan/ScanPairs.h"
#include "scan/ScanSession.h"
#include "tdsserver/DemoDatabases.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <stdexcept>

namespace {

// One whole check; the transactions found, or -1 unless it finished with four
// pairs done and two skipped.
long checkServer(tds::TdsServer &server, quint16 port, int latencyMs)
{
    server.setFaults({.latencyMs = latencyMs, .reuseReplies = false});
    // The main window's database (Big) is none of these: every pair's list is read.
    ScanSession session(ConnectionString::produce(bench::loginParams(port)),
                        QStringLiteral("AR"), {});
    QEventLoop loop;
    QObject::connect(&session, &Session::stateChanged, &loop, [&] {
        if (!session.running())
            loop.quit();
    });
    session.start(ScanPairs::chosen({"DemoAccounts", "DemoTrading", "Payroll"}, {"AR", "AP"}));
    loop.exec();
    if (session.state() != Session::State::Finished)
        return -1;
    long transactions = 0;
    int done = 0;
    for (const PairSummary &pair : session.summaries()) {
        transactions += pair.transactions;
        done += pair.state == PairSummary::State::Done ? 1 : 0;
    }
    return done == 4 ? transactions : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        tds::TdsServer server;
        server.addLogin(QStringLiteral("bench"), QStringLiteral("bench"),
                        tds::demodatabases::accounts);
        tds::demodatabases::addAll(server);
        const quint16 port = server.start();
        std::printf("bench_serverscan: the demo's three databases, AR and AP (6 pairs, "
                    "620 accounts)\n");
        std::vector<bench::Contender> contenders = {
            {"no latency", [&] { return checkServer(server, port, 0); }},
            {"20 ms latency", [&] { return checkServer(server, port, 20); }},
        };
        // 30 + 20 demo accounts of six rows each and C0300 of two, 10 + 8 trading
        // accounts of two.
        return bench::race(contenders, 338, 5) ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_serverscan: %s\n", e.what());
        return 1;
    }
}
