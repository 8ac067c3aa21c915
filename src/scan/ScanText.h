#pragma once

#include "frmMain/Account.h"

#include <QList>
#include <QString>

// What the scan window says, as plain functions of what happened.
namespace ScanText {

// "All AR accounts – DemoAccounts on 127.0.0.1"
[[nodiscard]] QString windowTitle(const QString &module, const QString &database,
                                  const QString &server);

// "0:07", "12:03", "1:02:03".
[[nodiscard]] QString duration(qint64 ms);

// The time the accounts left will take at the pace of done accounts in elapsedMs;
// empty until there is a pace to go by.
[[nodiscard]] QString timeLeft(qint64 elapsedMs, int done, int left);

// "C0041" or "C0041 to C0200": the accounts first to first + count - 1.
[[nodiscard]] QString accountRange(const QList<Account> &accounts, int first, int count);

[[nodiscard]] QString checking(const QList<Account> &accounts, int first);
[[nodiscard]] QString finished(int accounts, qint64 elapsedMs);
[[nodiscard]] QString stopped(int checked, int accounts);   // "Stopped after N of M accounts."
// Added to it when the server did not confirm the stop and its connection was left.
[[nodiscard]] QString notConfirmed();
// The block that failed (count 0: connecting did), why, and, when accounts were
// checked before it, that Resume starts again with its first account.
[[nodiscard]] QString failed(const QList<Account> &accounts, int first, int count,
                             const QString &reason);

} // namespace ScanText
