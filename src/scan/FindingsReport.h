#pragma once

#include "allocations/AllocationsFound.h"
#include "frmMain/Account.h"
#include "workbook/SourceSheet.h"
#include "workbook/WorkbookSheet.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ScanModel;

// The findings report of a scan: every account the scan listed, read again through
// the allocations window's two statements, as one sheet "Findings" with one row per
// unbalanced transaction and why it is out, then the sheet "Source". A
// transaction's findings share its row, joined as the allocations window's
// Finding column joins them (a finding may hold "; " itself), so that its amounts
// stand once and a column's sum or a filter's count is the transactions'.
namespace FindingsReport {

// An account a scan listed, and the database it is in.
struct ListedAccount
{
    QString database;
    Account account;
    bool operator==(const ListedAccount &) const = default;
};

// The sheet's columns, in order.
enum Column {
    DatabaseColumn,
    ModuleColumn,
    CodeColumn,
    NameColumn,
    KeyColumn,          // TransactionID
    TxDateColumn,       // of the posted row, when it has the column
    ReferenceColumn,    // likewise
    FromColumn,         // AllocatedTo: the total allocated from the transaction
    ToColumn,           // AllocatedFrom: the total allocated to it
    DifferenceColumn,   // Trandifference
    FindingColumn,
    ColumnCount
};

// What the report holds of one account: its rows, each a text per column as a
// grid shows the value, and the columns its answer typed (by Column; those it
// did not type, such as a TxDate its posted rows lack, are absent).
struct AccountFindings
{
    QList<QStringList> rows;
    QHash<int, QueryColumn> typed;
    QString error;   // why the account was not read; empty when it was
};

// The accounts with rows in the model, each once, in the model's order.
[[nodiscard]] QList<ListedAccount> listedAccounts(const ScanModel &model);

// One row per unbalanced transaction of what was read for account, in its
// order, with every finding of it; one row saying so when there is none now.
// Throws DatabaseError as AllocationsTables and TransactionFindings do.
[[nodiscard]] AccountFindings of(const ListedAccount &account, const AllocationsFound &found);

// One row naming the account, whose finding is why it was not read.
[[nodiscard]] AccountFindings failed(const ListedAccount &account, const QString &message);

// "Findings": every account's rows in the order given. A column is of the kind
// every account that typed it gave it (the most decimals among them); text where
// they differ or none did. The sheet owns its rows.
[[nodiscard]] WorkbookSheet sheet(const QList<AccountFindings> &accounts);

// Where the report's rows came from: the server, the databases and modules of the
// accounts (each once, in their order), the time their allocations were read.
[[nodiscard]] WorkbookSource source(const QString &server, const QList<ListedAccount> &accounts,
                                    const QDateTime &checkedAt);

// The report's sheets: "Findings", then "Source".
[[nodiscard]] QList<WorkbookSheet> sheets(const QList<AccountFindings> &accounts,
                                          const WorkbookSource &source);

} // namespace FindingsReport
