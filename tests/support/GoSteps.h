#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Query;

// What the "GO" tests do with the queries, without the window.
namespace TestSupport {

// The columns of the discrepancy query's result, in order.
extern const QStringList resultTitles;

// Runs action; a database failure is printed and gives false.
[[nodiscard]] bool succeeds(const std::function<void()> &action);

// Loads the account list of module ("AR" or "AP") into lookup as the window does.
[[nodiscard]] bool loadAccounts(Query &lookup, const QString &module);

// Makes the account with key dclink the current record of lookup.
[[nodiscard]] bool pickAccount(Query &lookup, int dclink);

// Presses "GO".
[[nodiscard]] bool go(Query &q, const Query &lookup, const QString &module);

} // namespace TestSupport
