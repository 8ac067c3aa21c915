/*
 * Turns date and time text into a Moment and rounds a Moment to what a column type can hold.
 * parse() walks the text with small readers that share one position: date(), then timeOfDay(),
 * then offset(), and the text must be used up at the end. fitted() rounds the ticks first, carries
 * into the next day if needed and checks the range last. Day numbers count from 0001-01-01 and go
 * through the calendar conversions here.
 */
#include "tdsserver/Temporal.h"

namespace tds::temporal {

namespace {

// Days since 1970-01-01 (Howard Hinnant's civil calendar algorithm).
qint64 unixDays(qint64 y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2 ? 1 : 0;
    // Rounds towards minus infinity, which plain division would not do for negative years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yearOfEra = y - era * 400;
    // Months from March follow a pattern of 153 days in five months: 1 March gives 0 and 1 January
    // gives (153 * 10 + 2) / 5 = 306.
    const qint64 dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 days make 400 years, and 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

const qint64 firstDay = unixDays(1, 1, 1);
// Depends on firstDay, so it must stay below it: both are initialised in the order written. The
// value is 3652058.
const qint32 lastDay = qint32(unixDays(9999, 12, 31) - firstDay);

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month must be 1 to 12, as it indexes the table; date() tests that before calling.
    return month == 2 && leap ? 29 : days[month - 1];
}

// Reads exactly count ASCII digits at *at.
std::optional<int> digits(QStringView text, qsizetype *at, int count)
{
    // On failure *at stays where it was; it moves only after all count digits have been read.
    if (*at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[*at + i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    *at += count;
    return value;
}

bool skip(QStringView text, qsizetype *at, char16_t c)
{
    if (*at < text.size() && text[*at] == c) {
        ++*at;
        return true;
    }
    return false;
}

std::optional<qint32> date(QStringView text, qsizetype *at)
{
    const auto year = digits(text, at, 4);
    if (!year || !skip(text, at, u'-'))
        return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !skip(text, at, u'-'))
        return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1
        || *day > daysInMonth(*year, *month))
        return std::nullopt;
    return daysFromCivil(*year, *month, *day);
}

std::optional<qint64> timeOfDay(QStringView text, qsizetype *at)
{
    const auto hours = digits(text, at, 2);
    if (!hours || !skip(text, at, u':'))
        return std::nullopt;
    const auto minutes = digits(text, at, 2);
    if (!minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    qint64 ticks = *hours * 60 * ticksPerMinute + *minutes * ticksPerMinute;
    // Seconds may be missing, but once their colon is there two digits must follow.
    if (!skip(text, at, u':'))
        return ticks;
    const auto seconds = digits(text, at, 2);
    if (!seconds || *seconds > 59)
        return std::nullopt;
    ticks += *seconds * ticksPerSecond;
    if (!skip(text, at, u'.'))
        return ticks;
    // Each decimal is worth a tenth of the one before: ".5" adds 5 * 1000000 ticks.
    qint64 unit = ticksPerSecond;
    int count = 0;
    for (; *at < text.size() && text[*at] >= u'0' && text[*at] <= u'9'; ++*at, ++count) {
        if (count == 7)
            return std::nullopt;   // finer than 100 ns
        unit /= 10;
        ticks += (text[*at].unicode() - u'0') * unit;
    }
    // A point without a digit after it is refused.
    return count > 0 ? std::optional(ticks) : std::nullopt;
}

std::optional<int> offset(QStringView text, qsizetype *at)
{
    skip(text, at, u' ');
    if (skip(text, at, u'Z'))
        return 0;
    // The sign is looked at before skip() moves past it.
    const bool negative = *at < text.size() && text[*at] == u'-';
    if (!skip(text, at, u'+') && !skip(text, at, u'-'))
        return std::nullopt;
    const auto hours = digits(text, at, 2);
    if (!hours || !skip(text, at, u':'))
        return std::nullopt;
    const auto minutes = digits(text, at, 2);
    // At most 14:00 either way; "-05:30" becomes -330.
    if (!minutes || *minutes > 59 || *hours * 60 + *minutes > 14 * 60)
        return std::nullopt;
    return (negative ? -1 : 1) * (*hours * 60 + *minutes);
}

qint64 powerOfTen(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

qint32 daysFromCivil(int year, int month, int day)
{
    return qint32(unixDays(year, month, day) - firstDay);
}

void civilFromDays(qint32 days, int *year, int *month, int *day)
{
    // Shifts to days since 0000-03-01, the origin unixDays() uses. Day 0 gives 306, which comes
    // out as 1 January of year 1.
    const qint64 z = days + firstDay + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the right year even at
    // the end of a leap year.
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months counted from March: 0 is March, while 10 and 11 are January and February of the next
    // calendar year.
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    *day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

std::optional<Moment> parse(QStringView text)
{
    text = text.trimmed();
    qsizetype at = 0;
    Moment moment;
    // The length is tested first, so text[4] exists. A dash there tells a date from a time such as
    // "14:05".
    const bool hasDate = text.size() >= 10 && text[4] == u'-';
    if (hasDate) {
        const auto day = date(text, &at);
        if (!day)
            return std::nullopt;
        moment.days = *day;
        // A date alone means midnight with offset 0; an offset straight after a date, without a
        // time, is refused below.
        if (at == text.size())
            return moment;
        if (!skip(text, &at, u' ') && !skip(text, &at, u'T'))
            return std::nullopt;
    }
    // For a time alone, days keeps its 0, which is 0001-01-01.
    const auto ticks = timeOfDay(text, &at);
    if (!ticks)
        return std::nullopt;
    moment.ticks = *ticks;
    if (at < text.size()) {
        const auto minutes = offset(text, &at);
        if (!minutes || at != text.size())
            return std::nullopt;
        moment.offsetMinutes = *minutes;
    }
    return moment;
}

std::optional<Moment> fitted(const Moment &moment, const Column &column)
{
    Moment out = moment;
    // The offset is dropped, not applied: 14:00 +01:00 stays 14:00 in a DATETIME2 column.
    if (column.type != SqlType::DateTimeOffset)
        out.offsetMinutes = 0;
    qint64 firstAllowed = 0;
    qint64 lastAllowed = lastDay;
    switch (column.type) {
    case SqlType::Date:
        out.ticks = 0;
        break;
    case SqlType::DateTime: {
        // Whole 300ths of a second, the nearest one: .994 -> .993, .995 -> .997.
        const qint64 three00ths = (out.ticks * 3 + 50'000) / 100'000;
        out.ticks = three00ths * 100'000 / 3;
        firstAllowed = daysFromCivil(1753, 1, 1);
        break;
    }
    case SqlType::SmallDateTime:
        // 29.998 seconds round down, 29.999 up.
        out.ticks = (out.ticks + 30 * ticksPerSecond + ticksPerSecond / 1000) / ticksPerMinute
                    * ticksPerMinute;
        firstAllowed = daysFromCivil(1900, 1, 1);
        lastAllowed = daysFromCivil(2079, 6, 6);
        break;
    case SqlType::Time:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset: {
        // Scale 3 gives a unit of 10000 ticks, so 1234567 becomes 1230000; scale 7 gives 1 and
        // changes nothing.
        const qint64 unit = powerOfTen(7 - column.scale);
        out.ticks = (out.ticks + unit / 2) / unit * unit;
        break;
    }
    default:
        return std::nullopt;
    }
    // Rounding up can reach midnight: 23:59:59.9999999 at scale 0 becomes 00:00 of the next day.
    // The range check comes after this, so on 9999-12-31 the carry makes the value fail.
    if (out.ticks >= ticksPerDay) {
        out.ticks -= ticksPerDay;
        if (column.type != SqlType::Time)   // a time of day wraps at midnight
            ++out.days;
    }
    if (column.type == SqlType::Time)
        out.days = 0;
    else if (out.days < firstAllowed || out.days > lastAllowed)
        return std::nullopt;
    // What goes on the wire is the UTC time, which has the same range.
    const qint64 utc = out.days * ticksPerDay + out.ticks - out.offsetMinutes * ticksPerMinute;
    // 0001-01-01 00:30 with offset +01:00 passes the check on local days but is refused here, as
    // its UTC time lies before the first day.
    if (utc < 0 || utc >= (lastAllowed + 1) * ticksPerDay)
        return std::nullopt;
    return out;
}

} // namespace tds::temporal
