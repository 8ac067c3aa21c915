/*
 * Puts together the window's title, status and label texts from the values handed in, and keeps no
 * state. Names, reasons and findings may hold a percent sign and a digit, which must not be taken
 * for a place to fill: the title's two parts therefore go in through a single arg() call, and
 * other texts are filled in last or joined on afterwards.
 */
#include "allocations/AllocationsText.h"

namespace AllocationsText {

namespace {

QString label(const Account &account)
{
    return QStringList{account.module, account.code, account.name}.join(u' ');
}

} // namespace

QString windowTitle(const Account &account, const QString &database)
{
    return QStringLiteral("Allocations – %1 – %2").arg(label(account), database);
}

QString reading(const Account &account)
{
    return QStringLiteral("Reading the allocations of %1… Esc stops.").arg(label(account));
}

QString stopped(const QString &why)
{
    const QString text = QStringLiteral("Stopped; nothing is shown. F5 reads again.");
    return why.isEmpty() ? text : text + u'\n' + why;
}

QString failed(const QString &reason)
{
    return QStringLiteral("Reading the allocations failed: %1\nF5 reads again.").arg(reason);
}

QString found(int transactions, const QString &outOfBalance, int rows)
{
    // Without transactions the other two arguments play no part in the text.
    if (transactions == 0)
        return QStringLiteral("No transaction of this account is out of balance now.");
    QString text = transactions == 1 ? QStringLiteral("1 unbalanced transaction")
                                     : QStringLiteral("%1 unbalanced transactions")
                                           .arg(transactions);
    if (!outOfBalance.isEmpty())
        text += QStringLiteral(", out of balance by %1 in all").arg(outOfBalance);
    return text + (rows == 1 ? QStringLiteral("; 1 allocation row.")
                             : QStringLiteral("; %1 allocation rows.").arg(rows));
}

// The first bullet is written here and join() supplies those between findings, so two findings
// give the heading and two bulleted lines.
QString findingsOf(qint64 key, const QStringList &findings)
{
    // The findings are joined, never put in for a %1: they are data.
    return QStringLiteral("Why transaction %1 is out of balance:").arg(key)
           + QStringLiteral("\n\u2022 ") + findings.join(QStringLiteral("\n\u2022 "));
}

QString rowsOf(qint64 key, int rows)
{
    return QStringLiteral("Allocation rows of transaction %1: %2, each with the other side's"
                          " posted row").arg(key).arg(rows);
}

} // namespace AllocationsText
