#pragma once

#include "data/Query.h"

#include <QString>
#include <QStringView>

#include <optional>

// Dates and times as a spreadsheet holds them: a serial number, days since
// 1899-12-30 and the time as a fraction of a day, shown through a number format.
namespace SheetDate {

// Whether a column's values are written as date cells when they can be.
[[nodiscard]] bool isDateColumn(ColumnType type);

// The number format of a Date, DateTime or Time column, to the decimals of a second
// a spreadsheet keeps: "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss", "yyyy-mm-dd hh:mm:ss.000",
// "hh:mm:ss", "hh:mm:ss.000"; empty for any other column.
[[nodiscard]] QString numberFormat(ColumnType type, int scale);

// The serial of a value, given as the grid shows it, when a date cell holds it
// exactly: a date from 1900-03-01 on (spreadsheets count 1900 as a leap year, so
// earlier serials name another day), to the millisecond, without an offset from
// UTC. Empty otherwise: the value is then written as text.
[[nodiscard]] std::optional<double> serial(QStringView text, ColumnType type);

} // namespace SheetDate
