#pragma once

#include "data/Query.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

// How values read back from the server are written down: as SQL Server's own tools
// show them, so that the grids, copy, CSV and workbooks all say the same.
namespace ValueText {

// How a person reads a value of a column of this type: NULL empty, the rest as
// below. Every grid, copy and export writes values with this.
[[nodiscard]] QString display(const QVariant &value, ColumnType type);

// A grid cell's text: display(), cut after gridCharacters characters (a long text
// or binary value) with an ellipsis; copy and export take the whole value.
inline constexpr qsizetype gridCharacters = 1000;
[[nodiscard]] QString gridText(const QVariant &value, ColumnType type);

// A NUMERIC/DECIMAL as the driver renders it, made a plain decimal: a leading
// zero before the point ("-.5" -> "-0.5"), nothing else touched.
[[nodiscard]] QString decimal(QByteArrayView driverText);
// A MONEY as the driver renders it, with four decimals ("12.5" -> "12.5000").
[[nodiscard]] QString money(QByteArrayView driverText);

// A FLOAT: the shortest plain decimal that reads back as the same double
// ("0.30000000000000004", "100000000000000000000"); negative zero as "0".
[[nodiscard]] QString floating(double value);
// A REAL: the same for single precision ("0.1" for the float nearest 0.1).
[[nodiscard]] QString single(float value);
// A float as an amount a sentence names: plain notation, at most 15 significant
// digits, so that 0.1 + 0.2 reads "0.3" and 1e20 reads "100000000000000000000".
[[nodiscard]] QString amount(double value);

// Dates and times from day numbers and 100 ns ticks (CivilTime), with decimals
// digits of a second (none and no point for 0):
[[nodiscard]] QString date(qint64 dayNumber);                        // 2026-11-02
[[nodiscard]] QString time(qint64 ticksOfDay, int decimals);         // 14:05:09.1234567
[[nodiscard]] QString dateTime(qint64 ticks, int decimals);          // 2026-11-02 14:05:09.123
// Local date and time, then the offset: 2026-11-02 14:05:09.1234567 +01:00.
[[nodiscard]] QString dateTimeOffset(qint64 ticks, int decimals, int offsetMinutes);

// A uniqueidentifier from its fields: upper case, 8-4-4-4-12.
[[nodiscard]] QString guid(quint32 data1, quint16 data2, quint16 data3, const uchar data4[8]);
// Binary as 0x and upper-case hexadecimal digits, "0x" for no bytes.
[[nodiscard]] QString binary(QByteArrayView bytes);

// A plain decimal with its whole digits grouped in thousands by commas, whatever
// the locale: "-98753.09" as "-98,753.09", "1234567" as "1,234,567".
[[nodiscard]] QString grouped(const QString &plain);

// An amount for reading, in the one style of every figure the program writes
// out: grouped as above, with at least two decimals and every further digit that
// is not a trailing zero, so nothing is rounded: "2469135.7" as "2,469,135.70",
// "-0.125" as "-0.125", "12" as "12.00"; empty stays empty.
[[nodiscard]] QString figure(const QString &plain);

// A count for reading, grouped as above: 1234567 as "1,234,567".
[[nodiscard]] QString count(qint64 number);

} // namespace ValueText
