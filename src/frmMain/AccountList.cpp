/*
 * Builds the SELECT for the customer or supplier list and reads loaded rows back as accounts. Item
 * index 0 stands for AR and any other for AP, in the SQL as in the module names. Keys are compared
 * as display text, so a key taken from accounts can be looked up again with rowOfKey, in a query
 * or a batch result. unusableKeys and moduleMismatch return a message to show, or an empty string
 * when there is nothing to object to.
 */
#include "frmMain/AccountList.h"

#include "data/Batch.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/DiscrepancyQuery.h"

#include <functional>

namespace AccountList {

QStringList sqlLines(int moduleIndex)
{
    // These column names must stay in step with keyColumn, codeColumn and nameColumn, by which the
    // loaded list is read; accounts throws if one is not found.
    return {QStringLiteral("select dclink,account,name"),
            moduleIndex == 0 ? QStringLiteral("From Client") : QStringLiteral("From Vendor"),
            QStringLiteral("Order by Account")};
}

void load(Query &q, int moduleIndex)
{
    q.clearSql();
    for (const QString &line : sqlLines(moduleIndex))
        q.addLine(line);
}

QString moduleOf(int moduleIndex)
{
    return moduleIndex == 0 ? QStringLiteral("AR") : QStringLiteral("AP");
}

int moduleIndex(const QString &module)
{
    // Any text but exactly "AR" gives 1, even "ar".
    return module == moduleOf(0) ? 0 : 1;
}

QList<Account> accounts(const Query &list, const QString &module)
{
    if (!list.isOpen()) {
        throw DatabaseError(QStringLiteral(
            "The account list is not loaded. Choose the module again to reload it."));
    }
    int columns[3] = {};
    const QLatin1String names[3] = {keyColumn, codeColumn, nameColumn};
    for (int i = 0; i < 3; ++i) {
        columns[i] = list.columnIndex(names[i]);
        if (columns[i] < 0)
            throw DatabaseError(QStringLiteral("Field '%1' not found").arg(names[i]));
    }
    // The same conversion as in rowWithKey, so that both sides write a key alike.
    const auto text = [&list](int row, int column) {
        return Query::displayText(list.value(row, column), list.columns().at(column).type);
    };
    QList<Account> result;
    result.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row) {
        result.append({.module = module,
                         .key = text(row, columns[0]),
                         .code = text(row, columns[1]),
                         .name = text(row, columns[2])});
    }
    return result;
}

QString unusableKeys(const QList<Account> &accounts)
{
    constexpr int named = 5;
    QStringList unusable;
    int count = 0;
    for (const Account &account : accounts) {
        if (DiscrepancyQuery::isAccountKey(account.key))
            continue;
        // Counting goes on after the fifth so that the rest can be totalled: of 7 unusable keys,
        // five are named and "and 2 more" follows.
        if (++count <= named)
            unusable.append(QStringLiteral("%1 (key \"%2\")").arg(account.code, account.key));
    }
    if (count == 0)
        return {};
    if (count > named)
        unusable.append(QStringLiteral("and %1 more").arg(count - named));
    return QStringLiteral("These accounts have no key that the discrepancy query can take (a"
                          " whole number in the range of INT), so the accounts cannot be"
                          " checked: %1.").arg(unusable.join(QStringLiteral(", ")));
}

namespace {

// The first of rows whose dclink, of the columns, reads key; value gives a row's
// value of a column.
int rowWithKey(const QList<QueryColumn> &columns, int rows,
               const std::function<QVariant(int row, int column)> &value, const QString &key)
{
    int column = 0;
    while (column < columns.size()
           && columns.at(column).name.compare(keyColumn, Qt::CaseInsensitive) != 0)
        ++column;
    // A list without the key column gives -1, just like a key that is not there; accounts throws
    // in that case.
    if (column == columns.size())
        return -1;
    const ColumnType type = columns.at(column).type;
    for (int row = 0; row < rows; ++row) {
        if (Query::displayText(value(row, column), type) == key)
            return row;
    }
    return -1;
}

} // namespace

int rowOfKey(const Query &list, const QString &key)
{
    return rowWithKey(list.columns(), list.rowCount(),
                      [&list](int row, int column) { return list.value(row, column); }, key);
}

int rowOfKey(const BatchResult &list, const QString &key)
{
    // A batch result holds its values by column, so the first column's length is the number of
    // rows, and a result without columns has none.
    const int rows = list.values.empty() ? 0 : int(list.values.front().size());
    return rowWithKey(list.columns, rows,
                      [&list](int row, int column) {
                          return list.values[std::size_t(column)].value(row);
                      },
                      key);
}

QString moduleMismatch(const QString &moduleText, const QString &listModule)
{
    // The match is exact: "ar" or "AR " against a list of AR is still a mismatch.
    if (moduleText == listModule)
        return {};
    const QString asModule = moduleText.trimmed().toUpper();
    // Only text that reads as the other module, such as " ap" while the list holds AR, gets this
    // advice. Other text, including a misspelt form of the list's own module, is quoted back
    // below.
    if (asModule != listModule && (asModule == u"AR" || asModule == u"AP")) {
        return QStringLiteral("The account list holds %1 accounts. Choose %2 in the Module"
                              " list to load its accounts.").arg(listModule, asModule);
    }
    // Both values go into one arg call, so a "%2" typed into the box is shown as it is and not
    // replaced.
    return QStringLiteral("The Module box says \"%1\", but the account list holds %2"
                          " accounts. Choose the module in the Module list.")
        .arg(moduleText, listModule);
}

} // namespace AccountList
