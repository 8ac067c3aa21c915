#pragma once

#include "frmMain/Account.h"
#include "scan/PairSummary.h"
#include "scan/ScanPair.h"

#include <QList>
#include <QString>

// What the scan window says, as plain functions of what happened. A check of one
// (database, module) pair speaks of accounts, one of several of pairs too.
namespace ScanText {

// "All AR accounts – DemoAccounts on 127.0.0.1", "All AR and AP accounts – 3
// databases on 127.0.0.1": what the pairs check.
[[nodiscard]] QString windowTitle(const QList<ScanPair> &pairs, const QString &server);

// "0:07", "12:03", "1:02:03".
[[nodiscard]] QString duration(qint64 ms);

// The time the accounts left will take at the pace of done accounts in elapsedMs;
// empty until there is a pace to go by.
[[nodiscard]] QString timeLeft(qint64 elapsedMs, int done, int left);

// "C0041" or "C0041 to C0200": the accounts first to first + count - 1.
[[nodiscard]] QString accountRange(const QList<Account> &accounts, int first, int count);

// "Pair 3 of 6: DemoTrading AR"; "6 pairs" once every pair is checked.
[[nodiscard]] QString pairProgress(int pair, const QList<PairSummary> &pairs);

[[nodiscard]] QString checking(const QList<Account> &accounts, int first);
[[nodiscard]] QString finished(int accounts, qint64 elapsedMs);
// "All 6 pairs checked in 0:07: 4 done, 2 skipped."; for one pair as for its accounts.
[[nodiscard]] QString finished(const QList<PairSummary> &pairs, qint64 elapsedMs);
[[nodiscard]] QString stopped(int checked, int accounts);   // "Stopped after N of M accounts."
// "Stopped in DemoTrading AR after 40 of 80 accounts."; for one pair as for its accounts.
[[nodiscard]] QString stopped(const QList<PairSummary> &pairs, int pair);
// Added to it when the server did not confirm the stop and its connection was left.
[[nodiscard]] QString notConfirmed();
// The block that failed (count 0: connecting did), why, and, when accounts were
// checked before it, that Resume starts again with its first account.
[[nodiscard]] QString failed(const QList<Account> &accounts, int first, int count,
                             const QString &reason);
// The same in one of several pairs, which it names.
[[nodiscard]] QString failed(const QList<PairSummary> &pairs, int pair,
                             const QList<Account> &accounts, int first, int count,
                             const QString &reason);

} // namespace ScanText
