#pragma once

#include "frmMain/Account.h"
#include "scan/ScanBlock.h"
#include "scan/ScanPair.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Cancellation;
class Connection;
class Query;

// Checks (database, module) pairs one after the other, each on a connection of its
// own made from the main window's connection string with only the database
// changed, one connection at a time: the pair's account list (unless it is known),
// then its accounts block by block. A pair whose database the login cannot open,
// or that is not an accounting database, is skipped and the next one checked.
// The connection of the pair a run ends in unfinished (stopped, failed) is kept for
// the next run, which goes on there; that of a pair done or skipped is closed. One
// thread at a time uses a worker (a ScanSession's run); what it finds goes to the
// events, called on that thread.
class ScanWorker
{
public:
    enum class End { Finished, Stopped, Failed };

    struct Events
    {
        std::function<void(int pair)> started;
        std::function<void(int pair, const QList<Account> &accounts)> listed;
        std::function<void(int pair, const ScanBlock &block)> checked;
        std::function<void(int pair, const QString &reason, const QString &message)> skipped;
        std::function<void(int pair)> done;
    };

    // How a run ended: the pair it ended in (the number of pairs once all are
    // done), and for a failure the block (count 0: connecting or reading the
    // account list failed) and why.
    struct Outcome
    {
        End end = End::Finished;
        int pair = 0;
        int first = 0;
        int count = 0;
        QString reason;
    };

    explicit ScanWorker(const QString &connectionString);
    ~ScanWorker();
    ScanWorker(const ScanWorker &) = delete;
    ScanWorker &operator=(const ScanWorker &) = delete;

    // Checks pairs from pair on, that pair from account first on, until all are
    // checked, cancellation stops the run (from any thread) or a pair fails. known
    // holds the account lists already read (by pair), which are not read again.
    [[nodiscard]] Outcome run(const QList<ScanPair> &pairs,
                              const QHash<int, QList<Account>> &known, int pair, int first,
                              Cancellation &cancellation, const Events &events);

    // How many workers exist, those whose run was given up while their statement
    // waited for the server included.
    [[nodiscard]] static int alive();

private:
    // Nothing when the pair was done or skipped, else how the run ends.
    [[nodiscard]] std::optional<Outcome> checkPair(const ScanPair &pair, int index,
                                                   std::optional<QList<Account>> accounts,
                                                   int first, Cancellation &cancellation,
                                                   const Events &events);
    void disconnect();

    QString m_connectionString;
    QString m_database;   // of the connection kept
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_query;
};
