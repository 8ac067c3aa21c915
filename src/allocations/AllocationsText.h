#pragma once

#include "frmMain/ResultStatus.h"

#include <QString>

// What the allocations window says, as plain functions of what happened.
namespace AllocationsText {

// "Allocations – AR C0001 Müller & Söhne – DemoAccounts"
[[nodiscard]] QString windowTitle(const Account &account,
                                  const QString &database);

[[nodiscard]] QString reading(const Account &account);
[[nodiscard]] QString stopped(const QString &why);
[[nodiscard]] QString failed(const QString &reason);
// "6 unbalanced transactions, out of balance by 500.02 in all; 14 allocation rows."
// outOfBalance empty: the sum is not shown.
[[nodiscard]] QString found(int transactions, const QString &outOfBalance, int rows);

// "Allocation rows of transaction 29: 1, with the other side's posted row"
[[nodiscard]] QString rowsOf(qint64 key, int rows);

} // namespace AllocationsText
