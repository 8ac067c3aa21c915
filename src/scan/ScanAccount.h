#pragma once

#include <QList>
#include <QString>

class Query;

// One account of the list the scan checks: its key as "GO" sends it, and the
// code and name a person knows it by.
struct ScanAccount
{
    QString key;
    QString account;
    QString name;
};

namespace ScanAccounts {

// The rows of a loaded account list (dclink, account, name), in its order.
// Throws DatabaseError when the list is not loaded or lacks one of the columns.
[[nodiscard]] QList<ScanAccount> fromList(const Query &list);

// What keeps the accounts from being checked: those whose key "GO" would refuse
// (not a whole number in the range of INT), named; empty when every key will do.
[[nodiscard]] QString unusableKeys(const QList<ScanAccount> &accounts);

} // namespace ScanAccounts
