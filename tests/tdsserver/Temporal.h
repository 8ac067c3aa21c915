#pragma once

#include "tdsserver/Column.h"

#include <QString>

#include <optional>

// Dates and times as SQL Server keeps them: a day number and a time of day in
// 100 ns ticks, read from the text a test database stores and fitted to a
// column's type the way a conversion on the server fits them.
namespace tds::temporal {

inline constexpr qint64 ticksPerSecond = 10'000'000;
inline constexpr qint64 ticksPerMinute = 60 * ticksPerSecond;
inline constexpr qint64 ticksPerDay = 86'400 * ticksPerSecond;

// A point in time: days since 0001-01-01, 100 ns ticks since midnight (local
// time), and the offset from UTC in minutes it was written with.
struct Moment
{
    qint32 days = 0;
    qint64 ticks = 0;
    int offsetMinutes = 0;
};

// Days since 0001-01-01 of a date of the proleptic Gregorian calendar, and back.
[[nodiscard]] qint32 daysFromCivil(int year, int month, int day);
void civilFromDays(qint32 days, int *year, int *month, int *day);

// "2026-11-02", "2026-11-02 14:05:09.1234567" (or with a T), "14:05:09.5", each with
// seconds and up to seven decimals optional, and an optional offset ("+01:00",
// "-05:30", "Z"). Empty when the text is none of these or names no real date.
[[nodiscard]] std::optional<Moment> parse(QStringView text);

// The moment as a column of type column.type and column.scale holds it: rounded to
// the type's precision (1/300 s for DATETIME, the minute for SMALLDATETIME, 10^-scale
// s for the others), the offset kept only by DATETIMEOFFSET. Empty when it lies
// outside the type's range.
[[nodiscard]] std::optional<Moment> fitted(const Moment &moment, const Column &column);

} // namespace tds::temporal
