/*
 * Brings both cell values to the form their column type calls for and compares them there.
 * Decimals stay text throughout: compareDecimals takes off the signs and compareMagnitudes
 * compares the digits, so nothing is rounded through double. Times with an offset are parsed to
 * ticks first, and whatever no typed rule settles ends in the locale comparison.
 */
#include "data/ValueOrder.h"

#include "data/CivilTime.h"

#include <QString>

namespace {

template<class T>
int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QStringView withoutLeadingZeros(QStringView digits)
{
    // The last digit stays even when it is zero, so "000" becomes "0" and is as long as a plain
    // "0".
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    return digits;
}

QStringView withoutTrailingZeros(QStringView digits)
{
    while (!digits.isEmpty() && digits.back() == u'0')
        digits.chop(1);
    return digits;
}

// Two magnitudes, whole and fraction digits apart.
int compareMagnitudes(QStringView a, QStringView b)
{
    const qsizetype pointA = a.indexOf(u'.');
    const qsizetype pointB = b.indexOf(u'.');
    const QStringView wholeA = withoutLeadingZeros(pointA < 0 ? a : a.left(pointA));
    const QStringView wholeB = withoutLeadingZeros(pointB < 0 ? b : b.left(pointB));
    // Without leading zeros the longer whole part is the larger number: "100" beats "99" by length
    // alone. At equal length, digit order is value order.
    if (wholeA.size() != wholeB.size())
        return threeWay(wholeA.size(), wholeB.size());
    if (const int whole = wholeA.compare(wholeB))
        return whole;
    // Fractions line up at the point, so text order suits them: "5" sorts after "45", as 0.5
    // exceeds 0.45. Trailing zeros go first so that "50" ties with "5".
    const auto fraction = [](QStringView text, qsizetype point) {
        return withoutTrailingZeros(point < 0 ? QStringView() : text.mid(point + 1));
    };
    return fraction(a, pointA).compare(fraction(b, pointB));
}

bool isZero(QStringView magnitude)
{
    for (const QChar c : magnitude) {
        if (c != u'0' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

namespace ValueOrder {

int compareDecimals(QStringView a, QStringView b)
{
    bool negativeA = a.startsWith(u'-');
    bool negativeB = b.startsWith(u'-');
    if (negativeA || a.startsWith(u'+'))
        a = a.mid(1);
    if (negativeB || b.startsWith(u'+'))
        b = b.mid(1);
    // A minus on zero is dropped, so "-0.00" ties with "0".
    negativeA = negativeA && !isZero(a);
    negativeB = negativeB && !isZero(b);
    if (negativeA != negativeB)
        return negativeA ? -1 : 1;
    const int magnitude = compareMagnitudes(a, b);
    // Among negatives the larger magnitude sorts first: -3 against -2 gives magnitude 1, hence -1.
    return negativeA ? -magnitude : magnitude;
}

int compare(const QVariant &a, const QVariant &b, ColumnType type)
{
    // False is below true, so a null precedes a value and two nulls tie.
    if (a.isNull() || b.isNull())
        return threeWay(!a.isNull(), !b.isNull());
    switch (type) {
    case ColumnType::Integer:
        return threeWay(a.toLongLong(), b.toLongLong());
    case ColumnType::Bit:
        return threeWay(a.toBool(), b.toBool());
    case ColumnType::Float:
    case ColumnType::Real:
        return threeWay(a.toDouble(), b.toDouble());
    case ColumnType::Decimal:
    case ColumnType::Money:
        return compareDecimals(a.toString(), b.toString());
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime:
    case ColumnType::Guid:
        // Fixed-width texts, in the order of their values.
        return threeWay(QString::compare(a.toString(), b.toString()), 0);
    case ColumnType::DateTimeOffset: {
        // By the instant, whatever offset each was written with.
        const auto momentA = CivilTime::parse(a.toString());
        const auto momentB = CivilTime::parse(b.toString());
        // If either text does not parse, both are compared as texts below.
        if (momentA && momentB)
            return threeWay(momentA->utcTicks(), momentB->utcTicks());
        break;
    }
    case ColumnType::Binary:
        return threeWay(a.toByteArray().compare(b.toByteArray()), 0);
    case ColumnType::Text:
    case ColumnType::Other:
        break;
    }
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace ValueOrder
