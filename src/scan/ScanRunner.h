#pragma once

#include "frmMain/Account.h"
#include "scan/ScanBlock.h"

#include <QList>
#include <QString>

#include <functional>

class BlockPace;
class Cancellation;
class Query;

namespace ScanRunner {

// Checks accounts first to first + count - 1 of the list in one batch on q (its
// lines are replaced by the batch, and cleared after it) and returns what they
// hold. Throws DatabaseError as
// Query::runEach does (cancelled() when cancellation stopped it), and when the
// server's answer does not hold one result per account.
[[nodiscard]] ScanBlock checkBlock(Query &q, Cancellation &cancellation,
                                   const QList<Account> &accounts, int first, int count,
                                   const QString &module);

// Where a check of many blocks is: the block under way (count 0 before the first).
struct Progress
{
    int first = 0;
    int count = 0;
};

// Checks the accounts from progress.first on, in blocks of the sizes pace gives,
// handing over each checked block, until all are checked. Throws as checkBlock
// does; progress then holds the block that failed.
void checkFrom(Query &q, Cancellation &cancellation, const QList<Account> &accounts,
               const QString &module, Progress &progress, BlockPace &pace,
               const std::function<void(const ScanBlock &)> &checked);

} // namespace ScanRunner
