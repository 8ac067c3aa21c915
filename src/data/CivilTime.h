#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// Dates of the proleptic Gregorian calendar as day numbers, and times of day as
// 100 ns ticks: the finest unit SQL Server's date and time types keep.
namespace CivilTime {

inline constexpr qint64 ticksPerSecond = 10'000'000;
inline constexpr qint64 ticksPerMinute = 60 * ticksPerSecond;
inline constexpr qint64 ticksPerDay = 86'400 * ticksPerSecond;

struct Date
{
    int year = 1;
    int month = 1;
    int day = 1;
};

// Days since 0001-01-01, and back.
[[nodiscard]] qint64 dayNumber(const Date &date);
[[nodiscard]] Date date(qint64 dayNumber);

// A value of a Date, Time, DateTime or DateTimeOffset column as its text gives it.
struct Moment
{
    bool hasDate = false;
    qint64 dayNumber = 0;
    bool hasTime = false;
    qint64 ticksOfDay = 0;
    bool hasOffset = false;
    int offsetMinutes = 0;

    // The instant in 100 ns ticks since 0001-01-01 UTC (local time without offset).
    [[nodiscard]] qint64 utcTicks() const
    {
        return dayNumber * ticksPerDay + ticksOfDay - offsetMinutes * ticksPerMinute;
    }
};

// Reads the texts ValueText writes: "2026-11-02", "14:05:09.1234567",
// "2026-11-02 14:05:09.123", "2026-11-02 14:05:09.1234567 +01:00". Empty for any
// other text.
[[nodiscard]] std::optional<Moment> parse(QStringView text);

} // namespace CivilTime
