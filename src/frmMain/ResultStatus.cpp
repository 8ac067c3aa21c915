/*
 * Turns connection parameters and the outcome of one check into the texts shown beside "GO". found
 * reads an opened query into a Finding, with absoluteSum for the amount; finding later puts that
 * Finding into words through outcome, against whichever account is selected at that moment. The
 * functions keep no state, so a text can be made again when the selection changes.
 */
#include "frmMain/ResultStatus.h"

#include "data/ConnectionString.h"
#include "data/DecimalTotal.h"
#include "data/Query.h"
#include "data/ValueText.h"

#include <algorithm>

namespace ResultStatus {

namespace {

// Decimals enough for any amount column; DecimalTotal bounds the whole digits.
constexpr int maxFractionDigits = 6;

QString accountLabel(const Account &account)
{
    return QStringList{account.module, account.code, account.name}.join(u' ');
}

// 1234 ms reads "1.23 s".
QString seconds(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

// What was found, as the end of a sentence and as one short line.
Text outcome(const Finding &shown)
{
    // Failure is tested first because a failed Finding can also carry zero transactions, which
    // would otherwise read as balanced.
    if (shown.failed)
        return {QStringLiteral("check failed"),
                QStringLiteral("the check failed, nothing is shown")};
    if (shown.transactions == 0)
        return {QStringLiteral("allocations balance"),
                QStringLiteral("allocations balance, ") + seconds(shown.milliseconds)};
    const QString count = shown.transactions == 1
                              ? QStringLiteral("1 transaction")
                              : QStringLiteral("%1 transactions").arg(shown.transactions);
    // absoluteSum gives an empty string when it cannot add exactly; then the count is told without
    // an amount.
    if (shown.totalDifference.isEmpty())
        return {QStringLiteral("%1 unbalanced").arg(shown.transactions),
                count + QStringLiteral(" out of balance, ") + seconds(shown.milliseconds)};
    // The narrow place has room for the count and the figure only; the sentence
    // names the figure.
    return {QStringLiteral("%1 off by %2").arg(shown.transactions).arg(shown.totalDifference),
            count + QStringLiteral(" out of balance by ") + shown.totalDifference
                + QStringLiteral(" in all, ") + seconds(shown.milliseconds)};
}

} // namespace

Text connected(const QStringList &params)
{
    using ConnectionString::paramValue;
    QString database = paramValue(params, ConnectionKeys::database);
    if (database.isEmpty())
        database = QStringLiteral("the login's default database");
    const QString server = paramValue(params, ConnectionKeys::server);
    const QString osAuthent = paramValue(params, ConnectionKeys::osAuthent);
    // "Yes" in any letter case means a Windows login, and the user name is then left out of both
    // texts.
    const bool windows = osAuthent.compare(u"Yes", Qt::CaseInsensitive) == 0;
    const QString user = paramValue(params, ConnectionKeys::userName);
    const QString who =
        windows ? server + QStringLiteral(", Windows login") : user + u'@' + server;
    const QString login = windows ? QStringLiteral("with Windows authentication")
                                  : QStringLiteral("as ") + user;
    return {database + u'\n' + who,
            QStringLiteral("Connected to %1 on %2 %3.").arg(database, server, login)};
}

Text finding(const Finding &shown, const std::optional<Account> &selected)
{
    const QString label = accountLabel(shown.account);
    const Text found = outcome(shown);
    // An empty optional is unequal to every account, so having no selection takes the second path
    // too. The brief outcome is also passed as whole, which keeps the label from shortening it
    // while it fits.
    if (selected == shown.account)
        return {label + u'\n' + found.brief, label + QStringLiteral(": ") + found.full + u'.',
                found.brief};
    const QString notSelected =
        selected ? QStringLiteral("It is not the selected account, %1; press GO to check it.")
                       .arg(accountLabel(*selected))
                 : QStringLiteral("No account is selected now.");
    return {QStringLiteral("Grid: ") + label + QStringLiteral("\nanother is selected"),
            QStringLiteral("The grid shows %1: %2. %3").arg(label, found.full, notSelected)};
}

Finding found(const Account &account, const Query &q, qint64 milliseconds)
{
    // A negative index keeps the loop from starting. A null difference is left out of the sum,
    // though its row still counts as a transaction.
    const int column = q.columnIndex(QStringLiteral("Trandifference"));
    QStringList differences;
    for (int row = 0; column >= 0 && row < q.rowCount(); ++row) {
        const QVariant value = q.value(row, column);
        if (!value.isNull())
            differences.append(value.toString());
    }
    return {account, false, q.rowCount(), absoluteSum(differences), milliseconds};
}

QString absoluteSum(const QStringList &values)
{
    // The first pass finds the longest fraction, since the total needs its scale up front:
    // "-1234.5" has 1 digit and "0.25" has 2, so the scale is 2 and the sum 1234.75.
    int scale = 0;
    for (const QString &text : values) {
        if (const qsizetype point = text.indexOf(u'.'); point >= 0)
            scale = std::max(scale, int(text.size() - point - 1));
    }
    if (scale > maxFractionDigits)
        return {};
    DecimalTotal total(scale);
    for (const QString &text : values) {
        // One unusable value empties the whole result, because a sum that skipped it would pass
        // for exact.
        if (!total.addMagnitude(text))
            return {};
    }
    return ValueText::figure(total.text());
}

} // namespace ResultStatus
