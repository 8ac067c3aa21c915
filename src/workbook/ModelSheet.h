#pragma once

#include "workbook/WorkbookSheet.h"

class QAbstractItemModel;

// A sheet of a grid's model as the grid shows it, read through the table protocol
// (TableModel): its columns' titles, kinds and decimals, its rows in the model's
// order and the display text of every cell. The sheet reads the model while the
// workbook is made, so it must not outlive it.
namespace ModelSheet {

[[nodiscard]] WorkbookSheet of(const QString &name, const QAbstractItemModel &model);

} // namespace ModelSheet
