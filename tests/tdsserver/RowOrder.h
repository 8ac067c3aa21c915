#pragma once

#include "tdsserver/ResultSet.h"

#include <string>
#include <vector>

struct sqlite3_stmt;

namespace tds {

// The values of one column, row after row, and the order they put the rows in:
// NULL first, numbers by value, dates and times by the instant, text (and
// uniqueidentifier and binary values) case-insensitively (case-folded, then by
// UTF-16 code units); ties keep their order.
class RowOrder
{
public:
    explicit RowOrder(const Column &column);

    void add(sqlite3_stmt *stmt, int index);
    [[nodiscard]] std::vector<qsizetype> permutation(bool descending) const;

private:
    enum class Key { Integer, Exact, Moment, Float, Text };
    [[nodiscard]] Key key() const;
    [[nodiscard]] bool less(qsizetype a, qsizetype b) const;

    Column m_column;
    std::vector<bool> m_null;
    std::vector<numeric::Scaled> m_exact;   // also a moment in 100 ns ticks
    std::vector<double> m_float;
    std::u16string m_text;                    // every folded text, one after another
    std::vector<qsizetype> m_textEnds;
};

} // namespace tds
