#pragma once

#include "workbook/WorkbookSheet.h"

#include <QByteArray>
#include <QList>

// A workbook of several sheets, made in one call: each table under a bold title
// row with a filter (frozen when it is the sheet's first row), columns as wide
// as their contents (within bounds), printed across the page's width with the
// titles on every page. Integers and decimals become numbers in
// the format of their column, floats numbers, everything else text (never a
// formula); NULL an empty cell. A number with more digits than a spreadsheet
// holds exactly stays text, right-aligned as numbers are.
namespace Workbook {

// The most rows a worksheet has, its titles (and figures) included.
inline constexpr int sheetRows = 1048576;

struct File
{
    QByteArray bytes;        // the .xlsx file
    int numbersAsText = 0;   // numbers of more than 15 significant digits
    int datesAsText = 0;     // dates and times a date cell cannot hold exactly
};

// Throws std::runtime_error saying what failed: a sheet whose rows do not fit
// (before anything is made), a value a cell cannot hold, a temporary file.
[[nodiscard]] File build(const QList<WorkbookSheet> &sheets);

} // namespace Workbook
