#include "scan/ScanModel.h"

#include "frmMain/AccountList.h"

namespace {

constexpr int leadingColumns = 2;   // account, name

} // namespace

ScanModel::ScanModel(QObject *parent)
    : TableModel(parent)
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

int ScanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : leadingColumns + int(m_columns.size());
}

QueryColumn ScanModel::column(int column) const
{
    if (column == 0)
        return {AccountList::codeColumn, ColumnType::Text};
    if (column == 1)
        return {AccountList::nameColumn, ColumnType::Text};
    return m_columns.at(column - leadingColumns);
}

QVariant ScanModel::value(int row, int column) const
{
    const ScanRow &found = m_rows.at(row);
    if (column == 0)
        return m_accounts.at(found.account).code;
    if (column == 1)
        return m_accounts.at(found.account).name;
    return found.values.value(column - leadingColumns);
}

QVariant ScanModel::sortKey(int row, int column) const
{
    return column == 0 ? QVariant(m_rows.at(row).account) : value(row, column);
}

ColumnType ScanModel::sortKind(int column) const
{
    return column == 0 ? ColumnType::Integer : TableModel::sortKind(column);
}
