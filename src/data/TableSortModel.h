#pragma once

#include <QSortFilterProxyModel>

// A grid's rows sorted by any column, as its model's table protocol (TableModel)
// says: each cell's sort key compared by its column's sort kind (ValueOrder),
// numbers by value, decimals exactly, NULL first.
class TableSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TableSortModel(QAbstractItemModel *source, QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
