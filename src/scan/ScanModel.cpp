/*
 * Collects the blocks of a scan into one flat table and keeps running figures for each pair.
 * setPairs() comes first, then setAccounts() for a pair, then its blocks through addBlock(), which
 * accepts them only in list order. Rows hold a pair index and an account index, and the names
 * shown are looked up through these when a cell is read. The query's columns are taken from the
 * first block that brings some.
 */
#include "scan/ScanModel.h"

#include "frmMain/AccountList.h"

#include <algorithm>

ScanModel::ScanModel(QObject *parent)
    : TableModel(parent)
{
}

void ScanModel::setPairs(const QList<ScanPair> &pairs)
{
    beginResetModel();
    m_pairs = pairs;
    // The query's columns are kept from an earlier run, so the totals can start at their scale.
    m_found = QList<Pair>(pairs.size(), Pair{{}, 0, 0, 0, DecimalTotal(scale())});
    m_rows.clear();
    endResetModel();
}

void ScanModel::setAccounts(int pair, const QList<Account> &accounts)
{
    // Replaces the pair's whole record, figures included, but leaves m_rows alone, hence the call
    // before the pair's first block.
    m_found[pair] = Pair{accounts, 0, 0, 0, DecimalTotal(scale())};
}

int ScanModel::scale() const
{
    // Two decimals serve until the difference column is known.
    return m_differenceColumn < 0 ? 2 : m_columns[m_differenceColumn].scale;
}

void ScanModel::takeColumns(const QList<QueryColumn> &columns)
{
    m_columns = columns;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(u"Trandifference", Qt::CaseInsensitive) == 0)
            m_differenceColumn = i;
    }
    // Nothing is out of balance yet: the totals start over at the column's scale.
    for (Pair &found : m_found)
        found.total = DecimalTotal(scale());
}

bool ScanModel::addBlock(int pair, const ScanBlock &block)
{
    if (pair < 0 || pair >= m_pairs.size())
        return false;
    Pair &found = m_found[pair];
    // With 40 of 80 accounts checked, a block must start at 40 and may hold at most 40; one
    // starting at 60 would leave a gap and is refused before anything changes.
    if (block.first != found.checked || block.count < 0
        || block.first + block.count > found.accounts.size()) {
        return false;
    }
    // The first columns come with their rows in one reset, so a view sizes its
    // columns to what they hold.
    const bool newColumns = m_columns.isEmpty() && !block.columns.isEmpty();
    if (newColumns) {
        beginResetModel();
        takeColumns(block.columns);
    }
    if (!block.rows.isEmpty()) {
        // A pair's rows go in where its rows end, a view's selection kept.
        int at = int(std::upper_bound(m_rows.cbegin(), m_rows.cend(), pair,
                                      [](int p, const Row &row) { return p < row.pair; })
                     - m_rows.cbegin());
        // A reset under way already covers the new rows, so insert signals are sent only without
        // one. The last index is inclusive: three rows going in at 2 span 2 to 4.
        if (!newColumns)
            beginInsertRows({}, at, at + int(block.rows.size()) - 1);
        int previous = -1;
        for (const ScanRow &row : block.rows) {
            // Counts an account when it differs from the row before, which relies on an account's
            // rows being adjacent: rows of accounts 4, 4 and 7 add two. The start value -1 matches
            // no list index.
            if (row.account != previous)
                ++found.unbalanced;
            previous = row.account;
            if (m_differenceColumn >= 0)
                found.total.addMagnitude(row.values.value(m_differenceColumn).toString());
            m_rows.insert(at++, {pair, row});
        }
        found.transactions += int(block.rows.size());
        if (!newColumns)
            endInsertRows();
    }
    if (newColumns)
        endResetModel();
    // Blocks without rows move the count on too, as their accounts were checked. It changes after
    // the row signals, so a view that reacts to those still reads the old count.
    found.checked += block.count;
    return true;
}

const QList<Account> &ScanModel::accounts(int pair) const
{
    return m_found.at(pair).accounts;
}

int ScanModel::checked(int pair) const
{
    return m_found.at(pair).checked;
}

int ScanModel::unbalancedAccounts(int pair) const
{
    return m_found.at(pair).unbalanced;
}

int ScanModel::transactions(int pair) const
{
    return m_found.at(pair).transactions;
}

QString ScanModel::totalDifference(int pair) const
{
    return m_found.at(pair).total.text();
}

int ScanModel::differenceColumn() const
{
    // Shifts the query's column to its place in the grid: query column 3 is grid column 7 with
    // several pairs and 5 with one.
    return m_differenceColumn < 0 ? -1 : leadingColumns() + m_differenceColumn;
}

int ScanModel::pairOfRow(int row) const
{
    return m_rows.at(row).pair;
}

const Account &ScanModel::accountOfRow(int row) const
{
    const Row &found = m_rows.at(row);
    // The account index counts within its own pair's list, so the pair has to be looked up first.
    // The reference points into that list and lasts only until the list is replaced.
    return m_found.at(found.pair).accounts.at(found.found.account);
}

std::optional<qint64> ScanModel::transactionOfRow(int row) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name != u"iFromRecID")
            continue;
        bool whole = false;
        const qint64 key = m_rows.at(row).found.values.value(i).toLongLong(&whole);
        // A value that does not convert gives no key, so that it is not mistaken for transaction
        // 0.
        return whole ? std::optional(key) : std::nullopt;
    }
    return std::nullopt;
}

int ScanModel::leadingColumns() const
{
    return m_pairs.size() > 1 ? 4 : 2;
}

int ScanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : leadingColumns() + int(m_columns.size());
}

QueryColumn ScanModel::column(int column) const
{
    // Counts from the account column, so one test serves both layouts: with four leading columns,
    // 0 and 1 become -2 and -1; with two, nothing falls below 0.
    const int fromAccount = column - (leadingColumns() - 2);
    if (fromAccount < 0)
        return {column == 0 ? QStringLiteral("database") : QStringLiteral("module"),
                ColumnType::Text};
    if (fromAccount < 2)
        return {fromAccount == 0 ? AccountList::codeColumn : AccountList::nameColumn,
                ColumnType::Text};
    return m_columns.at(column - leadingColumns());
}

QVariant ScanModel::value(int row, int column) const
{
    const Row &found = m_rows.at(row);
    // The same shift as in column(); both must change together, or headers and values drift apart.
    switch (column - (leadingColumns() - 2)) {
    case -2:
        return m_pairs.at(found.pair).database;
    case -1:
        return m_pairs.at(found.pair).module;
    case 0:
        return accountOfRow(row).code;
    case 1:
        return accountOfRow(row).name;
    default:
        return found.found.values.value(column - leadingColumns());
    }
}

QVariant ScanModel::sortKey(int row, int column) const
{
    // The account column sorts by list index instead of its code, and sortKind() must report
    // Integer for it to match.
    if (column == leadingColumns() - 2)
        return qlonglong(m_rows.at(row).found.account);
    return value(row, column);
}

ColumnType ScanModel::sortKind(int column) const
{
    return column == leadingColumns() - 2 ? ColumnType::Integer : this->column(column).type;
}
