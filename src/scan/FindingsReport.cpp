/*
 * Turns what was read of the accounts into the report's sheets. listedAccounts takes the accounts
 * out of the scan's rows; of or failed then makes one AccountFindings for an account, with its
 * rows already as text and the column types kept beside them. sheet joins these rows and settles
 * one type for each column, and sheets puts the result before the sheet on its source. No results
 * are kept between the calls.
 */
#include "scan/FindingsReport.h"

#include "allocations/AllocationsTables.h"
#include "allocations/TransactionFindings.h"
#include "data/TableModel.h"
#include "frmMain/AccountList.h"
#include "scan/ScanModel.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace FindingsReport {

namespace {

QStringList leading(const ListedAccount &listed)
{
    // Starts with ColumnCount empty texts, so a column nobody fills stays blank and the row still
    // has its full width.
    QStringList row(ColumnCount);
    row[DatabaseColumn] = listed.database;
    row[ModuleColumn] = listed.account.module;
    row[CodeColumn] = listed.account.code;
    row[NameColumn] = listed.account.name;
    return row;
}

const QList<QueryColumn> &titles()
{
    // The order must match the Column enum, since sheet indexes this list with its values. The
    // types here are the fallback, which sheet may replace in its own copy.
    static const QList<QueryColumn> columns{
        {QStringLiteral("database"), ColumnType::Text},
        {QStringLiteral("module"), ColumnType::Text},
        {AccountList::codeColumn, ColumnType::Text},
        {AccountList::nameColumn, ColumnType::Text},
        {QStringLiteral("TransactionID"), ColumnType::Integer},
        {QStringLiteral("TxDate"), ColumnType::Text},
        {QStringLiteral("Reference"), ColumnType::Text},
        {QStringLiteral("AllocatedTo"), ColumnType::Text},
        {QStringLiteral("AllocatedFrom"), ColumnType::Text},
        {QStringLiteral("Trandifference"), ColumnType::Text},
        {QStringLiteral("Finding"), ColumnType::Text},
    };
    return columns;
}

} // namespace

QList<ListedAccount> listedAccounts(const ScanModel &model)
{
    QList<ListedAccount> accounts;
    QSet<QString> seen;
    for (int row = 0; row < model.rowCount(); ++row) {
        const ListedAccount listed{model.pairAtRow(row).database, model.accountOfRow(row)};
        // An account can have several rows in the model, so database, module and key together
        // decide whether it was seen. The line break between them keeps apart parts such as A with
        // BC and AB with C.
        const QString id = listed.database + u'\n' + listed.account.module + u'\n'
                           + listed.account.key;
        if (!seen.contains(id)) {
            seen.insert(id);
            accounts.append(listed);
        }
    }
    return accounts;
}

AccountFindings of(const ListedAccount &account, const AllocationsFound &found)
{
    const QList<AllocationsTables::Transaction> transactions =
        AllocationsTables::transactions(found.allocations);
    // Row n of the summary is taken below to be the transaction at n in this list, so both must
    // come from the same transactions.
    const ResultTable summary = AllocationsTables::summary(
        found, transactions, TransactionFindings::of(found, transactions));
    // Where each column of the sheet stands in the summary (-1: not there).
    const QHash<int, int> from{
        {KeyColumn, summary.columnIndex(QStringLiteral("TransactionID"))},
        {TxDateColumn, summary.columnIndex(QStringLiteral("TxDate"))},
        {ReferenceColumn, summary.columnIndex(QStringLiteral("Reference"))},
        {FromColumn, summary.columnIndex(QStringLiteral("AllocatedTo"))},
        {ToColumn, summary.columnIndex(QStringLiteral("AllocatedFrom"))},
        {DifferenceColumn, summary.columnIndex(QStringLiteral("Trandifference"))},
        {FindingColumn, summary.columnIndex(QStringLiteral("Finding"))},
    };
    AccountFindings result;
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        // A column missing from the summary gets no entry here and so has no say on the type in
        // sheet.
        if (it.value() >= 0)
            result.typed.insert(it.key(), summary.columns[it.value()]);
    }
    for (int row = 0; row < transactions.size(); ++row) {
        QStringList cells = leading(account);
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            if (it.value() >= 0) {
                cells[it.key()] = TableModel::displayText(summary.value(row, it.value()),
                                                          summary.columns[it.value()]);
            }
        }
        result.rows.append(cells);
    }
    if (result.rows.isEmpty()) {
        QStringList cells = leading(account);
        cells[FindingColumn] = QStringLiteral("no transaction is out of balance any more:"
                                              " its allocations were read again");
        result.rows.append(cells);
    }
    return result;
}

AccountFindings failed(const ListedAccount &account, const QString &message)
{
    QStringList cells = leading(account);
    cells[FindingColumn] = QStringLiteral("not read: ") + message;
    // The typed columns stay empty, so an unread account leaves the column types to the others.
    return {{cells}, {}, message};
}

WorkbookSheet sheet(const QList<AccountFindings> &accounts)
{
    WorkbookSheet sheet;
    sheet.name = QStringLiteral("Findings");
    sheet.columns = titles();
    QList<QStringList> rows;
    for (int column = 0; column < ColumnCount; ++column) {
        std::optional<QueryColumn> common;
        bool differ = false;
        for (const AccountFindings &account : accounts) {
            const auto typed = account.typed.constFind(column);
            if (typed == account.typed.cend())
                continue;
            if (!common) {
                common = typed.value();
            } else if (common->type != typed->type) {
                // One difference is final: the column keeps its Text type from titles, whatever
                // later accounts add.
                differ = true;
            } else {
                // With scales of 2 and 4 the column gets 4, whichever account comes first.
                common->scale = std::max(common->scale, typed->scale);
            }
        }
        if (common && !differ) {
            sheet.columns[column].type = common->type;
            sheet.columns[column].scale = common->scale;
        }
    }
    for (const AccountFindings &account : accounts)
        rows += account.rows;
    sheet.rows = int(rows.size());
    // The lambda holds its own copy of the list, so the sheet can outlive this function; value
    // yields an empty text for a column outside the row.
    sheet.text = [rows](int row, int column) { return rows[row].value(column); };
    return sheet;
}

WorkbookSource source(const QString &server, const QList<ListedAccount> &accounts,
                      const QDateTime &checkedAt)
{
    WorkbookSource source{server, {}, {}, {}, checkedAt};
    for (const ListedAccount &listed : accounts) {
        if (!source.databases.contains(listed.database))
            source.databases.append(listed.database);
        if (!source.modules.contains(listed.account.module))
            source.modules.append(listed.account.module);
    }
    return source;
}

QList<WorkbookSheet> sheets(const QList<AccountFindings> &accounts, const WorkbookSource &source)
{
    return {sheet(accounts), SourceSheet::of(source)};
}

} // namespace FindingsReport
