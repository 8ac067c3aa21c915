#pragma once

#include "allocations/AllocationsFound.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

// What the allocations window shows, as tables made from what it read.
namespace AllocationsTables {

// One unbalanced transaction: its key and its rows in the allocations form's
// answer, in the order they came.
struct Transaction
{
    qint64 key = 0;
    QList<int> rows;
};

// Where the allocation function's columns stand in the allocations form's answer.
struct Columns
{
    int from = -1;      // iFromRecID
    int to = -1;        // iToRecID
    int local = -1;     // fAmount
    int foreign = -1;   // fAmountForeign
};

// Throws DatabaseError naming the first column that is missing.
[[nodiscard]] Columns columnsOf(const ResultTable &allocations);

// The row of each key among the posted rows (column AutoIdx). Throws
// DatabaseError when a key is not a whole number.
[[nodiscard]] QHash<qint64, int> postedRows(const ResultTable &posted);

// The transactions of the answer in its order (by transaction). Throws
// DatabaseError when a key is not a whole number.
[[nodiscard]] QList<Transaction> transactions(const ResultTable &allocations);

// One row per transaction: TransactionID, its findings (TransactionFindings, the
// list of the same place) joined by " | " as "Finding", then its sums as the
// discrepancy query computes them from its allocation rows (Trandifference,
// AllocatedTo, ForeignAllocatedTo, AllocatedFrom, ForeignAllocatedFrom: "to" the
// allocations from it, "from" those to it, each side cast to two decimals before
// they are compared), then every column of its posted row (empty when none came).
[[nodiscard]] ResultTable summary(const AllocationsFound &found,
                                  const QList<Transaction> &transactions,
                                  const QList<QStringList> &findings);

// The allocation rows of one transaction: every column of the allocation
// function, then "Counterpart" (the other side's key) and every column of the
// counterpart's posted row, titled "counterpart <column>".
[[nodiscard]] ResultTable allocationsOf(const AllocationsFound &found,
                                        const Transaction &transaction);

// The transaction a row of the main grid stands for: the one with key
// iFromRecID, or for a row without one (no key), the first transaction that
// has no allocations from it; -1 when there is none.
[[nodiscard]] int indexFor(const AllocationsFound &found,
                           const QList<Transaction> &transactions,
                           std::optional<qint64> iFromRecID);

} // namespace AllocationsTables
