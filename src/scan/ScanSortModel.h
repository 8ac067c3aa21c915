#pragma once

#include "data/Query.h"

#include <QSortFilterProxyModel>

#include <functional>

class ScanModel;

// The scan's rows sorted by any column: numbers by value, decimals exactly, the
// account column in the order of the account list, NULL first.
class ScanSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ScanSortModel(ScanModel *source, QObject *parent = nullptr);
    // A source that gives its sort values as ScanModel does, with the types of its
    // columns.
    ScanSortModel(QAbstractItemModel *source, std::function<ColumnType(int)> columnType,
                  QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    std::function<ColumnType(int)> m_columnType;
};
