#pragma once

#include "data/Query.h"

#include <QList>
#include <QVariant>

struct BatchResult;

// The rows of one result as read, a QVariantList per row in column order, with
// the values Query gives (Integer as qlonglong, Decimal as the exact text, ...).
struct ResultTable
{
    QList<QueryColumn> columns;
    QList<QVariantList> rows;

    [[nodiscard]] int columnIndex(const QString &name) const;   // -1 when absent
    // Appends the rows of result, whose columns must be these (or there are none
    // yet, and then they become result's).
    void append(const BatchResult &result);
};
