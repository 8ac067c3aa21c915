#pragma once

#include "data/Query.h"

#include <QString>
#include <QStringView>

// How cells and sheets of a workbook are written down, as plain functions.
namespace SheetText {

// The digits of a plain decimal text from its first to its last non-zero one
// ("-0.050" 1, "1200" 2, "0" 0); -1 when the text is not a plain decimal
// (optional sign, digits, at most one point). A spreadsheet holds a number
// exactly up to 15 of them.
[[nodiscard]] int significantDigits(QStringView text);

// The number format of a column's values: "0" for integers (as the grid shows
// them), thousands grouped with the column's decimals for decimals and money
// ("#,##0.00", "#,##0.0000"), a date format for dates and times (SheetDate), empty
// (the spreadsheet's general format) for the rest.
[[nodiscard]] QString numberFormat(ColumnType type, int scale);

// How many characters wide a text shows: East Asian wide characters count two,
// of several lines the longest.
[[nodiscard]] int displayWidth(QStringView text);

// How many characters wide a number shows in the format of its column.
[[nodiscard]] int numberWidth(QStringView text, ColumnType type, int scale);

// A name a worksheet may have: at most 31 characters, each of []:*?/\ made "_",
// an apostrophe at either end too.
[[nodiscard]] QString sheetName(const QString &name);

// A text as a cell's XML holds it, for the writer that escapes the characters XML
// cannot carry as "_xHHHH_": the underscore of a text that reads so already
// becomes "_x005F_", so that spreadsheets show it as it was.
[[nodiscard]] QString cellText(const QString &text);

// What a person is told when count numbers were written as text (count > 0).
[[nodiscard]] QString numbersAsText(int count);
// What a person is told when count dates or times were written as text (count > 0).
[[nodiscard]] QString datesAsText(int count);

} // namespace SheetText
