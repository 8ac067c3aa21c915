#include "frmMain/ResultStatus.h"

#include "data/ConnectionString.h"
#include "data/Query.h"

namespace ResultStatus {

namespace {

// Room for the sum of two billion values of up to 26 digits without overflow.
using Wide = __int128;
constexpr qsizetype maxWholeDigits = 20;
constexpr qsizetype maxFractionDigits = 6;

QString accountLabel(const Account &account)
{
    return QStringList{account.module, account.code, account.name}.join(u' ');
}

QString seconds(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

// What was found, as the end of a sentence and as one short line.
Text outcome(const Finding &shown)
{
    if (shown.failed)
        return {QStringLiteral("check failed"),
                QStringLiteral("the check failed, nothing is shown")};
    if (shown.transactions == 0)
        return {QStringLiteral("allocations balance"),
                QStringLiteral("allocations balance, ") + seconds(shown.milliseconds)};
    const QString count = shown.transactions == 1
                              ? QStringLiteral("1 transaction")
                              : QStringLiteral("%1 transactions").arg(shown.transactions);
    QString brief = QStringLiteral("%1 unbalanced").arg(shown.transactions);
    QString full = count + QStringLiteral(" out of balance");
    if (!shown.totalDifference.isEmpty()) {
        brief += QStringLiteral(", ") + shown.totalDifference;
        full += QStringLiteral(", total difference ") + shown.totalDifference;
    }
    return {brief, full + QStringLiteral(", ") + seconds(shown.milliseconds)};
}

struct Decimal
{
    bool negative = false;
    QStringView whole;
    QStringView fraction;
};

std::optional<Decimal> readDecimal(QStringView text)
{
    Decimal value;
    value.negative = text.startsWith(u'-');
    if (value.negative || text.startsWith(u'+'))
        text = text.mid(1);
    const qsizetype point = text.indexOf(u'.');
    value.whole = point < 0 ? text : text.left(point);
    value.fraction = point < 0 ? QStringView() : text.mid(point + 1);
    const auto digits = [](QStringView part) {
        return std::all_of(part.begin(), part.end(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (value.whole.size() + value.fraction.size() == 0 || value.whole.size() > maxWholeDigits
        || value.fraction.size() > maxFractionDigits || !digits(value.whole)
        || !digits(value.fraction)) {
        return std::nullopt;
    }
    return value;
}

Wide digitsValue(QStringView digits, qsizetype padTo)
{
    Wide value = 0;
    for (qsizetype i = 0; i < padTo; ++i)
        value = value * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return value;
}

QString grouped(Wide value, qsizetype scale)
{
    const bool negative = value < 0;
    QString digits;
    for (Wide rest = negative ? -value : value; rest > 0 || digits.size() <= scale; rest /= 10)
        digits.prepend(QChar(u'0' + int(rest % 10)));
    QString whole = digits.left(digits.size() - scale);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    const QString fraction = scale > 0 ? u'.' + digits.right(scale) : QString();
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

} // namespace

Text connected(const QStringList &params)
{
    using ConnectionString::paramValue;
    QString database = paramValue(params, QStringLiteral("DATABASE"));
    if (database.isEmpty())
        database = QStringLiteral("the login's default database");
    const QString server = paramValue(params, QStringLiteral("SERVER"));
    const QString osAuthent = paramValue(params, QStringLiteral("OSAuthent"));
    const bool windows = osAuthent.compare(u"Yes", Qt::CaseInsensitive) == 0;
    const QString user = paramValue(params, QStringLiteral("User_Name"));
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
    if (selected == shown.account)
        return {label + u'\n' + found.brief, label + QStringLiteral(": ") + found.full + u'.'};
    const QString notSelected =
        selected ? QStringLiteral("It is not the selected account, %1; press GO to check it.")
                       .arg(accountLabel(*selected))
                 : QStringLiteral("No account is selected now.");
    return {QStringLiteral("Grid: ") + label + QStringLiteral("\nanother is selected"),
            QStringLiteral("The grid shows %1: %2. %3").arg(label, found.full, notSelected)};
}

Finding found(const Account &account, const Query &q, qint64 milliseconds)
{
    const int column = q.columnIndex(QStringLiteral("Trandifference"));
    QStringList differences;
    for (int row = 0; column >= 0 && row < q.rowCount(); ++row) {
        const QVariant value = q.value(row, column);
        if (!value.isNull())
            differences.append(value.toString());
    }
    return {account, false, q.rowCount(), decimalSum(differences), milliseconds};
}

QString csvFileName(const Account &account)
{
    QString code = account.code;
    for (QChar &c : code) {
        if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    if (code.startsWith(u'.'))
        code[0] = u'_';
    return QStringLiteral("%1-%2-unbalanced.csv").arg(account.module, code);
}

QString decimalSum(const QStringList &values)
{
    QList<Decimal> decimals;
    qsizetype scale = 0;
    for (const QString &text : values) {
        const std::optional<Decimal> value = readDecimal(text);
        if (!value)
            return {};
        decimals.append(*value);
        scale = std::max(scale, value->fraction.size());
    }
    Wide sum = 0;
    for (const Decimal &value : std::as_const(decimals)) {
        Wide scaled = digitsValue(value.whole, value.whole.size());
        for (qsizetype i = 0; i < scale; ++i)
            scaled *= 10;
        scaled += digitsValue(value.fraction, scale);
        sum += value.negative ? -scaled : scaled;
    }
    return grouped(sum, scale);
}

} // namespace ResultStatus
