#pragma once

#include <QString>
#include <QStringView>

// An exact sum of decimal texts as the server sends NUMERIC values ("-123.45",
// "0.5"), at the scale of the column they come from.
class DecimalTotal
{
public:
    explicit DecimalTotal(int scale = 2) : m_scale(scale) {}

    // Adds a value; false (and nothing added) when the text is not a plain
    // decimal with at most scale decimals and 20 whole digits.
    bool add(QStringView text);
    // Adds the value without its sign, so that differences do not cancel out;
    // refuses what add() refuses.
    bool addMagnitude(QStringView text);

    // Orders sums of the same scale by their value.
    [[nodiscard]] auto operator<=>(const DecimalTotal &other) const
    {
        return m_units <=> other.m_units;
    }

    // The sum with scale decimals ("-98753.09"; "0.00" when nothing was added).
    [[nodiscard]] QString text() const;

private:
    // The value times 10^scale, its sign apart; false when add() refuses it.
    bool parse(QStringView text, bool *negative, __int128 *units) const;

    int m_scale;
    __int128 m_units = 0;   // the sum times 10^scale
};
