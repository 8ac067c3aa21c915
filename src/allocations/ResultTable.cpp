#include "allocations/ResultTable.h"

#include "data/Batch.h"

int ResultTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ResultTable::append(const BatchResult &result)
{
    if (columns.isEmpty())
        columns = result.columns;
    const qsizetype count = result.values.empty() ? 0 : result.values.front().size();
    rows.reserve(rows.size() + count);
    for (qsizetype row = 0; row < count; ++row) {
        QVariantList &values = rows.emplace_back();
        values.reserve(qsizetype(result.values.size()));
        for (const ColumnValues &column : result.values)
            values.append(column.value(row));
    }
}
