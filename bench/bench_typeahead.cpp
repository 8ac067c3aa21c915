// Type-ahead in the account box over 100,000 accounts: the cost of one keystroke
// with AccountSearch (folded codes and names in one block each) against the
// model search a combo box does by itself (QAbstractItemModel::match on the
// display text, code column then name column). The two take turns, each round
// in the other order, so that a busy machine slows both alike; minimum and median
// per keystroke. Also what building the search adds to loading the list (the
// two take turns too) and the heap it holds.

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "frmMain/AccountList.h"
#include "frmMain/AccountSearch.h"
#include "tdsserver/BulkInsert.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int accounts = 100000;
constexpr int rounds = 21;

// What a person types, and the row it must find. Codes run C0000001 ..
// C0100000 in list order; the name "Customer i ..." belongs to code
// C(100000 - i), so names run the other way.
struct Typed
{
    const char *text;
    int row;
    const char *what;
};

const Typed typed[] = {
    {"c000", 0, "code, first row"},
    {"C0099999", 99998, "code, next to last row"},
    {"customer 0 ", 99999, "name, last row (no code matches)"},
    {"zzz", -1, "nothing matches (both columns scanned)"},
};

struct Timing
{
    std::vector<double> us;
    [[nodiscard]] double min() const { return *std::min_element(us.begin(), us.end()); }
    [[nodiscard]] double median() const
    {
        std::vector<double> sorted = us;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

double microseconds(const std::function<int()> &run, int expected, bool &right)
{
    QElapsedTimer timer;
    timer.start();
    const int row = run();
    const double us = double(timer.nsecsElapsed()) / 1e3;
    right = right && row == expected;
    return us;
}

// Bytes the program holds on the heap, large blocks (mapped on their own) included.
std::size_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int modelSearch(const QueryModel &model, const QString &text)
{
    for (int column = 0; column < 2; ++column) {
        const QModelIndexList found = model.match(model.index(0, column), Qt::DisplayRole, text,
                                                  1, Qt::MatchStartsWith);
        if (!found.isEmpty())
            return found.constFirst().row();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        tds::TdsServer server;
        server.addLogin(QStringLiteral("bench"), QStringLiteral("bench"));
        server.addDatabase(QStringLiteral("Acc"));
        tds::fillClients(server.sqliteHandle(QStringLiteral("Acc")), accounts);
        const quint16 port = server.start();

        Connection connection;
        connection.setParams(
            {QStringLiteral("DriverID=MSSQL"), QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
             QStringLiteral("OSAuthent=No"), QStringLiteral("User_Name=bench"),
             QStringLiteral("Password=bench"), QStringLiteral("DATABASE=Acc"),
             QStringLiteral("TrustServerCertificate=Yes")});
        Query lookup(connection);
        AccountList::load(lookup, 0);
        lookup.open();
        if (lookup.rowCount() != accounts) {
            std::fprintf(stderr, "the list holds %d accounts\n", lookup.rowCount());
            return 1;
        }
        QueryModel model;
        model.setQuery(&lookup);
        model.setVisibleColumns({QStringLiteral("account"), QStringLiteral("name")});

        // Loading the list and building its search take turns as well.
        Timing load;
        Timing build;
        AccountSearch search;
        std::size_t searchBytes = 0;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            lookup.close();
            lookup.open();
            load.us.push_back(double(timer.nsecsElapsed()) / 1e3);
            search = AccountSearch();
            const std::size_t before = heapBytes();
            timer.start();
            search = AccountSearch(lookup);
            build.us.push_back(double(timer.nsecsElapsed()) / 1e3);
            searchBytes = heapBytes() - before;
        }

        std::printf("Type-ahead over %d accounts, %d rounds (2 cores shared with other work)\n",
                    accounts, rounds);
        std::printf("  opening the list (for scale):       min %6.1f ms, median %6.1f ms\n",
                    load.min() / 1e3, load.median() / 1e3);
        std::printf("  building AccountSearch on its load: min %6.1f ms, median %6.1f ms\n",
                    build.min() / 1e3, build.median() / 1e3);
        std::printf("  AccountSearch holds %.1f MB, %zu bytes per account\n",
                    double(searchBytes) / 1e6, searchBytes / accounts);
        std::printf("  %-40s %17s %17s\n", "per keystroke, microseconds", "AccountSearch",
                    "model match");
        std::printf("  %-40s %8s %8s %8s %8s\n", "", "min", "median", "min", "median");
        bool right = true;
        for (const Typed &t : typed) {
            const QString text = QString::fromUtf8(t.text);
            Timing ours;
            Timing theirs;
            for (int round = 0; round < rounds; ++round) {
                const auto runOurs = [&] {
                    ours.us.push_back(
                        microseconds([&] { return search.find(text); }, t.row, right));
                };
                const auto runTheirs = [&] {
                    theirs.us.push_back(
                        microseconds([&] { return modelSearch(model, text); }, t.row, right));
                };
                if (round % 2 == 0) {
                    runOurs();
                    runTheirs();
                } else {
                    runTheirs();
                    runOurs();
                }
            }
            std::printf("  %-40s %8.1f %8.1f %8.1f %8.1f\n", t.what, ours.min(), ours.median(),
                        theirs.min(), theirs.median());
        }
        if (!right) {
            std::fprintf(stderr, "a search found the wrong row\n");
            return 1;
        }
    } catch (const DatabaseError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
