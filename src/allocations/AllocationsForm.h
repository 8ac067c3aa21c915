#pragma once

#include <QString>
#include <QStringList>

// The allocations form: every allocation row behind each unbalanced transaction
// of one account. Lines 1 to 19 are the discrepancy query's (lines 1 and 2 with
// the account key and the module, as "GO" writes them); eleven lines of its own
// follow. It returns TransactionID, then every column of the allocation function,
// one row per allocation of each unbalanced transaction (a row whose two sides
// are both unbalanced comes once under each), ordered by transaction.
namespace AllocationsForm {

// Throws DatabaseError when the key is one "GO" refuses.
[[nodiscard]] QStringList lines(const QString &key, const QString &module);

// The lines joined by CR LF, no line break after the last: the batch sent.
[[nodiscard]] QString text(const QString &key, const QString &module);

} // namespace AllocationsForm
