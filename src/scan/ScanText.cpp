#include "scan/ScanText.h"

namespace ScanText {

QString windowTitle(const QString &module, const QString &database, const QString &server)
{
    return QStringLiteral("All %1 accounts – %2 on %3").arg(module, database, server);
}

QString duration(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(two(seconds / 60 % 60),
                                                                 two(seconds % 60));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(two(seconds % 60));
}

QString timeLeft(qint64 elapsedMs, int done, int left)
{
    if (done <= 0 || elapsedMs <= 0)
        return {};
    return QStringLiteral("about ") + duration(qint64(double(elapsedMs) / done * left));
}

QString accountRange(const QList<Account> &accounts, int first, int count)
{
    const QString from = accounts.value(first).code;
    if (count <= 1)
        return from;
    return QStringLiteral("%1 to %2").arg(from, accounts.value(first + count - 1).code);
}

QString checking(const QList<Account> &accounts, int first)
{
    return QStringLiteral("Checking from account %1 on…").arg(accounts.value(first).code);
}

QString finished(int accounts, qint64 elapsedMs)
{
    return QStringLiteral("All %1 accounts checked in %2.").arg(accounts).arg(duration(elapsedMs));
}

QString stopped(int checked, int accounts)
{
    return QStringLiteral("Stopped after %1 of %2 accounts.").arg(checked).arg(accounts);
}

QString notConfirmed()
{
    return QStringLiteral("\nThe server did not confirm the stop in time, so its connection"
                          " was left behind; the next run connects anew.");
}

QString failed(const QList<Account> &accounts, int first, int count, const QString &reason)
{
    const QString what = count == 0
                             ? QStringLiteral("Connecting to the server failed: %1").arg(reason)
                             : QStringLiteral("Checking accounts %1 failed: %2")
                                   .arg(accountRange(accounts, first, count), reason);
    if (first == 0)
        return what;
    return what
           + QStringLiteral("\nThe results of the %1 accounts before them are kept; Resume"
                            " checks on from %2.")
                 .arg(first)
                 .arg(accounts.value(first).code);
}

} // namespace ScanText
