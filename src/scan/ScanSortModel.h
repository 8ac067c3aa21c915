#pragma once

#include <QSortFilterProxyModel>

class ScanModel;

// The scan's rows sorted by any column: numbers by value, decimals exactly, the
// account column in the order of the account list, NULL first.
class ScanSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ScanSortModel(ScanModel *source, QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    ScanModel *m_source;
};
