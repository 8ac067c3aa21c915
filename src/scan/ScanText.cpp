/*
 * Turns the state of a check into the sentences shown for it. The functions keep no state: pairs
 * and accounts come in as lists with zero-based indexes, and one is added only where a position is
 * shown. The overloads for several pairs fall back on those for accounts when the list holds a
 * single pair.
 */
#include "scan/ScanText.h"

#include <algorithm>

namespace ScanText {

QString windowTitle(const QList<ScanPair> &pairs, const QString &server)
{
    // Names are kept once, in the order they first appear: (A, AR) and (A, AP) give "AR and AP"
    // and the single database A.
    QStringList modules;
    QStringList databases;
    for (const ScanPair &pair : pairs) {
        if (!modules.contains(pair.module))
            modules.append(pair.module);
        if (!databases.contains(pair.database))
            databases.append(pair.database);
    }
    const QString where = databases.size() == 1
                              ? databases.first()
                              : QStringLiteral("%1 databases").arg(databases.size());
    // One call fills all three places at once, so a percent sign in a name is not taken for a
    // place still to fill.
    return QStringLiteral("All %1 accounts – %2 on %3")
        .arg(modules.join(QStringLiteral(" and ")), where, server);
}

QString duration(qint64 ms)
{
    // Part seconds are dropped: 59,999 ms reads "0:59", and 3,723,000 ms is 3,723 s, which reads
    // "1:02:03".
    const qint64 seconds = ms / 1000;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(two(seconds / 60 % 60),
                                                                 two(seconds % 60));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(two(seconds % 60));
}

QString timeLeft(qint64 elapsedMs, int done, int left)
{
    // Without a finished account the pace below would divide by zero.
    if (done <= 0 || elapsedMs <= 0)
        return {};
    // 60 accounts in 30,000 ms with 40 left give 500 * 40 = 20,000 ms, "about 0:20". Floating
    // point keeps the fraction of a millisecond per account.
    return QStringLiteral("about ") + duration(qint64(double(elapsedMs) / done * left));
}

QString accountRange(const QList<Account> &accounts, int first, int count)
{
    // An index outside the list gives a default account here instead of an invalid access.
    const QString from = accounts.value(first).code;
    if (count <= 1)
        return from;
    return QStringLiteral("%1 to %2").arg(from, accounts.value(first + count - 1).code);
}

QString pairProgress(int pair, const QList<PairSummary> &pairs)
{
    // An index equal to the number of pairs means that all are through.
    if (pair >= pairs.size())
        return QStringLiteral("%1 pairs").arg(pairs.size());
    return QStringLiteral("Pair %1 of %2: %3")
        .arg(pair + 1)
        .arg(pairs.size())
        .arg(pairs[pair].name());
}

QString checking(const QList<Account> &accounts, int first)
{
    return QStringLiteral("Checking from account %1 on…").arg(accounts.value(first).code);
}

QString finished(int accounts, qint64 elapsedMs)
{
    return QStringLiteral("All %1 accounts checked in %2.").arg(accounts).arg(duration(elapsedMs));
}

QString finished(const QList<PairSummary> &pairs, qint64 elapsedMs)
{
    // A single pair that was skipped has no account total to report, so it takes the wording for
    // pairs below.
    if (pairs.size() == 1 && pairs.first().state == PairSummary::State::Done)
        return finished(pairs.first().accounts, elapsedMs);
    const auto count = [&pairs](PairSummary::State state) {
        return std::count_if(pairs.cbegin(), pairs.cend(),
                             [state](const PairSummary &p) { return p.state == state; });
    };
    return QStringLiteral("All %1 pairs checked in %2: %3 done, %4 skipped.")
        .arg(pairs.size())
        .arg(duration(elapsedMs))
        .arg(count(PairSummary::State::Done))
        .arg(count(PairSummary::State::Skipped));
}

QString stopped(int checked, int accounts)
{
    return QStringLiteral("Stopped after %1 of %2 accounts.").arg(checked).arg(accounts);
}

QString stopped(const QList<PairSummary> &pairs, int pair)
{
    // After the last pair the index equals the list's size, so it is held to the last entry. The
    // list must not be empty.
    const PairSummary &at = pairs.at(std::min<int>(pair, int(pairs.size()) - 1));
    if (pairs.size() == 1)
        return stopped(at.checked, at.accounts);
    return QStringLiteral("Stopped in %1 after %2 of %3 accounts.")
        .arg(at.name())
        .arg(at.checked)
        .arg(at.accounts);
}

QString notConfirmed()
{
    // The leading line break lets this follow a stop message as a line of its own.
    return QStringLiteral("\nThe server did not confirm the stop in time, so its connection"
                          " was left behind; the next run connects anew.");
}

QString failed(const QList<Account> &accounts, int first, int count, const QString &reason)
{
    const QString what = count == 0
                             ? QStringLiteral("Connecting to the server failed: %1").arg(reason)
                             : QStringLiteral("Checking accounts %1 failed: %2")
                                   .arg(accountRange(accounts, first, count), reason);
    // With the first block failed there are no earlier results to speak of.
    if (first == 0)
        return what;
    // The index serves twice: with first 40, accounts 0 to 39 are kept, and entry 40 is where
    // checking goes on.
    return what
           + QStringLiteral("\nThe results of the %1 accounts before them are kept; Resume"
                            " checks on from %2.")
                 .arg(first)
                 .arg(accounts.value(first).code);
}

QString failed(const QList<PairSummary> &pairs, int pair, const QList<Account> &accounts,
               int first, int count, const QString &reason)
{
    const QString what = failed(accounts, first, count, reason);
    return pairs.size() == 1 ? what : pairs.at(pair).name() + QStringLiteral(": ") + what;
}

} // namespace ScanText
