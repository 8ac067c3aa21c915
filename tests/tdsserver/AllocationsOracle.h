#pragma once

#include "tdsserver/Answer.h"

#include <QString>
#include <QStringList>

struct sqlite3;

namespace tds {

// The allocations form: the discrepancy query's lines 1 to 19, then eleven lines
// of its own that list, for every unbalanced transaction of the account (those
// the discrepancy query lists), TransactionID and every column of Allocs, one row
// per allocation from or to it, ordered by transaction, iFromRecID, iToRecID
// (then as stored).
class AllocationsOracle
{
public:
    // Lines 20 to 30, as a client sends them.
    [[nodiscard]] static const QStringList &ownLines();
    // The batch for an account key and a module literal ("'AR'").
    [[nodiscard]] static QString batch(const QString &key, const QString &moduleLiteral);
    // Whether lines (CR LF split, line 1 and 2 not looked at) are the form's.
    [[nodiscard]] static bool matches(const QStringList &lines);
    [[nodiscard]] static Answer run(sqlite3 *db, qint64 dclink, const QString &module);
};

} // namespace tds
