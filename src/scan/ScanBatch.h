#pragma once

#include "frmMain/Account.h"

#include <QList>
#include <QString>
#include <QStringList>

// The batch that checks a block of accounts with the discrepancy query: its
// lines 1 to 3 once (line 1 with the block's first key and line 2 with the
// module, as "GO" writes them), then for each account "SET @Dclink = <key>;" on
// a line of its own and the template's lines 4 to 30 unchanged. Each account's
// statement gives a result of its own, in the block's order.
namespace ScanBatch {

// Throws DatabaseError naming the account whose key "GO" would refuse, and for
// an empty block.
[[nodiscard]] QStringList lines(const QList<Account> &block, const QString &module);

} // namespace ScanBatch
