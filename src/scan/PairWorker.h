#pragma once

#include "frmMain/Account.h"
#include "scan/ScanBlock.h"
#include "scan/ScanPair.h"
#include "scan/ScanWorker.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class Cancellation;

// Checks (database, module) pairs one after the other, each on a connection of
// its own made from the main window's connection string with only the database
// changed, one connection at a time: the pair's account list, then its accounts
// block by block. A pair whose database the login cannot open, or that is not an
// accounting database, is skipped and the next one checked. Runs on a session's
// worker thread; what it finds goes to events, called on that thread.
namespace PairWorker {

struct Events
{
    std::function<void(int pair)> started;
    std::function<void(int pair, const QList<Account> &accounts)> listed;
    std::function<void(int pair, const ScanBlock &block)> checked;
    std::function<void(int pair, const QString &reason, const QString &message)> skipped;
    std::function<void(int pair)> done;
};

// How a run ended: the pair it ended in, and for a failure the block (count 0:
// connecting or reading the account list failed) and why.
struct Outcome
{
    ScanWorker::End end = ScanWorker::End::Finished;
    int pair = 0;
    int first = 0;
    int count = 0;
    QString reason;
};

// Checks the pairs from pair on, that pair from account first on. known holds the
// account lists already read (by pair), which are not read again.
[[nodiscard]] Outcome run(const QString &connectionString, const QList<ScanPair> &pairs,
                          const QHash<int, QList<Account>> &known, int pair, int first,
                          Cancellation &cancellation, const Events &events);

} // namespace PairWorker
