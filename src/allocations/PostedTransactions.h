#pragma once

#include "allocations/ResultTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The posted transactions statement: every column of dbo.PostAR for the given
// keys, four lines joined by CR LF:
//   SELECT pr.*
//   FROM   dbo.PostAR pr
//   WHERE  pr.AutoIdx IN (<keys>)
//   ORDER BY pr.AutoIdx;
// The keys come from the server's answer to the allocations form; each is
// written by this program from the integer it read, never from text received.
namespace PostedTransactions {

// Keys in one statement at most; more keys take more statements.
constexpr qsizetype maxKeys = 1000;

// The key in a value read from column: an Integer value, or a text (Decimal,
// Text) that is a whole number in the range of BIGINT, read as that number. A
// NULL gives no key. Anything else throws DatabaseError naming the column and
// the value.
[[nodiscard]] std::optional<qint64> key(const QVariant &value, const QueryColumn &column);

// The keys of the transactions and of their counterparts in the allocations
// form's answer (columns TransactionID, iFromRecID, iToRecID), distinct, in
// ascending order. Throws as key() does, and when a column is missing.
[[nodiscard]] QList<qint64> keysOf(const ResultTable &allocations);

// The statements that read those keys: at most maxKeys each, in key order,
// separated by ", ". None for no keys.
[[nodiscard]] QStringList statements(const QList<qint64> &keys);

} // namespace PostedTransactions
