/*
 * Answers a grid's questions from a table it owns, and replaces that table whole inside a model
 * reset so that attached views drop what they knew of the old rows.
 */
#include "allocations/ResultTableModel.h"

ResultTableModel::ResultTableModel(QObject *parent)
    : TableModel(parent)
{
}

void ResultTableModel::setTable(ResultTable table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int ResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QueryColumn ResultTableModel::column(int column) const
{
    return m_table.columns.at(column);
}

QVariant ResultTableModel::value(int row, int column) const
{
    return m_table.value(row, column);
}
