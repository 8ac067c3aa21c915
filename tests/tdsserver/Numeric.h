#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Exact NUMERIC(p,s) values as 128-bit integers scaled by 10^s.
namespace tds::numeric {

using Scaled = __int128;

// Decimal text ("-12.345", "1e3", " 7 ") to value x 10^scale, extra digits rounded
// half away from zero. Empty when the text is no number or needs more than 38 digits.
[[nodiscard]] std::optional<Scaled> parse(QStringView text, int scale);

// A float as CAST(x AS NUMERIC(p, scale)) gives it: the float's 15 significant digits,
// rounded half away from zero at the scale. Empty when not finite or out of range.
[[nodiscard]] std::optional<Scaled> fromDouble(double value, int scale);

// True when |value| has at most precision digits.
[[nodiscard]] bool fits(Scaled value, int precision);

// Bytes of a NUMERIC value on the wire (length byte included): 5, 9, 13 or 17.
[[nodiscard]] int wireSize(int precision);

// Appends size byte, sign byte and magnitude.
void appendValue(QByteArray &out, Scaled value, int precision);

// Plain text of a scaled value: "-98765.43".
[[nodiscard]] QString toText(Scaled value, int scale);

} // namespace tds::numeric
