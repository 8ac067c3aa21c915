#pragma once

#include "scan/PairSummary.h"

#include <QList>
#include <QString>

// What the scan window says of a check of several (database, module) pairs, as
// plain functions of the pairs' summaries.
namespace PairText {

// "DemoTrading AR"
[[nodiscard]] QString pairName(const PairSummary &pair);

// "Pair 3 of 6: DemoTrading AR"
[[nodiscard]] QString progress(int pair, const QList<PairSummary> &pairs);

// "All 6 pairs checked in 0:07: 4 done, 2 skipped."
[[nodiscard]] QString finished(const QList<PairSummary> &pairs, qint64 elapsedMs);
// "Stopped in DemoTrading AR after 40 of 80 accounts."
[[nodiscard]] QString stopped(const PairSummary &pair);
// "Checking DemoTrading AR failed: <reason>" and where Resume goes on.
[[nodiscard]] QString failed(const PairSummary &pair);

// The figures of every pair together: the accounts listed so far and checked, the
// accounts and transactions found, and their out-of-balance total.
struct Totals
{
    int accounts = 0;
    int checked = 0;
    int unbalanced = 0;
    int transactions = 0;
    QString total;
};
[[nodiscard]] Totals totals(const QList<PairSummary> &pairs);

} // namespace PairText
