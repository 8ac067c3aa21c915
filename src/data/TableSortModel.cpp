/*
 * Sorts any table model by asking it for sort keys and for the kind to compare them as.
 */
#include "data/TableSortModel.h"

#include "data/TableModel.h"
#include "data/ValueOrder.h"

TableSortModel::TableSortModel(QAbstractItemModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
    setSortRole(TableModel::SortRole);
}

bool TableSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Both cells share a column, so the left one's header serves for both. A source that gives no
    // kind is compared as text.
    const QVariant kind =
        sourceModel()->headerData(left.column(), Qt::Horizontal, TableModel::SortKindRole);
    return ValueOrder::compare(left.data(TableModel::SortRole),
                               right.data(TableModel::SortRole),
                               kind.isValid() ? kind.value<ColumnType>() : ColumnType::Text)
           < 0;
}
