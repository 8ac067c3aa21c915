#pragma once

#include "data/Query.h"

#include <QStringView>
#include <QVariant>

// The order of values of a result column, as a person sorting a grid expects:
// NULL first, numbers by value (decimals and money exactly), dates and times by
// value (datetimeoffset by the instant), texts as the locale sorts them.
namespace ValueOrder {

// Negative, zero or positive as a sorts before, with or after b.
[[nodiscard]] int compare(const QVariant &a, const QVariant &b, ColumnType type);

// Plain decimal texts ("-12.50", "3") by value, exactly at any length.
[[nodiscard]] int compareDecimals(QStringView a, QStringView b);

} // namespace ValueOrder
