#include "scan/ScanSortModel.h"

#include "scan/ScanModel.h"
#include "scan/ValueOrder.h"

ScanSortModel::ScanSortModel(ScanModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(source);
    setSortRole(ScanModel::SortRole);
}

bool ScanSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return ValueOrder::compare(left.data(ScanModel::SortRole), right.data(ScanModel::SortRole),
                               m_source->columnType(left.column()))
           < 0;
}
