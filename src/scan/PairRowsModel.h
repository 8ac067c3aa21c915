#pragma once

#include "data/TableModel.h"
#include "frmMain/Account.h"

#include <QList>

class ScanModel;
class ServerScanSession;

// The findings of every pair of a check of several databases in one grid: the
// database and the module, then the columns of a pair's scan (ScanModel), the
// pairs' rows one after the other in the order checked; in the table protocol
// (TableModel), the pair's columns as its scan gives them.
class PairRowsModel : public TableModel
{
    Q_OBJECT
public:
    explicit PairRowsModel(const ServerScanSession &session, QObject *parent = nullptr);

    // Where a row comes from: its pair and that pair's account.
    [[nodiscard]] int pairOfRow(int row) const;
    [[nodiscard]] const Account &accountOfRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QueryColumn column(int column) const override;
    [[nodiscard]] QVariant value(int row, int column) const override;
    [[nodiscard]] QVariant sortKey(int row, int column) const override;
    [[nodiscard]] ColumnType sortKind(int column) const override;

private:
    void countRows();
    [[nodiscard]] const ScanModel *columnsModel() const;
    [[nodiscard]] QString pairText(int row, int column) const;

    const ServerScanSession &m_session;
    QList<int> m_firstRows;   // of each pair, and the row count after the last
};
