/*
 * Reads the accounts to check out of a loaded query and reports keys that the discrepancy query
 * would refuse. The two steps are separate: fromList() takes over keys unchecked, so
 * unusableKeys() has to be asked before they are used.
 */
#include "scan/ScanAccount.h"

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/DiscrepancyQuery.h"

namespace ScanAccounts {

QList<ScanAccount> fromList(const Query &list)
{
    if (!list.isOpen()) {
        throw DatabaseError(QStringLiteral(
            "The account list is not loaded. Choose the module again to reload it."));
    }
    int columns[3] = {};
    const char *names[3] = {"dclink", "account", "name"};
    // Columns are found by name, so their order in the list does not matter; the first one lacking
    // stops the read before any row is taken.
    for (int i = 0; i < 3; ++i) {
        columns[i] = list.columnIndex(QLatin1String(names[i]));
        if (columns[i] < 0) {
            throw DatabaseError(
                QStringLiteral("Field '%1' not found").arg(QLatin1String(names[i])));
        }
    }
    const auto text = [&list](int row, int column) {
        return Query::displayText(list.value(row, column), list.columns().at(column).type);
    };
    QList<ScanAccount> accounts;
    accounts.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row)
        accounts.append({text(row, columns[0]), text(row, columns[1]), text(row, columns[2])});
    return accounts;
}

QString unusableKeys(const QList<ScanAccount> &accounts)
{
    constexpr int named = 5;
    QStringList unusable;
    int count = 0;
    for (const ScanAccount &account : accounts) {
        if (DiscrepancyQuery::isAccountKey(account.key))
            continue;
        // Counting goes on after the fifth bad key while naming stops, which keeps the message
        // short: seven bad keys give five names and "and 2 more".
        if (++count <= named)
            unusable.append(QStringLiteral("%1 (key \"%2\")").arg(account.account, account.key));
    }
    if (count == 0)
        return {};
    if (count > named)
        unusable.append(QStringLiteral("and %1 more").arg(count - named));
    return QStringLiteral("These accounts have no key that the discrepancy query can take (a"
                          " whole number in the range of INT), so the accounts cannot be"
                          " checked: %1.").arg(unusable.join(QStringLiteral(", ")));
}

} // namespace ScanAccounts
