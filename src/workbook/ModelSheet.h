#pragma once

#include "workbook/WorkbookSheet.h"

class QAbstractItemModel;

// A sheet of a grid's model as the grid shows it: its column titles, its rows in
// the model's order and the display text of every cell. A column's type and
// decimals are what its header gives for QueryModel::ColumnRole; a column
// without one is text. The sheet reads the model while the workbook is made, so
// it must not outlive it.
namespace ModelSheet {

[[nodiscard]] WorkbookSheet of(const QString &name, const QAbstractItemModel &model);

} // namespace ModelSheet
