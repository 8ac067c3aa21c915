#pragma once

#include "frmMain/Account.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

class Query;
struct BatchResult;

// The account list of the main window: the customers ("AR", item 0) or, for any
// other item index, the suppliers.
namespace AccountList {

// The list's columns: the key, the code and the name of an account.
inline constexpr QLatin1String keyColumn{"dclink"};
inline constexpr QLatin1String codeColumn{"account"};
inline constexpr QLatin1String nameColumn{"name"};

[[nodiscard]] QStringList sqlLines(int moduleIndex);

// Clears q's SQL lines and adds those of the module's account list.
void load(Query &q, int moduleIndex);

// The module whose accounts the list of moduleIndex holds: "AR" or "AP".
[[nodiscard]] QString moduleOf(int moduleIndex);

// The item of the module box whose list holds the accounts of module.
[[nodiscard]] int moduleIndex(const QString &module);

// The rows of a loaded list, in its order, as accounts of module. Throws
// DatabaseError when the list is not loaded or lacks one of the columns.
[[nodiscard]] QList<Account> accounts(const Query &list, const QString &module);

// What keeps the accounts from being checked: those whose key "GO" would refuse
// (not a whole number in the range of INT), named; empty when every key will do.
[[nodiscard]] QString unusableKeys(const QList<Account> &accounts);

// The row of a loaded list whose dclink reads key as "GO" sends it; -1 when none.
[[nodiscard]] int rowOfKey(const Query &list, const QString &key);
// The same in the rows of a list as the server sent them.
[[nodiscard]] int rowOfKey(const BatchResult &list, const QString &key);

// Why "GO" must not send moduleText while the list holds the accounts of
// listModule: it would check one ledger's key in the other ledger. Empty when
// moduleText is exactly listModule.
[[nodiscard]] QString moduleMismatch(const QString &moduleText, const QString &listModule);

} // namespace AccountList
