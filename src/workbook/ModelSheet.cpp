#include "workbook/ModelSheet.h"

#include "data/QueryModel.h"

namespace ModelSheet {

WorkbookSheet of(const QString &name, const QAbstractItemModel &model)
{
    WorkbookSheet sheet;
    sheet.name = name;
    for (int column = 0; column < model.columnCount(); ++column) {
        const QVariant described = model.headerData(column, Qt::Horizontal,
                                                    QueryModel::ColumnRole);
        const auto type = described.value<QueryColumn>();
        sheet.columns.append(
            {model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
             described.isValid() ? type.type : ColumnType::Text, type.scale});
    }
    sheet.rows = model.rowCount();
    sheet.text = [&model](int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    return sheet;
}

} // namespace ModelSheet
