/*
 * Rounds on decimal text: the amount becomes a string holding its count of cents, the third
 * decimal decides whether one is added, and the point is put back. A double is first written out
 * as plain decimal text at 15 significant digits and then takes the same path.
 */
#include "allocations/Cents.h"

namespace Cents {

namespace {

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    // Reached when each digit was a nine and has turned to zero: 9.995 gives 999, which becomes
    // 1000 and then 10.00.
    return u'1' + digits;
}

} // namespace

QString rounded(const QString &plain)
{
    const bool negative = plain.startsWith(u'-');
    const QString magnitude = negative ? plain.mid(1) : plain;
    const qsizetype point = magnitude.indexOf(u'.');
    QString whole = point < 0 ? magnitude : magnitude.left(point);
    // The three zeros guarantee a third decimal to test, so "7" becomes digits 700 with a zero to
    // decide on.
    const QString fraction =
        (point < 0 ? QString() : magnitude.mid(point + 1)) + QStringLiteral("000");
    QString digits = (whole.isEmpty() ? QStringLiteral("0") : whole) + fraction.left(2);
    if (fraction.at(2) >= u'5')
        digits = incremented(digits);
    while (digits.size() > 3 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    digits = QString(qMax<qsizetype>(0, 3 - digits.size()), u'0') + digits;
    const bool zero = digits.count(u'0') == digits.size();
    digits.insert(digits.size() - 2, u'.');
    return negative && !zero ? u'-' + digits : digits;
}

QString rounded(double value)
{
    // "-2.00000000000067e-03": a sign, fifteen digits, the power of ten.
    const QString scientific = QString::asprintf("%.14e", value);
    const bool negative = scientific.startsWith(u'-');
    const QString text = negative ? scientific.mid(1) : scientific;
    const qsizetype e = text.indexOf(u'e');
    const QString digits = text.left(1) + text.mid(2, e - 2);
    const int before = text.mid(e + 1).toInt() + 1;   // digits before the point
    QString plain;
    // 0.002 is printed with exponent -03, so before is -2 and two zeros follow the point.
    if (before <= 0)
        plain = QStringLiteral("0.") + QString(-before, u'0') + digits;
    else if (before >= digits.size())
        plain = digits + QString(before - digits.size(), u'0');
    else
        plain = digits.left(before) + u'.' + digits.mid(before);
    return rounded(negative ? u'-' + plain : plain);
}

} // namespace Cents
