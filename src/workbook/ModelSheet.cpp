/*
 * Describes a table model as a workbook sheet: columns and row count are taken at once, but cell
 * texts only when asked for, so the model's shape must not change until then.
 */
#include "workbook/ModelSheet.h"

#include "data/TableModel.h"

namespace ModelSheet {

WorkbookSheet of(const QString &name, const QAbstractItemModel &model)
{
    WorkbookSheet sheet;
    sheet.name = name;
    for (int column = 0; column < model.columnCount(); ++column)
        sheet.columns.append(TableModel::columnOf(model, column));
    sheet.rows = model.rowCount();
    sheet.text = [&model](int row, int column) {
        return TableModel::textOf(model, row, column);
    };
    return sheet;
}

} // namespace ModelSheet
