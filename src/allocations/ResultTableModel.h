#pragma once

#include "allocations/ResultTable.h"

#include <QAbstractTableModel>

// A ResultTable as a grid shows it, with the main grid's rules: every column
// titled with its name, NULL empty, numbers right-aligned, decimals exactly as
// sent.
class ResultTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ResultTableModel(QObject *parent = nullptr);

    void setTable(ResultTable table);
    [[nodiscard]] const ResultTable &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    ResultTable m_table;
};
