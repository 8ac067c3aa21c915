#pragma once

#include "ResultSet.h"

#include <QString>

struct sqlite3_stmt;

namespace tds {

// A value to order rows by: NULL first, numbers by value, text case-insensitively
// (case-folded, then by UTF-16 code units).
class SortKey
{
public:
    [[nodiscard]] static SortKey of(const Column &column, sqlite3_stmt *stmt, int index);
    [[nodiscard]] bool operator<(const SortKey &other) const;

private:
    bool m_null = true;
    numeric::Scaled m_exact = 0;
    double m_float = 0;
    QString m_text;
};

} // namespace tds
