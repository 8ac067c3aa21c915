#pragma once

#include "allocations/AllocationsTables.h"

#include <QList>
#include <QStringList>

// Why an unbalanced transaction T is out of balance, in words, from its allocation
// rows and the posted rows alone. Allocations are kept in mirrored pairs: one of
// amount a from T to a counterpart C is balanced by one of a from C to T. For each
// counterpart, the local amounts from T to C and from C to T are added exactly
// (NULL amounts and foreign amounts left out, as "GO" leaves them out) and
// compared:
//   "250.00 allocated from 28 to 29; nothing from 29 back to 28"
//   "250.00 from 28 to 29, but 200.00 from 29 to 28 (50.00 apart)"
//   "250.00 allocated from 28 to no transaction" (a row without its other side)
//   "29 is not a posted transaction"
// Two sums less than a cent apart are no pair's fault, even where they round
// apart; when no pair is a cent or more apart, T's own totals say why:
//   "the allocations differ only below a cent: 10.004 from 36, 10.006 to it,
//    which round to 10.00 and 10.01"
//   "the totals round apart on the server: 10.005 from 36, 10.005 to it" (they
//    round alike here, yet the server listed T).
// Pair sums are written at two decimals, totals with all their digits, each with
// its thousands grouped by commas; keys as sent.
namespace TransactionFindings {

// The findings of each transaction, in the order given: T's totals first when
// they are the reason, then each counterpart's in key order (rows without one
// first); never none. Throws DatabaseError when a column of the allocation
// function is missing, or a key or a local amount is not a number.
[[nodiscard]] QList<QStringList> of(const AllocationsFound &found,
                                    const QList<AllocationsTables::Transaction> &transactions);

} // namespace TransactionFindings
