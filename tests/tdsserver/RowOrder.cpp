#include "tdsserver/RowOrder.h"

#include "tdsserver/SqliteColumns.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace tds {

RowOrder::RowOrder(const Column &column)
    : m_type(column.type)
    , m_scale(column.scale)
{
}

static void appendFolded(std::u16string &out, const char16_t *text, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (text[i] >= 0x80) {
            const QString folded = QStringView(text, length).toString().toCaseFolded();
            out.append(reinterpret_cast<const char16_t *>(folded.utf16()), size_t(folded.size()));
            return;
        }
    }
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i];
        out.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
}

void RowOrder::add(sqlite3_stmt *stmt, int index)
{
    const bool null = sqlite3_column_type(stmt, index) == SQLITE_NULL;
    m_null.push_back(null);
    switch (m_type) {
    case SqlType::Int:
        m_exact.push_back(null ? 0 : sqlite3_column_int64(stmt, index));
        break;
    case SqlType::Numeric:
        m_exact.push_back(null ? 0
                               : numeric::parse(sqlitecolumns::storedText(stmt, index), m_scale)
                                     .value_or(0));
        break;
    case SqlType::Float:
        m_float.push_back(null ? 0 : sqlite3_column_double(stmt, index));
        break;
    case SqlType::NVarChar:
    case SqlType::VarChar:
        if (!null) {
            const QString text = sqlitecolumns::storedText(stmt, index);
            appendFolded(m_text, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        }
        m_textEnds.push_back(qsizetype(m_text.size()));
        break;
    }
}

bool RowOrder::less(qsizetype a, qsizetype b) const
{
    if (m_null[a] || m_null[b])
        return m_null[a] && !m_null[b];
    switch (m_type) {
    case SqlType::Int:
    case SqlType::Numeric:
        return m_exact[a] < m_exact[b];
    case SqlType::Float:
        return m_float[a] < m_float[b];
    case SqlType::NVarChar:
    case SqlType::VarChar:
        break;
    }
    const std::u16string_view all(m_text);
    const auto text = [&](qsizetype row) {
        const qsizetype begin = row == 0 ? 0 : m_textEnds[row - 1];
        return all.substr(size_t(begin), size_t(m_textEnds[row] - begin));
    };
    return text(a) < text(b);
}

std::vector<qsizetype> RowOrder::permutation(bool descending) const
{
    std::vector<qsizetype> order(m_null.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return descending ? less(b, a) : less(a, b);
    });
    return order;
}

} // namespace tds
