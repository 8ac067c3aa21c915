#pragma once

#include "scan/PairSummary.h"

#include <QList>
#include <QTableWidget>

// One line per (database, module) pair of a check of several: accounts checked,
// accounts with unbalanced transactions, transactions, out-of-balance total, time
// and state; the server's message is the state's tooltip. Tab leaves it for the
// next control, as it leaves the other grids.
class PairSummaryTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit PairSummaryTable(QWidget *parent = nullptr);

    void showPairs(const QList<PairSummary> &pairs);   // every line anew
    void showPair(int row, const PairSummary &pair);

    // As high as its lines need, header and scroll bar included.
    [[nodiscard]] QSize sizeHint() const override;
};
