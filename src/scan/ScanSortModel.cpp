/*
 * Orders a source model's rows by comparing the sort-role values of two cells under the type of
 * the left cell's column.
 */
#include "scan/ScanSortModel.h"

#include "scan/ScanModel.h"
#include "scan/ValueOrder.h"

ScanSortModel::ScanSortModel(ScanModel *source, QObject *parent)
    : ScanSortModel(source, [source](int column) { return source->columnType(column); },
                    parent)
{
}

ScanSortModel::ScanSortModel(QAbstractItemModel *source,
                             std::function<ColumnType(int)> columnType, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_columnType(std::move(columnType))
{
    setSourceModel(source);
    setSortRole(ScanModel::SortRole);
}

bool ScanSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Only a negative result counts as less, so equal keys are less in neither direction, as the
    // sort requires.
    return ValueOrder::compare(left.data(ScanModel::SortRole), right.data(ScanModel::SortRole),
                               m_columnType(left.column()))
           < 0;
}
