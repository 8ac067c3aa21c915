#pragma once

#include "data/DecimalTotal.h"
#include "data/Query.h"
#include "data/TableModel.h"
#include "frmMain/Account.h"
#include "scan/ScanBlock.h"
#include "scan/ScanPair.h"

#include <QList>

#include <optional>

// What a scan has found so far in every (database, module) pair it checks, as the
// grid shows it: the database and the module (when there are several pairs), the
// account and its name, then the discrepancy query's columns; one row per
// transaction out of balance, pair by pair, each pair's in the order of its account
// list. And each pair's figures. A pair takes blocks only in list order, so no
// account is left out or counted twice. In the table protocol (TableModel), the
// account column sorts in the order of its list: its sort key is the account's place.
class ScanModel : public TableModel
{
    Q_OBJECT
public:
    explicit ScanModel(QObject *parent = nullptr);

    // Starts over with these pairs: no account list, nothing checked, no rows.
    void setPairs(const QList<ScanPair> &pairs);
    // The pair's account list, before its first block.
    void setAccounts(int pair, const QList<Account> &accounts);
    // Takes the block when it starts at the pair's first account not yet checked;
    // false (and nothing changes) otherwise.
    bool addBlock(int pair, const ScanBlock &block);

    [[nodiscard]] const QList<ScanPair> &pairs() const { return m_pairs; }
    [[nodiscard]] const QList<Account> &accounts(int pair) const;
    [[nodiscard]] int checked(int pair) const;   // the pair's first unchecked account
    [[nodiscard]] int unbalancedAccounts(int pair) const;
    [[nodiscard]] int transactions(int pair) const;
    // The pair's differences added without their signs, so that they do not cancel out.
    [[nodiscard]] QString totalDifference(int pair) const;
    // The column of Trandifference; -1 before the query's columns are known.
    [[nodiscard]] int differenceColumn() const;

    // Where a row comes from: its pair, its account, and the transaction it stands
    // for (its iFromRecID) when it has one.
    [[nodiscard]] int pairOfRow(int row) const;
    [[nodiscard]] const ScanPair &pairAtRow(int row) const { return m_pairs.at(pairOfRow(row)); }
    [[nodiscard]] const Account &accountOfRow(int row) const;
    [[nodiscard]] std::optional<qint64> transactionOfRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QueryColumn column(int column) const override;
    [[nodiscard]] QVariant value(int row, int column) const override;
    [[nodiscard]] QVariant sortKey(int row, int column) const override;
    [[nodiscard]] ColumnType sortKind(int column) const override;

private:
    struct Pair
    {
        QList<Account> accounts;
        int checked = 0;
        int unbalanced = 0;
        int transactions = 0;
        DecimalTotal total;
    };
    struct Row
    {
        int pair = 0;
        ScanRow found;
    };

    // The columns before the query's: database and module when there are several
    // pairs, then account and name.
    [[nodiscard]] int leadingColumns() const;
    [[nodiscard]] int scale() const;
    void takeColumns(const QList<QueryColumn> &columns);

    QList<ScanPair> m_pairs;
    QList<Pair> m_found;            // by pair
    QList<QueryColumn> m_columns;   // of the discrepancy query, once a result came
    QList<Row> m_rows;              // by pair, each pair's in list order
    int m_differenceColumn = -1;    // among the query's columns
};
