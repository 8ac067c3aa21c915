// 1,000,000 rows of the allocations form's answer (TransactionID, then the
// allocation function's columns as the demo server has them: module, dclink,
// iFromRecID, iToRecID, fAmount, fAmountForeign) held by the allocations window:
// as the data layer reads them (ColumnValues), taken over by ResultTable, against
// the earlier way of a QVariantList per row, kept here as a contender only. The
// rows are filled in process, as a fetch fills them, so that the figures are the
// storage's alone.
//
// Time: each contender fills the rows, holds them and reads every value once (what
// the window's tables and findings do); the fill alone is the baseline. The
// contenders take turns (see Race.h). Memory: the heap in use (mallinfo2) that the
// rows of the data layer, and each way of holding them, take; and the data layer's
// memory for as many rows of "GO".

#include "bench/Race.h"

#include "allocations/ResultTable.h"
#include "data/Batch.h"

#include <QCoreApplication>
#include <QList>
#include <QVariant>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int rows = 1'000'000;
constexpr int rounds = 5;

// Fills rows rows as a block fetch does: every value appended to its column.
BatchResult answer()
{
    BatchResult result;
    result.columns = {{QStringLiteral("TransactionID"), ColumnType::Integer, 0},
                      {QStringLiteral("module"), ColumnType::Text, 0},
                      {QStringLiteral("dclink"), ColumnType::Integer, 0},
                      {QStringLiteral("iFromRecID"), ColumnType::Integer, 0},
                      {QStringLiteral("iToRecID"), ColumnType::Integer, 0},
                      {QStringLiteral("fAmount"), ColumnType::Float, 0},
                      {QStringLiteral("fAmountForeign"), ColumnType::Float, 0}};
    for (const QueryColumn &column : std::as_const(result.columns))
        result.values.emplace_back(column.type, column.scale);
    BlockPool pool;
    const QString module = QStringLiteral("AR");
    for (int row = 0; row < rows; ++row) {
        const qint64 transaction = 1000 + row / 3;
        result.values[0].appendInteger(transaction, pool);
        result.values[1].appendText(module, pool);
        result.values[2].appendInteger(382, pool);
        result.values[3].appendInteger(row % 3 == 0 ? transaction : 5000000 + row, pool);
        result.values[4].appendInteger(row % 3 == 0 ? 5000000 + row : transaction, pool);
        result.values[5].appendFloat(100 + row % 900 + 0.25, pool);
        if (row % 4 == 0)
            result.values[6].appendNull(pool);
        else
            result.values[6].appendFloat(80 + row % 700 + 0.5, pool);
    }
    return result;
}

// 1,000,000 rows of "GO" as the demo's server sends them, for the data layer's
// memory alone: the difference, iFromRecID, the four sums and cAllocs.
BatchResult goRows()
{
    BatchResult result;
    result.columns = {{QStringLiteral("Trandifference"), ColumnType::Decimal, 2},
                      {QStringLiteral("iFromRecID"), ColumnType::Integer, 0},
                      {QStringLiteral("AllocatedTo"), ColumnType::Float, 0},
                      {QStringLiteral("ForeignAllocatedTo"), ColumnType::Float, 0},
                      {QStringLiteral("AllocatedFrom"), ColumnType::Float, 0},
                      {QStringLiteral("ForeignAllocatedFrom"), ColumnType::Float, 0},
                      {QStringLiteral("cAllocs"), ColumnType::Text, 0}};
    for (const QueryColumn &column : std::as_const(result.columns))
        result.values.emplace_back(column.type, column.scale);
    BlockPool pool;
    for (int row = 0; row < rows; ++row) {
        result.values[0].appendText(QString::number(row % 2 == 0 ? -0.05 : 0.05, 'f', 2),
                                    pool);
        result.values[1].appendInteger(2 * row + 1, pool);
        for (int sum = 2; sum < 6; ++sum)
            result.values[std::size_t(sum)].appendFloat(100 + row % 900 + 0.25, pool);
        const QString cAllocs = QStringLiteral("I=%1;A=%2").arg(row).arg(row * 0.5, 0, 'f', 2);
        result.values[6].appendText(cAllocs, pool);
    }
    return result;
}

// The earlier ResultTable: a QVariantList per row, in column order.
struct RowLists
{
    QList<QueryColumn> columns;
    QList<QVariantList> rows;

    void append(const BatchResult &result)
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
};

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// A use of every value, so that no read is optimised away.
qint64 weigh(const QVariant &value)
{
    return value.isNull() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // Memory first, each on the heap as it was before.
    const qint64 start = heapInUse();
    qint64 dataLayer = 0;
    qint64 counted = 0;
    qint64 listsPeak = 0;
    qint64 listsKept = 0;
    qint64 tableKept = 0;
    {
        BatchResult result = answer();
        dataLayer = heapInUse() - start;
        for (const ColumnValues &values : result.values)
            counted += values.bytes();
        RowLists lists;
        lists.append(result);
        listsPeak = heapInUse() - start;
        result = {};   // the worker recycled the values once they were copied
        listsKept = heapInUse() - start;
    }
    {
        BatchResult result = answer();
        ResultTable table;
        table.append(result);
        tableKept = heapInUse() - start;
        if (table.rowCount() != rows)
            return 1;
    }
    qint64 goHeap = 0;
    qint64 goCounted = 0;
    {
        const qint64 before = heapInUse();
        const BatchResult result = goRows();
        goHeap = heapInUse() - before;
        for (const ColumnValues &values : result.values)
            goCounted += values.bytes();
    }
    std::printf("%d rows of \"GO\" in the data layer: %.1f MiB on the heap, %.1f MiB as the"
                " bound counts them\n",
                rows, mebibytes(goHeap), mebibytes(goCounted));
    std::printf("%d rows of the allocations form's answer (7 columns)\n", rows);
    std::printf("  the data layer's values (ColumnValues): %.1f MiB on the heap,"
                " %.1f MiB as the bound counts them\n",
                mebibytes(dataLayer), mebibytes(counted));
    std::printf("  a QVariantList per row: %.1f MiB kept, %.1f MiB at the peak"
                " (values and lists both)\n",
                mebibytes(listsKept), mebibytes(listsPeak));
    std::printf("  ResultTable over the values: %.1f MiB kept, no other peak\n",
                mebibytes(tableKept));

    std::vector<bench::Contender> contenders;
    contenders.push_back({"fill the values only (the data layer)", [] {
        return long(answer().values.front().size());
    }});
    contenders.push_back({"fill, QVariantList per row, read all", [] {
        BatchResult result = answer();
        RowLists lists;
        lists.append(result);
        result = {};
        qint64 seen = 0;
        for (const QVariantList &row : std::as_const(lists.rows)) {
            for (const QVariant &value : row)
                seen += weigh(value);
        }
        return seen > 0 ? long(lists.rows.size()) : 0L;
    }});
    contenders.push_back({"fill, ResultTable takes over, read all", [] {
        BatchResult result = answer();
        ResultTable table;
        table.append(result);
        qint64 seen = 0;
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int column = 0; column < table.columns.size(); ++column)
                seen += weigh(table.value(row, column));
        }
        return seen > 0 ? long(table.rowCount()) : 0L;
    }});
    return bench::race(contenders, rows, rounds) ? 0 : 1;
}
