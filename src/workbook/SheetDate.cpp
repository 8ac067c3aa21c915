/*
 * Converts date and time texts to spreadsheet serial numbers and names the formats that show them.
 * A text without an exact serial gives nullopt, which leaves the choice of another form to the
 * caller.
 */
#include "workbook/SheetDate.h"

#include "data/CivilTime.h"

namespace SheetDate {

namespace {

constexpr qint64 ticksPerMillisecond = CivilTime::ticksPerSecond / 1000;

} // namespace

// DateTimeOffset is not among them, so serial refuses its values whatever they hold.
bool isDateColumn(ColumnType type)
{
    return type == ColumnType::Date || type == ColumnType::DateTime
           || type == ColumnType::Time;
}

QString numberFormat(ColumnType type, int scale)
{
    const QString time = scale > 0 ? QStringLiteral("hh:mm:ss.000") : QStringLiteral("hh:mm:ss");
    switch (type) {
    case ColumnType::Date:
        return QStringLiteral("yyyy-mm-dd");
    case ColumnType::DateTime:
        return QStringLiteral("yyyy-mm-dd ") + time;
    case ColumnType::Time:
        return time;
    default:
        return {};
    }
}

std::optional<double> serial(QStringView text, ColumnType type)
{
    if (!isDateColumn(type))
        return std::nullopt;
    const auto moment = CivilTime::parse(text);
    if (!moment || moment->hasOffset || moment->ticksOfDay % ticksPerMillisecond != 0)
        return std::nullopt;
    // Noon is 43,200,000 of the day's 86,400,000 milliseconds, so 0.5; a time without a date is
    // this fraction alone.
    const double fraction = double(moment->ticksOfDay / ticksPerMillisecond) / 86'400'000.0;
    if (!moment->hasDate)
        return fraction;
    // 1900-03-01 lies 61 days after day zero, so 61 is the lowest serial given to a value with a
    // date.
    static const qint64 firstExact = CivilTime::dayNumber({1900, 3, 1});
    static const qint64 dayZero = CivilTime::dayNumber({1899, 12, 30});
    if (moment->dayNumber < firstExact)
        return std::nullopt;
    return double(moment->dayNumber - dayZero) + fraction;
}

} // namespace SheetDate
