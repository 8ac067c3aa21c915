#pragma once

#include "data/Query.h"
#include "frmMain/Account.h"

#include <QAbstractTableModel>
#include <QList>

class ScanModel;
class ServerScanSession;

// The findings of every pair of a check of several databases in one grid: the
// database and the module, then the columns of a pair's scan (ScanModel), the
// pairs' rows one after the other in the order checked.
class PairRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PairRowsModel(const ServerScanSession &session, QObject *parent = nullptr);

    // Where a row comes from: its pair and that pair's account.
    [[nodiscard]] int pairOfRow(int row) const;
    [[nodiscard]] const Account &accountOfRow(int row) const;
    [[nodiscard]] ColumnType columnType(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void countRows();
    [[nodiscard]] const ScanModel *columnsModel() const;
    [[nodiscard]] QModelIndex sourceIndex(const QModelIndex &index) const;

    const ServerScanSession &m_session;
    QList<int> m_firstRows;   // of each pair, and the row count after the last
};
