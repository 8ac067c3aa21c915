#pragma once

#include "data/ColumnValues.h"
#include "data/Query.h"

#include <QList>
#include <QVariant>

#include <memory>
#include <vector>

struct BatchResult;

// Rows as the data layer keeps them, column by column (ColumnValues), with the
// values Query gives (Integer as qlonglong, Decimal as the exact text, ...). The
// rows of several results one after another, each result taken over as it was
// read, not copied. Copies share the rows they had; rows added later are a
// copy's own.
class ResultTable
{
public:
    ResultTable() = default;
    // A table of the rows given, for the tables the program makes itself: each
    // value kept as its column's kind holds it (ColumnValues::append).
    ResultTable(QList<QueryColumn> columns, const QList<QVariantList> &rows);

    // The titles and kinds of the columns; the values stand in this order.
    QList<QueryColumn> columns;

    [[nodiscard]] int columnIndex(const QString &name) const;   // -1 when absent
    [[nodiscard]] int rowCount() const;
    // NULL (a null QVariant) outside the table.
    [[nodiscard]] QVariant value(int row, int column) const;
    [[nodiscard]] QVariantList rowValues(int row) const;   // every column's value
    // The memory the values take.
    [[nodiscard]] qint64 bytes() const;

    // Takes over the rows of result, whose columns must be these (or there are none
    // yet, and then they become result's); result keeps its columns and no values.
    void append(BatchResult &result);
    // Adds a row of values in column order (missing ones NULL), as the constructor.
    void appendRow(const QVariantList &values);

private:
    using Part = std::vector<ColumnValues>;   // one per column

    // Parts are never changed once another table shares them.
    std::vector<std::shared_ptr<Part>> m_parts;
    std::vector<int> m_ends;     // the row after each part
    bool m_lastGrows = false;    // appendRow() made the last part
};
