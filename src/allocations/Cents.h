#pragma once

#include <QString>

// Amounts cast to two decimals as the server's CAST(... AS NUMERIC(18, 2)) does:
// half away from zero.
namespace Cents {

// "-12.345" as "-12.35"; "0.004" and "-0.004" as "0.00". plain is an optional
// minus sign, digits, and optionally a point and digits.
[[nodiscard]] QString rounded(const QString &plain);

// A FLOAT taken at its 15 significant digits, as the server converts it, then
// rounded: 10.006 - 10.004 as "0.00".
[[nodiscard]] QString rounded(double value);

} // namespace Cents
