/*
 * Stores rows as a chain of column-wise parts behind shared pointers, with a running list of the
 * row number at which each part ends. Reading finds the part by binary search in that list; adding
 * either takes a whole result over as a new part or writes single rows into a last part that this
 * table made and does not share.
 */
#include "allocations/ResultTable.h"

#include "data/Batch.h"

#include <algorithm>

ResultTable::ResultTable(QList<QueryColumn> columns, const QList<QVariantList> &rows)
    : columns(std::move(columns))
{
    for (const QVariantList &row : rows)
        appendRow(row);
}

int ResultTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ResultTable::rowCount() const
{
    return m_ends.empty() ? 0 : m_ends.back();
}

QVariant ResultTable::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    // The first end greater than row marks its part: with ends 3 and 5, row 3 falls in part 1 and
    // is its row 0 (3 - 3).
    const auto part = std::upper_bound(m_ends.cbegin(), m_ends.cend(), row) - m_ends.cbegin();
    const Part &values = *m_parts[std::size_t(part)];
    if (std::size_t(column) >= values.size())
        return {};
    return values[std::size_t(column)].value(part == 0 ? row : row - m_ends[part - 1]);
}

QVariantList ResultTable::rowValues(int row) const
{
    QVariantList values;
    values.reserve(columns.size());
    for (int column = 0; column < columns.size(); ++column)
        values.append(value(row, column));
    return values;
}

qint64 ResultTable::bytes() const
{
    qint64 bytes = 0;
    for (const auto &part : m_parts) {
        for (const ColumnValues &values : *part)
            bytes += values.bytes();
    }
    return bytes;
}

void ResultTable::append(BatchResult &result)
{
    if (columns.isEmpty())
        columns = result.columns;
    const int rows = result.values.empty() ? 0 : int(result.values.front().size());
    if (rows == 0)
        return;
    m_parts.push_back(std::make_shared<Part>(std::move(result.values)));
    result.values.clear();
    m_ends.push_back(rowCount() + rows);
    // A part taken over from a result is closed to appendRow(), which starts one of its own.
    m_lastGrows = false;
}

void ResultTable::appendRow(const QVariantList &values)
{
    // A use count above one means a copy of this table holds the part too; writing there would
    // change the copy's data, so a new part is begun.
    if (!m_lastGrows || m_parts.back().use_count() > 1) {
        auto part = std::make_shared<Part>();
        part->reserve(std::size_t(columns.size()));
        for (const QueryColumn &column : std::as_const(columns))
            part->emplace_back(column.type, column.scale);
        m_parts.push_back(std::move(part));
        // The new part starts empty, ending where the previous one does; the increment below
        // counts the row.
        m_ends.push_back(rowCount());
        m_lastGrows = true;
    }
    Part &part = *m_parts.back();
    // Rows made here take fresh blocks; nothing is recycled into this pool.
    BlockPool pool;
    for (std::size_t column = 0; column < part.size(); ++column)
        part[column].append(values.value(qsizetype(column)), pool);
    ++m_ends.back();
}
