#include "allocations/ResultTableModel.h"

#include "data/QueryModel.h"

ResultTableModel::ResultTableModel(QObject *parent)
    : QAbstractTableModel(parent)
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
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int ResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QVariant ResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QueryColumn &column = m_table.columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return Query::displayText(m_table.rows.at(index.row()).value(index.column()),
                                  column.type);
    case Qt::TextAlignmentRole:
        return TableModel::alignment(column);
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if ((role != Qt::DisplayRole && role != QueryModel::ColumnRole)
        || orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const QueryColumn &column = m_table.columns.at(section);
    return role == QueryModel::ColumnRole ? QVariant::fromValue(column) : QVariant(column.name);
}
