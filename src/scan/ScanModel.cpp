#include "scan/ScanModel.h"

#include "data/QueryModel.h"
#include "frmMain/AccountList.h"

namespace {

constexpr int leadingColumns = 2;   // account, name

} // namespace

ScanModel::ScanModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ScanModel::setAccounts(const QList<Account> &accounts)
{
    beginResetModel();
    m_accounts = accounts;
    forgetFindings();
    endResetModel();
}

void ScanModel::clear()
{
    beginResetModel();
    forgetFindings();
    endResetModel();
}

void ScanModel::forgetFindings()
{
    m_rows.clear();
    m_checked = 0;
    m_unbalancedAccounts = 0;
    m_total = DecimalTotal(m_differenceColumn < 0 ? 2 : m_columns[m_differenceColumn].scale);
}

bool ScanModel::addBlock(const ScanBlock &block)
{
    if (block.first != m_checked || block.count < 0
        || block.first + block.count > m_accounts.size()) {
        return false;
    }
    if (m_columns.isEmpty() && !block.columns.isEmpty()) {
        beginResetModel();
        m_columns = block.columns;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].name.compare(u"Trandifference", Qt::CaseInsensitive) == 0)
                m_differenceColumn = i;
        }
        if (m_differenceColumn >= 0)
            m_total = DecimalTotal(m_columns[m_differenceColumn].scale);
        endResetModel();
    }
    if (!block.rows.isEmpty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + block.rows.size()) - 1);
        int previous = -1;
        for (const ScanRow &row : block.rows) {
            if (row.account != previous)
                ++m_unbalancedAccounts;
            previous = row.account;
            if (m_differenceColumn >= 0)
                m_total.addMagnitude(row.values.value(m_differenceColumn).toString());
            m_rows.append(row);
        }
        endInsertRows();
    }
    m_checked += block.count;
    return true;
}

const Account &ScanModel::accountOfRow(int row) const
{
    return m_accounts.at(m_rows.at(row).account);
}

int ScanModel::differenceColumn() const
{
    return m_differenceColumn < 0 ? -1 : leadingColumns + m_differenceColumn;
}

ColumnType ScanModel::columnType(int column) const
{
    if (column == 0)
        return ColumnType::Integer;   // sorts by the account's place in the list
    if (column < leadingColumns)
        return ColumnType::Text;
    return m_columns.value(column - leadingColumns).type;
}

int ScanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : leadingColumns + int(m_columns.size());
}

QVariant ScanModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ScanRow &row = m_rows.at(index.row());
    const int column = index.column() - leadingColumns;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return m_accounts.at(row.account).code;
        if (index.column() == 1)
            return m_accounts.at(row.account).name;
        return Query::displayText(row.values.value(column), m_columns.at(column).type);
    case Qt::TextAlignmentRole:
        return column < 0 ? QVariant() : TableModel::alignment(m_columns.at(column));
    case SortRole:
        if (index.column() == 0)
            return row.account;
        if (index.column() == 1)
            return m_accounts.at(row.account).name;
        return row.values.value(column);
    default:
        return {};
    }
}

QVariant ScanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if ((role != Qt::DisplayRole && role != QueryModel::ColumnRole)
        || orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const QueryColumn column =
        section == 0   ? QueryColumn{AccountList::codeColumn, ColumnType::Text}
        : section == 1 ? QueryColumn{AccountList::nameColumn, ColumnType::Text}
                       : m_columns.at(section - leadingColumns);
    return role == QueryModel::ColumnRole ? QVariant::fromValue(column) : QVariant(column.name);
}
