#pragma once

#include "tdsserver/Answer.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace tds {

// The allocation discrepancy query, answered from the Allocs and PostAR tables.
// Lines 3 to 30 must be the stored template exactly; line 1 carries the account
// key ("DECLARE @Dclink INT = 382"), line 2 the module
// (", @MODULE CHAR(2) = 'AR'", kept to two characters as CHAR(2) does).
// Allocation rows are those of Allocs with that dclink and module (compared
// case-insensitively, trailing spaces ignored). Rows come ordered by transaction
// key. Amounts are rounded to cents from their 15 significant digits, half away
// from zero (numeric::fromDouble). cAllocs has the SQL type of PostAR's declared
// cAllocs column (TEXT -> NVARCHAR, REAL -> FLOAT, INTEGER -> INT).
//
// The batched form checks several accounts: lines 1 to 3 once, then per account
// "SET @Dclink = <key>;" on a line of its own followed by lines 4 to 30 of the
// template. Each account's statement gives a result of its own, in batch order;
// the statement that fails ends the batch with its error after the results of
// the accounts before it.
//
// Lines 1 to 19 followed by the allocations form's own lines are that form
// (AllocationsOracle).
class DiscrepancyOracle
{
public:
    [[nodiscard]] static const QStringList &templateLines();
    // The batch a client sends for an account key and a module literal ("'AR'").
    [[nodiscard]] static QString batch(const QString &key, const QString &moduleLiteral);
    // The batched form for several account keys (the first one also in line 1).
    [[nodiscard]] static QString batched(const QStringList &keys,
                                         const QString &moduleLiteral);
    // Whether a normalised batch is meant as this query (it starts with its line 1).
    [[nodiscard]] static bool matches(const QString &normalisedSql);
    // One answer per statement run: a single one for the plain form and for a
    // batch that does not parse.
    [[nodiscard]] static QList<Answer> run(sqlite3 *db, const QString &sql);
};

} // namespace tds
