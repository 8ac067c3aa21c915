#pragma once

#include <QString>
#include <QStringList>

class Query;

// The account list of the main window: the customers ("AR", item 0) or, for any
// other item index, the suppliers.
namespace AccountList {

[[nodiscard]] QStringList sqlLines(int moduleIndex);

// Clears q's SQL lines and adds those of the module's account list.
void load(Query &q, int moduleIndex);

// The module whose accounts the list of moduleIndex holds: "AR" or "AP".
[[nodiscard]] QString moduleOf(int moduleIndex);

// The item of the module box whose list holds the accounts of module.
[[nodiscard]] int moduleIndex(const QString &module);

// The row of a loaded list whose dclink reads key as "GO" sends it; -1 when none.
[[nodiscard]] int rowOfKey(const Query &list, const QString &key);

// Why "GO" must not send moduleText while the list holds the accounts of
// listModule: it would check one ledger's key in the other ledger. Empty when
// moduleText is exactly listModule.
[[nodiscard]] QString moduleMismatch(const QString &moduleText, const QString &listModule);

} // namespace AccountList
