#pragma once

#include "data/Query.h"

#include <QList>
#include <QVariant>

// One transaction out of balance: the account it belongs to (its place in the
// scanned list) and the discrepancy query's values, in its column order.
struct ScanRow
{
    int account = 0;
    QVariantList values;
};

// What a checked block of accounts found: accounts first to first + count - 1,
// every one of them checked, and the rows of those that are out of balance.
struct ScanBlock
{
    int first = 0;
    int count = 0;
    QList<QueryColumn> columns;
    QList<ScanRow> rows;
};
