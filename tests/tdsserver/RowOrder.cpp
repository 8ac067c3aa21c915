/*
 * Ranks result rows by one column: add() stores each row's value as a comparable key, and
 * permutation() returns the row numbers in sorted order. The column type alone picks the store
 * (scaled integers, doubles or folded text), so a column stays in one store throughout. Rows are
 * numbered by their add() calls, so add() must run once per row, in row order.
 */
#include "tdsserver/RowOrder.h"

#include "tdsserver/SqliteColumns.h"
#include "tdsserver/Temporal.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace tds {

RowOrder::RowOrder(const Column &column)
    : m_column(column)
{
}

static void appendFolded(std::u16string &out, const char16_t *text, qsizetype length)
{
    // The first non-ASCII character sends the whole text through Qt's Unicode folding. Nothing has
    // been appended by then, so no part is doubled.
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

RowOrder::Key RowOrder::key() const
{
    switch (m_column.type) {
    case SqlType::Int:
    case SqlType::Bit:
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::BigInt:
        return Key::Integer;
    case SqlType::Numeric:
    case SqlType::Decimal:
    case SqlType::Money:
    case SqlType::SmallMoney:
        return Key::Exact;
    case SqlType::Float:
    case SqlType::Real:
        return Key::Float;
    case SqlType::Date:
    case SqlType::Time:
    case SqlType::DateTime:
    case SqlType::SmallDateTime:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset:
        return Key::Moment;
    default:
        return Key::Text;
    }
}

void RowOrder::add(sqlite3_stmt *stmt, int index)
{
    const bool null = sqlite3_column_type(stmt, index) == SQLITE_NULL;
    m_null.push_back(null);
    switch (key()) {
    case Key::Integer:
        // A NULL still takes a slot, so that m_exact and m_null share row numbers; less() returns
        // before reading the 0.
        m_exact.push_back(null ? 0 : sqlite3_column_int64(stmt, index));
        break;
    case Key::Exact: {
        // Money types take four decimals, whatever the column's scale.
        const int scale = m_column.type == SqlType::Money || m_column.type == SqlType::SmallMoney
                              ? 4
                              : m_column.scale;
        m_exact.push_back(
            null ? 0 : numeric::parse(sqlitecolumns::storedText(stmt, index), scale).value_or(0));
        break;
    }
    case Key::Moment: {
        // By the instant: a DATETIMEOFFSET's UTC time.
        using namespace temporal;
        const auto moment = null ? std::nullopt
                                 : parse(sqlitecolumns::storedText(stmt, index));
        const auto kept = moment ? fitted(*moment, m_column) : std::nullopt;
        // 14:00 at offset +120 ranks as 12:00, tying with 12:00 at offset 0.
        m_exact.push_back(kept ? kept->days * ticksPerDay + kept->ticks
                                     - kept->offsetMinutes * ticksPerMinute
                               : 0);
        break;
    }
    case Key::Float:
        m_float.push_back(null ? 0 : sqlite3_column_double(stmt, index));
        break;
    case Key::Text:
        if (!null) {
            const QString text = sqlitecolumns::storedText(stmt, index);
            appendFolded(m_text, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        }
        // Taken from m_text because folding can change a text's length. "Ab", NULL, "C" give the
        // ends 2, 2, 3, so row 2 is the single unit at 2.
        m_textEnds.push_back(qsizetype(m_text.size()));
        break;
    }
}

bool RowOrder::less(qsizetype a, qsizetype b) const
{
    // Two NULLs are equal: neither is less, as the sort requires.
    if (m_null[a] || m_null[b])
        return m_null[a] && !m_null[b];
    switch (key()) {
    case Key::Integer:
    case Key::Exact:
    case Key::Moment:
        return m_exact[a] < m_exact[b];
    case Key::Float:
        return m_float[a] < m_float[b];
    case Key::Text:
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
        // Swapping the arguments, rather than reversing the result, keeps ties in row order. For
        // 5, NULL, 5, 3 ascending gives 1, 3, 0, 2 and descending 0, 2, 3, 1, with NULL last.
        return descending ? less(b, a) : less(a, b);
    });
    return order;
}

} // namespace tds
