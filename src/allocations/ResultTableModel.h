#pragma once

#include "allocations/ResultTable.h"
#include "data/TableModel.h"

// A ResultTable as a grid shows it, in the table protocol (TableModel), with the
// main grid's rules: every column titled with its name, NULL empty, numbers
// right-aligned, decimals exactly as sent.
class ResultTableModel : public TableModel
{
    Q_OBJECT
public:
    explicit ResultTableModel(QObject *parent = nullptr);

    void setTable(ResultTable table);
    [[nodiscard]] const ResultTable &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QueryColumn column(int column) const override;
    [[nodiscard]] QVariant value(int row, int column) const override;

private:
    ResultTable m_table;
};
