#pragma once

#include "frmMain/ResultStatus.h"

#include <QString>
#include <QStringList>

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

// "Why transaction 29 is out of balance:" and each finding on a line of its own.
[[nodiscard]] QString findingsOf(qint64 key, const QStringList &findings);

// "Allocation rows of transaction 29: 1, with the other side's posted row"
[[nodiscard]] QString rowsOf(qint64 key, int rows);

} // namespace AllocationsText
