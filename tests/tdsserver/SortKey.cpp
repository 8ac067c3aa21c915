/*
 * Reads one column of a statement's current row into a key that sorts by itself. of() fills at
 * most one value field, and operator< compares the fields in turn; for keys of the same column the
 * unused ones are equal and decide nothing.
 */
#include "SortKey.h"

#include <sqlite3.h>

namespace tds {

SortKey SortKey::of(const Column &column, sqlite3_stmt *stmt, int index)
{
    SortKey key;
    key.m_null = sqlite3_column_type(stmt, index) == SQLITE_NULL;
    // The values stay at their defaults, as operator< settles NULLs first.
    if (key.m_null)
        return key;
    switch (column.type) {
    case SqlType::Int:
        key.m_exact = sqlite3_column_int64(stmt, index);
        break;
    case SqlType::Numeric:
        key.m_exact = numeric::parse(QString::fromUtf8(reinterpret_cast<const char *>(
                                         sqlite3_column_text(stmt, index))),
                                     column.scale)
                          .value_or(0);
        break;
    case SqlType::Float:
        key.m_float = sqlite3_column_double(stmt, index);
        break;
    case SqlType::NVarChar:
    case SqlType::VarChar:
        // SQLite gives the length in bytes, two per UTF-16 unit: 6 bytes make 3 characters.
        key.m_text = QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, index)),
                             sqlite3_column_bytes16(stmt, index) / 2)
                         .toCaseFolded();
        break;
    }
    return key;
}

bool SortKey::operator<(const SortKey &other) const
{
    if (m_null || other.m_null)
        return m_null && !other.m_null;
    if (m_exact != other.m_exact)
        return m_exact < other.m_exact;
    if (m_float != other.m_float)
        return m_float < other.m_float;
    return m_text < other.m_text;
}

} // namespace tds
