/*
 * Sums the pairs' figures and estimates how many accounts the whole scan will cover, which
 * perMille() and left() then measure progress against.
 */
#include "scan/ScanFigures.h"

#include "data/DecimalTotal.h"

#include <algorithm>
#include <cmath>

ScanFigures ScanFigures::of(const QList<PairSummary> &pairs)
{
    ScanFigures figures;
    DecimalTotal total;
    int listed = 0;
    int listedAccounts = 0;
    double known = 0;
    for (const PairSummary &pair : pairs) {
        figures.accounts += pair.accounts;
        figures.checked += pair.checked;
        figures.unbalanced += pair.unbalanced;
        figures.transactions += pair.transactions;
        if (pair.transactions > 0)
            total.add(pair.total);
        if (pair.state == PairSummary::State::Skipped) {
            // A skipped pair will check no more accounts, so only those already checked count as
            // expected.
            known += pair.checked;
        } else if (pair.listed) {
            ++listed;
            listedAccounts += pair.accounts;
            known += pair.accounts;
        }
    }
    figures.total = total.text();
    const auto unlisted = std::count_if(pairs.cbegin(), pairs.cend(), [](const PairSummary &p) {
        return !p.listed && p.state != PairSummary::State::Skipped;
    });
    if (unlisted == 0)
        figures.expected = known;
    else if (listed > 0)
        figures.expected = known + double(unlisted) * listedAccounts / listed;
    return figures;
}

int ScanFigures::perMille() const
{
    if (expected < 0)
        return -1;
    if (expected == 0)
        return 1000;
    // Rounding down keeps 1000 for a complete check: 1999 of 2000 gives 999.
    return std::clamp(int(std::floor(1000.0 * checked / expected)), 0, 1000);
}

int ScanFigures::left() const
{
    return expected < 0 ? 0 : std::max(0, int(std::lround(expected)) - checked);
}
