#pragma once

#include "data/DecimalTotal.h"
#include "data/Query.h"
#include "data/TableModel.h"
#include "frmMain/Account.h"
#include "scan/ScanBlock.h"

#include <QList>

// What a scan of every account has found so far, as the grid shows it: the
// account and its name, then the discrepancy query's columns, one row per
// transaction out of balance, in the order of the account list; and the figures
// of the scan. Blocks are taken only in list order, so no account is left out or
// counted twice. In the table protocol (TableModel), the account column sorts in
// the order of the list: its sort key is the account's place there.
class ScanModel : public TableModel
{
    Q_OBJECT
public:
    explicit ScanModel(QObject *parent = nullptr);

    // Starts over with these accounts: nothing checked, no rows.
    void setAccounts(const QList<Account> &accounts);
    // Nothing checked, the same accounts.
    void clear();
    [[nodiscard]] const QList<Account> &accounts() const { return m_accounts; }

    // Takes the block when it starts at the first account not yet checked;
    // false (and nothing changes) otherwise.
    bool addBlock(const ScanBlock &block);

    [[nodiscard]] int checked() const { return m_checked; }   // the first unchecked account
    [[nodiscard]] int unbalancedAccounts() const { return m_unbalancedAccounts; }
    [[nodiscard]] int transactions() const { return int(m_rows.size()); }
    // The differences added without their signs, so that they do not cancel out.
    [[nodiscard]] QString totalDifference() const { return m_total.text(); }
    // The column of Trandifference; -1 before the query's columns are known.
    [[nodiscard]] int differenceColumn() const;

    [[nodiscard]] const Account &accountOfRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QueryColumn column(int column) const override;
    [[nodiscard]] QVariant value(int row, int column) const override;
    [[nodiscard]] QVariant sortKey(int row, int column) const override;
    [[nodiscard]] ColumnType sortKind(int column) const override;

private:
    void forgetFindings();

    QList<Account> m_accounts;
    QList<QueryColumn> m_columns;   // of the discrepancy query, once a result came
    QList<ScanRow> m_rows;
    int m_checked = 0;
    int m_unbalancedAccounts = 0;
    int m_differenceColumn = -1;
    DecimalTotal m_total;
};
