/*
 * Converts between calendar dates and day numbers, and reads date and time texts into a Moment.
 * Both conversions count years from 1 March, so the leap day comes last and no month table is
 * needed. parse runs readDate, readTime and readOffset in that order over one text; they share the
 * position *at, which moves past what was accepted, and fill their parts of one Moment. Text left
 * over at the end makes the whole parse fail.
 */
#include "data/CivilTime.h"

namespace CivilTime {

namespace {

// Days since 1970-01-01 (Howard Hinnant's algorithm), and of 0001-01-01.
qint64 unixDays(qint64 y, int m, int d)
{
    // January and February belong to the year before: February 2026 is month 11 of 2025, with (153
    // * 11 + 2) / 5 = 337 days before it.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear
           - 719468;
}

const qint64 dayOne = unixDays(1, 1, 1);

// count ASCII digits at *at, or -1.
int digits(QStringView text, qsizetype *at, int count)
{
    // A failure leaves *at where it was. The readers call on regardless and test all results at
    // the end, where the -1 fails their range checks.
    if (*at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[*at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    *at += count;
    return value;
}

bool skip(QStringView text, qsizetype *at, char16_t c)
{
    if (*at >= text.size() || text[*at] != c)
        return false;
    ++*at;
    return true;
}

bool readDate(QStringView text, qsizetype *at, Moment *m)
{
    const int year = digits(text, at, 4);
    const bool dash = skip(text, at, u'-');
    const int month = digits(text, at, 2);
    const bool dash2 = skip(text, at, u'-');
    const int day = digits(text, at, 2);
    if (year < 1 || !dash || month < 1 || month > 12 || !dash2 || day < 1 || day > 31)
        return false;
    const Date d{year, month, day};
    // 2026-02-30 rolls on to 2 March, and 2 is not 30.
    m->dayNumber = dayNumber(d);
    m->hasDate = date(m->dayNumber).day == day;   // no 30 February
    return m->hasDate;
}

bool readTime(QStringView text, qsizetype *at, Moment *m)
{
    const int hours = digits(text, at, 2);
    const bool colon = skip(text, at, u':');
    const int minutes = digits(text, at, 2);
    const bool colon2 = skip(text, at, u':');
    const int seconds = digits(text, at, 2);
    if (hours < 0 || hours > 23 || !colon || minutes < 0 || minutes > 59 || !colon2
        || seconds < 0 || seconds > 59)
        return false;
    m->ticksOfDay = ((hours * 60 + minutes) * 60 + seconds) * ticksPerSecond;
    if (skip(text, at, u'.')) {
        // The first digit is worth 1,000,000 ticks, so ".123" adds 1,230,000; an eighth digit
        // would be finer than a tick.
        qint64 unit = ticksPerSecond;
        int count = 0;
        for (; *at < text.size() && text[*at] >= u'0' && text[*at] <= u'9'; ++*at) {
            if (++count > 7)
                return false;
            unit /= 10;
            m->ticksOfDay += (text[*at].unicode() - u'0') * unit;
        }
        if (count == 0)
            return false;
    }
    m->hasTime = true;
    return true;
}

bool readOffset(QStringView text, qsizetype *at, Moment *m)
{
    // Noted before skip moves past it; the sign covers the minutes too, so "-05:30" gives -330.
    const bool negative = *at < text.size() && text[*at] == u'-';
    if (!skip(text, at, u'+') && !skip(text, at, u'-'))
        return false;
    const int hours = digits(text, at, 2);
    const bool colon = skip(text, at, u':');
    const int minutes = digits(text, at, 2);
    if (hours < 0 || !colon || minutes < 0 || minutes > 59 || hours * 60 + minutes > 14 * 60)
        return false;
    m->hasOffset = true;
    m->offsetMinutes = (negative ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

} // namespace

qint64 dayNumber(const Date &date)
{
    return unixDays(date.year, date.month, date.day) - dayOne;
}

Date date(qint64 dayNumber)
{
    const qint64 z = dayNumber + dayOne + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    // Takes out the leap days first: day 1460, the last of four years, gives 1459 / 365 = 3, where
    // 1460 / 365 would start year 4.
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    Date out;
    out.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    out.month = int(mp < 10 ? mp + 3 : mp - 9);
    out.year = int(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
    return out;
}

std::optional<Moment> parse(QStringView text)
{
    Moment m;
    qsizetype at = 0;
    const bool dated = text.size() >= 10 && text[4] == u'-';
    if (dated && !readDate(text, &at, &m))
        return std::nullopt;
    if ((!dated || skip(text, &at, u' ')) && !readTime(text, &at, &m))
        return std::nullopt;
    // A time without a date never gets an offset read; the text left over then fails the next
    // check.
    if (m.hasDate && m.hasTime && skip(text, &at, u' ') && !readOffset(text, &at, &m))
        return std::nullopt;
    if (at != text.size())
        return std::nullopt;
    return m;
}

} // namespace CivilTime
