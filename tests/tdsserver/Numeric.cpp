/*
 * Converts between text, floats, wire bytes and exact decimals held as scaled 128-bit integers.
 * Text is cut and rounded digit by digit and floats go through text too, so no binary rounding
 * enters the result.
 */
#include "tdsserver/Numeric.h"

#include <QString>

#include <cmath>
#include <cstdio>

namespace tds::numeric {

// 10^38 is below 2^127, so 38 digits fit, even when rounding carries into a 39th.
static constexpr int maxDigits = 38;

static Scaled powerOfTen(int n)
{
    Scaled p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::optional<Scaled> parse(QStringView text, int scale)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    QString digits;   // every mantissa digit, leading zeros dropped
    int fractionDigits = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            if (seenPoint)
                ++fractionDigits;
            if (!digits.isEmpty() || c != u'0')
                digits.append(c);
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        // The bound keeps the shift arithmetic below far from overflow.
        if (!ok || std::abs(exponent) > 1000)
            return std::nullopt;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;
    // value = digits x 10^(exponent - fractionDigits); wanted: value x 10^scale
    const int shift = exponent - fractionDigits + scale;
    // For 12.345 at scale 2 the digits are 12345 and shift is -1, so 4 are kept: 1234, and the cut
    // 5 rounds it to 1235. For 1e3 at scale 2 shift is 5, giving 100000.
    const int kept = int(digits.size()) + shift;   // digits before the cut
    if (kept > maxDigits)
        return std::nullopt;
    Scaled result = 0;
    for (int d = 0; d < qMin<int>(kept, int(digits.size())); ++d)
        result = result * 10 + (digits[d].unicode() - u'0');
    if (shift > 0)
        result *= powerOfTen(shift);
    else if (kept >= 0 && kept < digits.size() && digits[kept] >= u'5')
        result += 1;
    return negative ? -result : result;
}

std::optional<Scaled> fromDouble(double value, int scale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char text[40];
    // Fifteen digits hide the binary tail: 2.675 is stored slightly lower, yet gives 268 at scale
    // 2.
    std::snprintf(text, sizeof text, "%.15g", value);
    return parse(QString::fromLatin1(text), scale);
}

// Precision must not exceed 38, or the power of ten overflows.
bool fits(Scaled value, int precision)
{
    const Scaled magnitude = value < 0 ? -value : value;
    return magnitude < powerOfTen(precision);
}

// Counts the sign byte and the magnitude, as appendValue() writes them after the length byte.
int wireSize(int precision)
{
    if (precision <= 9)
        return 5;
    if (precision <= 19)
        return 9;
    if (precision <= 28)
        return 13;
    return 17;
}

void appendValue(QByteArray &out, Scaled value, int precision)
{
    const int size = wireSize(precision);
    out.append(char(size));
    out.append(char(value < 0 ? 0 : 1));
    auto magnitude = static_cast<unsigned __int128>(value < 0 ? -value : value);
    // Magnitude bytes go out lowest first.
    for (int i = 0; i < size - 1; ++i) {
        out.append(char(magnitude & 0xFF));
        magnitude >>= 8;
    }
}

QString toText(Scaled value, int scale)
{
    auto magnitude = static_cast<unsigned __int128>(value < 0 ? -value : value);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    // Pads until a digit stands before the point: 5 at scale 2 becomes 005, then 0.05.
    while (digits.size() <= scale)
        digits.prepend(u'0');
    if (scale > 0)
        digits.insert(digits.size() - scale, u'.');
    return value < 0 ? u'-' + digits : digits;
}

} // namespace tds::numeric
