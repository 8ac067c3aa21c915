#pragma once

#include <QSortFilterProxyModel>

// A grid's rows sorted by any column, as its model's table protocol (TableModel)
// says: each cell's sort key compared by its column's sort kind, numbers by
// value, decimals exactly, NULL first; for the scan, the account column in the
// order of the account list.
class ScanSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ScanSortModel(QAbstractItemModel *source, QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
