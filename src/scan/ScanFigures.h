#pragma once

#include "scan/PairSummary.h"

#include <QList>
#include <QString>

// The figures of a scan, every pair together, as its window shows them.
struct ScanFigures
{
    int accounts = 0;       // in the account lists read so far
    int checked = 0;
    int unbalanced = 0;     // accounts with unbalanced transactions
    int transactions = 0;
    QString total;          // the out-of-balance total
    // How many accounts all the pairs are expected to hold: those of the lists
    // read (a skipped pair's counts as checked), and for each list still to read as
    // many as the lists read hold on average; negative while no list is known.
    double expected = -1;

    [[nodiscard]] static ScanFigures of(const QList<PairSummary> &pairs);

    // The share of the expected accounts checked, in thousandths; -1 while unknown.
    [[nodiscard]] int perMille() const;
    // How many accounts are expected to be left.
    [[nodiscard]] int left() const;
};
