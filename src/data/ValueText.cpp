/*
 * Writes values as text: display starts from a database value and its column type, the other
 * functions from numbers, ticks, bytes or texts. Both float widths share shortest, which lays out
 * the digits of std::to_chars without an exponent. The date writers build on one another,
 * dateTimeOffset on dateTime and that on date and appendTime, while money starts from decimal and
 * figure ends in grouped. No call leaves state behind for the next.
 */
#include "data/ValueText.h"

#include "data/CivilTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ValueText {

namespace {

// The shortest digits that read back as the same number, in plain notation: zeros
// stand for the places beyond them (3.4028235e38 -> 340282350000000000000000000000000000000).
template <typename Number>
QString shortest(Number value)
{
    // Infinity and NaN have no exponent for the parsing below to find, so they leave here.
    if (!std::isfinite(value))
        return QString::number(double(value));
    // Negative zero equals 0 too, so its sign is lost here.
    if (value == 0)
        return QStringLiteral("0");
    char scientific[40];   // "-d.ddddddddddddddddde-308"
    // Without a precision, to_chars gives the fewest digits that identify the value in its own
    // type. That is why Number must stay float for a REAL: widened to double, 0.1f would need many
    // more digits.
    const char *end =
        std::to_chars(scientific, scientific + sizeof scientific, value,
                      std::chars_format::scientific).ptr;
    const char *e = std::find(static_cast<const char *>(scientific), end, 'e');
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    char digits[24];
    int count = 0;
    const bool negative = scientific[0] == '-';
    for (const char *c = scientific + (negative ? 1 : 0); c < e; ++c) {
        if (*c != '.')
            digits[count++] = *c;
    }
    // At most 309 places before the point, or 324 after it.
    char plain[360];
    int length = 0;
    if (negative)
        plain[length++] = '-';
    // The exponent counts from the first digit: 1.25e-3 has digits 125 and whole -2, which gives
    // "0.", two zeros and "125".
    const int whole = exponent + 1;   // digits before the point
    if (whole <= 0) {
        plain[length++] = '0';
        plain[length++] = '.';
        for (int i = whole; i < 0; ++i)
            plain[length++] = '0';
        for (int i = 0; i < count; ++i)
            plain[length++] = digits[i];
    } else {
        // Runs to the longer of the two lengths. 1.5e3 has whole 4 and two digits, so zeros fill
        // up "1500" and no point is reached; 1.25e1 has whole 2 and becomes "12.5".
        for (int i = 0; i < std::max(whole, count); ++i) {
            if (i == whole)
                plain[length++] = '.';
            plain[length++] = i < count ? digits[i] : '0';
        }
    }
    return QString::fromLatin1(plain, length);
}

void appendNumber(QString &out, qint64 value, int digits)
{
    out += QString::number(value).rightJustified(digits, u'0');
}

// hh:mm:ss and the decimals of a second.
void appendTime(QString &out, qint64 ticksOfDay, int decimals)
{
    const qint64 seconds = ticksOfDay / CivilTime::ticksPerSecond;
    appendNumber(out, seconds / 3600, 2);
    out += u':';
    appendNumber(out, seconds / 60 % 60, 2);
    out += u':';
    appendNumber(out, seconds % 60, 2);
    if (decimals <= 0)
        return;
    decimals = qMin(decimals, 7);
    qint64 fraction = ticksOfDay % CivilTime::ticksPerSecond;
    // Drops the places not asked for by cutting, not rounding: 1234567 at 3 decimals is divided
    // four times and leaves 123. So 59.9999999 seconds cannot turn into 60.
    for (int i = decimals; i < 7; ++i)
        fraction /= 10;
    out += u'.';
    appendNumber(out, fraction, decimals);
}

// Division rounded down, where C++ rounds towards zero. One tick before day 0 must belong to day
// -1, not to day 0 with a negative time.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

} // namespace

QString display(const QVariant &value, ColumnType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case ColumnType::Float:
        return floating(value.toDouble());
    case ColumnType::Real:
        // Narrowed back to float so that the shortest digits are those of single precision.
        return single(float(value.toDouble()));
    case ColumnType::Bit:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnType::Binary:
        return binary(value.toByteArray());
    default:
        return value.toString();
    }
}

QString gridText(const QVariant &value, ColumnType type)
{
    QString text = display(value, type);
    if (text.size() > gridCharacters) {
        text.truncate(gridCharacters);
        text += u'\u2026';
    }
    return text;
}

QString decimal(QByteArrayView driverText)
{
    QString text = QString::fromLatin1(driverText).trimmed();
    // The index just after a sign, if there is one: in "-.5" it is 1, and the zero goes in there.
    const qsizetype digits = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (text.mid(digits).startsWith(u'.'))
        text.insert(digits, u'0');
    return text;
}

QString money(QByteArrayView driverText)
{
    QString text = decimal(driverText);
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        text += u'.';
    }
    // "12" has become "12." by now, with no decimals, and gets four zeros. A longer fraction is
    // left uncut.
    const qsizetype decimals = text.size() - point - 1;
    if (decimals < 4)
        text += QString(4 - decimals, u'0');
    return text;
}

QString amount(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0.0)
        return QStringLiteral("0");
    // The power of ten of the first significant digit. For 1234.5 it is 3, so 11 decimals follow 4
    // whole digits, 15 in all; from 1e14 on no decimals are left.
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::max(0, 14 - magnitude);
    QString text = QString::number(value, 'f', decimals);
    // Only zeros after a point may go; without this test "100" would shrink to "1".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        return QStringLiteral("0");
    return text;
}

QString floating(double value)
{
    return shortest(value);
}

QString single(float value)
{
    return shortest(value);
}

QString date(qint64 dayNumber)
{
    const CivilTime::Date d = CivilTime::date(dayNumber);
    QString out;
    out.reserve(10);
    appendNumber(out, d.year, 4);
    out += u'-';
    appendNumber(out, d.month, 2);
    out += u'-';
    appendNumber(out, d.day, 2);
    return out;
}

QString time(qint64 ticksOfDay, int decimals)
{
    QString out;
    out.reserve(16);
    appendTime(out, ticksOfDay, decimals);
    return out;
}

QString dateTime(qint64 ticks, int decimals)
{
    const qint64 day = floorDiv(ticks, CivilTime::ticksPerDay);
    QString out = date(day);
    out += u' ';
    // The day was rounded down, so this remainder is never negative, even for ticks before day 0.
    appendTime(out, ticks - day * CivilTime::ticksPerDay, decimals);
    return out;
}

QString dateTimeOffset(qint64 ticks, int decimals, int offsetMinutes)
{
    QString out = dateTime(ticks, decimals);
    // The sign is written apart from the hours, because an offset of -30 minutes has zero hours
    // and would lose it. The absolute value also keeps a second minus out of the minutes.
    out += offsetMinutes < 0 ? QStringLiteral(" -") : QStringLiteral(" +");
    const int minutes = std::abs(offsetMinutes);
    appendNumber(out, minutes / 60, 2);
    out += u':';
    appendNumber(out, minutes % 60, 2);
    return out;
}

QString guid(quint32 data1, quint16 data2, quint16 data3, const uchar data4[8])
{
    const auto hex = [](quint64 value, int digits) {
        return QString::number(value, 16).rightJustified(digits, u'0').toUpper();
    };
    QString out = hex(data1, 8) + u'-' + hex(data2, 4) + u'-' + hex(data3, 4) + u'-';
    // The first two bytes form the fourth group, the other six the last.
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            out += u'-';
        out += hex(data4[i], 2);
    }
    return out;
}

QString binary(QByteArrayView bytes)
{
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

QString grouped(const QString &plain)
{
    const qsizetype sign = plain.startsWith(u'-') ? 1 : 0;
    const qsizetype point = plain.indexOf(u'.');
    QString whole = plain.left(point < 0 ? plain.size() : point);
    // Works from the right, so an inserted comma does not shift the places still to come. Stopping
    // at the sign keeps "-123456" from becoming "-,123,456".
    for (qsizetype at = whole.size() - 3; at > sign; at -= 3)
        whole.insert(at, u',');
    return whole + (point < 0 ? QString() : plain.mid(point));
}

QString figure(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    QString text = plain;
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        text += u'.';
    }
    // Zeros go only while more than two decimals remain, then short fractions are filled up:
    // "1.5000" becomes "1.50", and "1.2500" becomes "1.25".
    while (text.size() - point - 1 > 2 && text.endsWith(u'0'))
        text.chop(1);
    while (text.size() - point - 1 < 2)
        text += u'0';
    return grouped(text);
}

QString count(qint64 number)
{
    return grouped(QString::number(number));
}

} // namespace ValueText
