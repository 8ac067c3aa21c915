#pragma once

#include "data/Query.h"

#include <QList>
#include <QString>

#include <functional>

// What one sheet of a workbook holds, as plain values: a table with a title row,
// optionally below a few lines of figures (caption and value). Columns are
// described as a grid's are (QueryColumn: the title, the kind, the decimals);
// cells are given as the grid shows them, an empty text standing for NULL; each
// column's kind and decimals decide how they are written.
// One line above the table: the caption in the first column, the value beside it,
// written as a cell of its column type would be.
struct WorkbookFigure
{
    QString caption;
    QString value;
    ColumnType type = ColumnType::Text;
    int scale = 0;
};

struct WorkbookSheet
{
    QString name;
    QList<WorkbookFigure> figures;   // a blank line parts them from the table
    QList<QueryColumn> columns;
    int rows = 0;
    // The text of a cell of the table, row and column from 0; asked once per cell,
    // in row order, while the workbook is made.
    std::function<QString(int row, int column)> text;
};
