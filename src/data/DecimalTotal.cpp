/*
 * Sums decimal texts exactly by holding them as 128-bit integers scaled by 10^scale. Both adds go
 * through parse(), which must succeed before the sum is touched, and text() puts the point back.
 */
#include "data/DecimalTotal.h"

namespace {

// More than NUMERIC(18, 2) needs: at scale s, 10^(18 - s) such values still add up
// in 128 bits.
constexpr qsizetype maxWholeDigits = 20;

} // namespace

bool DecimalTotal::add(QStringView text)
{
    bool negative = false;
    __int128 value = 0;
    if (!parse(text, &negative, &value))
        return false;
    m_units += negative ? -value : value;
    return true;
}

bool DecimalTotal::addMagnitude(QStringView text)
{
    bool negative = false;
    __int128 value = 0;
    if (!parse(text, &negative, &value))
        return false;
    m_units += value;
    return true;
}

bool DecimalTotal::parse(QStringView text, bool *negative, __int128 *result) const
{
    *negative = text.startsWith(u'-');
    if (*negative || text.startsWith(u'+'))
        text = text.mid(1);
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    // Extra decimals are refused, not rounded, even when they are zeros. One side of the point may
    // be empty, as in ".5", but not both.
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > m_scale
        || whole.size() > maxWholeDigits)
        return false;
    __int128 units = 0;
    for (const QChar c : whole) {
        if (c < u'0' || c > u'9')
            return false;
        units = units * 10 + (c.unicode() - u'0');
    }
    // Missing decimals count as zeros: at scale 2, "0.5" gives 0, then 5, then 50 units.
    for (int i = 0; i < m_scale; ++i) {
        const QChar c = i < fraction.size() ? fraction.at(i) : QChar(u'0');
        if (c < u'0' || c > u'9')
            return false;
        units = units * 10 + (c.unicode() - u'0');
    }
    *result = units;
    return true;
}

QString DecimalTotal::text() const
{
    // Negating after the cast to unsigned also works for the lowest 128-bit value, whose positive
    // counterpart the signed type cannot hold.
    unsigned __int128 magnitude = m_units < 0 ? -static_cast<unsigned __int128>(m_units)
                                              : static_cast<unsigned __int128>(m_units);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    // Guarantees a digit before the point: 5 units at scale 2 become "005" and then "0.05".
    if (digits.size() <= m_scale)
        digits = QString(m_scale + 1 - digits.size(), u'0') + digits;
    if (m_scale > 0)
        digits.insert(digits.size() - m_scale, u'.');
    return m_units < 0 ? u'-' + digits : digits;
}
