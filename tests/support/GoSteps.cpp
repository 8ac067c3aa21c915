/*
 * Runs the steps of a "GO" test directly on the queries: load the accounts of a module, pick one,
 * run the discrepancy query. Each step needs the one before it, because go() is handed the same
 * lookup in which pickAccount() set the current row. Failures come back as false with a warning
 * printed.
 */
#include "support/GoSteps.h"

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"

#include <QDebug>

namespace TestSupport {

const QStringList resultTitles{
    QStringLiteral("Trandifference"), QStringLiteral("iFromRecID"),
    QStringLiteral("AllocatedTo"), QStringLiteral("ForeignAllocatedTo"),
    QStringLiteral("AllocatedFrom"), QStringLiteral("ForeignAllocatedFrom"),
    QStringLiteral("cAllocs")};

bool succeeds(const std::function<void()> &action)
{
    try {
        action();
        // Other exception types pass through to the caller.
        return true;
    } catch (const DatabaseError &error) {
        qWarning("%s", qPrintable(error.message()));
        return false;
    }
}

bool loadAccounts(Query &lookup, const QString &module)
{
    return succeeds([&] {
        lookup.close();
        // Any module other than "AP" loads as AR.
        AccountList::load(lookup, module == QStringLiteral("AP") ? 1 : 0);
        lookup.open();
    });
}

bool pickAccount(Query &lookup, int dclink)
{
    const int column = lookup.columnIndex(QStringLiteral("dclink"));
    for (int row = 0; row < lookup.rowCount(); ++row) {
        if (lookup.value(row, column).toInt() == dclink) {
            lookup.setCurrentRow(row);
            return true;
        }
    }
    // The current row has not been moved when the key is not found.
    qWarning("account %d is not in the list", dclink);
    return false;
}

bool go(Query &q, const Query &lookup, const QString &module)
{
    return succeeds([&] { DiscrepancyQuery::run(q, lookup, module); });
}

} // namespace TestSupport
