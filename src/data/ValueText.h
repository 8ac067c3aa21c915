#pragma once

#include <QByteArrayView>
#include <QString>

// How values read back from the server are written down.
namespace ValueText {

// A NUMERIC/DECIMAL as the driver renders it, made a plain decimal: a leading
// zero before the point ("-.5" -> "-0.5"), nothing else touched.
[[nodiscard]] QString decimal(QByteArrayView driverText);

// A FLOAT as an amount: plain notation, at most 15 significant digits, so that
// 0.1 + 0.2 reads "0.3" and 1e20 reads "100000000000000000000".
[[nodiscard]] QString amount(double value);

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
