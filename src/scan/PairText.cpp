/*
 * Builds the sentences and the sums that describe a check of several pairs, from the summaries
 * alone and without keeping any state. The sentences about one pair share pairName(), and totals()
 * adds up the figures of the whole list.
 */
#include "scan/PairText.h"

#include "data/DecimalTotal.h"
#include "scan/ScanText.h"

namespace PairText {

QString pairName(const PairSummary &pair)
{
    return pair.database + u' ' + pair.module;
}

QString progress(int pair, const QList<PairSummary> &pairs)
{
    // An index past the last pair gives just the number of pairs. Otherwise the index counts from
    // 0 and the text from 1, so pair 2 of six reads "Pair 3 of 6".
    if (pair >= pairs.size())
        return QStringLiteral("%1 pairs").arg(pairs.size());
    return QStringLiteral("Pair %1 of %2: %3")
        .arg(pair + 1)
        .arg(pairs.size())
        .arg(pairName(pairs[pair]));
}

QString finished(const QList<PairSummary> &pairs, qint64 elapsedMs)
{
    const auto count = [&pairs](PairSummary::State state) {
        return std::count_if(pairs.cbegin(), pairs.cend(),
                             [state](const PairSummary &p) { return p.state == state; });
    };
    return QStringLiteral("All %1 pairs checked in %2: %3 done, %4 skipped.")
        .arg(pairs.size())
        .arg(ScanText::duration(elapsedMs))
        .arg(count(PairSummary::State::Done))
        .arg(count(PairSummary::State::Skipped));
}

QString stopped(const PairSummary &pair)
{
    return QStringLiteral("Stopped in %1 after %2 of %3 accounts.")
        .arg(pairName(pair))
        .arg(pair.checked)
        .arg(pair.accounts);
}

QString failed(const PairSummary &pair)
{
    // Accounts are checked in list order, so the count checked is also the index of the next one;
    // after 40 accounts the text says 41.
    return QStringLiteral("Checking %1 failed: %2\nThe results so far are kept; Resume checks on"
                          " from account %3 of %4.")
        .arg(pairName(pair), pair.message)
        .arg(pair.checked + 1)
        .arg(pairName(pair));
}

Totals totals(const QList<PairSummary> &pairs)
{
    Totals result;
    DecimalTotal total;
    for (const PairSummary &pair : pairs) {
        result.accounts += pair.accounts;
        result.checked += pair.checked;
        result.unbalanced += pair.unbalanced;
        result.transactions += pair.transactions;
        // A pair that found no transactions has nothing to add, so its total text is not read at
        // all.
        if (pair.transactions > 0)
            total.add(pair.total);
    }
    result.total = total.text();
    return result;
}

} // namespace PairText
