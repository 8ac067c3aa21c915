#pragma once

#include "frmMain/Account.h"
#include "scan/ScanBlock.h"

#include <QList>
#include <QString>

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

} // namespace ScanRunner
