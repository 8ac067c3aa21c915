/*
 * Turns the rows read for one account into the tables the window shows, and finds the row to
 * select in them. transactions() groups the allocation rows by key. summary(), allocationsOf() and
 * indexFor() take those groups back together with the same AllocationsFound, because a group holds
 * row numbers into its allocations table, not copies of the rows. The allocation function's
 * columns are found by name through columnsOf(), which throws when one is missing, and posted rows
 * are found by key through postedRows(). Nothing is kept between calls.
 */
#include "allocations/AllocationsTables.h"

#include "allocations/Cents.h"
#include "allocations/PostedTransactions.h"
#include "data/DatabaseError.h"
#include "data/DecimalTotal.h"

#include <algorithm>

namespace AllocationsTables {

namespace {

// SUM() of one amount column over one side of a transaction: FLOAT added as the
// server adds it, exact decimals exactly; NULL when no value was added.
class AmountSum
{
public:
    explicit AmountSum(const QueryColumn &column)
        : m_column(column)
        , m_exact(column.scale)
    {
    }

    void add(const QVariant &value)
    {
        // A null is skipped before m_any is set, so a side that holds nothing but nulls stays
        // NULL.
        if (value.isNull())
            return;
        m_any = true;
        // Exact amounts go in as text, so a value such as 0.10 is not forced through a double.
        if (floating())
            m_float += value.toDouble();
        else
            m_exact.add(value.toString());
    }

    [[nodiscard]] QVariant value() const
    {
        // No value and a zero total differ: 5.00 and -5.00 add up to zero, while a side without
        // values gives a null cell.
        if (!m_any)
            return {};
        if (floating())
            return m_float;
        return m_exact.text();
    }

    // CAST(ISNULL(this, 0) - ISNULL(other, 0) AS NUMERIC(18, 2)).
    [[nodiscard]] QString minus(const AmountSum &other) const
    {
        // Both sums must be of the same column, since this one's type and scale decide how the two
        // are read.
        if (floating())
            return Cents::rounded(m_float - other.m_float);
        DecimalTotal difference(m_column.scale);
        difference.add(m_exact.text());
        // The total can only be added to here, so the other side is negated as text: 100.00 minus
        // 150.50 adds "-150.50" and gives -50.50, while a subtrahend of "-20.00" loses its sign
        // and is added as "20.00".
        const QString subtrahend = other.m_exact.text();
        difference.add(subtrahend.startsWith(u'-') ? subtrahend.mid(1) : u'-' + subtrahend);
        return Cents::rounded(difference.text());
    }

private:
    // A float or real amount adds up in binary, as the server's SUM does.
    [[nodiscard]] bool floating() const
    {
        return m_column.type == ColumnType::Float || m_column.type == ColumnType::Real;
    }

    QueryColumn m_column;
    bool m_any = false;
    double m_float = 0;
    DecimalTotal m_exact;
};

std::optional<qint64> keyAt(const ResultTable &table, int row, int column)
{
    return PostedTransactions::key(table.value(row, column), table.columns[column]);
}

QVariantList postedValues(const ResultTable &posted, const QHash<qint64, int> &rows,
                          std::optional<qint64> key)
{
    // -1 can stand for "not found" because the stored values are row numbers from 0 up. A missing
    // key and an unknown key both give one null per posted column, which keeps the row as wide as
    // its table.
    const int row = key ? rows.value(*key, -1) : -1;
    return row < 0 ? QVariantList(posted.columns.size()) : posted.rowValues(row);
}

} // namespace

Columns columnsOf(const ResultTable &allocations)
{
    const Columns found{allocations.columnIndex(QStringLiteral("iFromRecID")),
                        allocations.columnIndex(QStringLiteral("iToRecID")),
                        allocations.columnIndex(QStringLiteral("fAmount")),
                        allocations.columnIndex(QStringLiteral("fAmountForeign"))};
    // Past this loop all four indexes are valid, so callers use them on columns and rows without a
    // check of their own.
    for (const auto &[index, name] : {std::pair{found.from, "iFromRecID"},
                                      std::pair{found.to, "iToRecID"},
                                      std::pair{found.local, "fAmount"},
                                      std::pair{found.foreign, "fAmountForeign"}}) {
        if (index < 0) {
            throw DatabaseError(QStringLiteral("The allocation function returned no column %1.")
                                    .arg(QLatin1String(name)));
        }
    }
    return found;
}

QHash<qint64, int> postedRows(const ResultTable &posted)
{
    QHash<qint64, int> rows;
    const int column = posted.columnIndex(QStringLiteral("AutoIdx"));
    // Without an AutoIdx column the loop never runs and the hash stays empty. A row without a key
    // is left out, and a repeated key keeps its later row.
    for (int row = 0; column >= 0 && row < posted.rowCount(); ++row) {
        if (const auto key = keyAt(posted, row, column))
            rows.insert(*key, row);
    }
    return rows;
}

QList<Transaction> transactions(const ResultTable &allocations)
{
    QList<Transaction> found;
    const int column = allocations.columnIndex(QStringLiteral("TransactionID"));
    for (int row = 0; column >= 0 && row < allocations.rowCount(); ++row) {
        const auto key = keyAt(allocations, row, column);
        if (!key)
            continue;
        // Only the last group is compared, so the rows of one transaction must stand together:
        // keys 29, 29, 31 give 29 with rows 0 and 1, then 31 with row 2, but 29, 31, 29 would give
        // three groups.
        if (found.isEmpty() || found.last().key != *key)
            found.append(Transaction{*key, {}});
        found.last().rows.append(row);
    }
    return found;
}

ResultTable summary(const AllocationsFound &found, const QList<Transaction> &transactions,
                    const QList<QStringList> &findings)
{
    const ResultTable &allocations = found.allocations;
    const Columns at = columnsOf(allocations);
    const QueryColumn local = allocations.columns[at.local];
    const QueryColumn foreign = allocations.columns[at.foreign];
    // The server's SUM of a real is a float.
    const auto sumOf = [](const QueryColumn &amount, const QString &name) {
        return QueryColumn{name,
                           amount.type == ColumnType::Real ? ColumnType::Float : amount.type,
                           amount.scale};
    };
    ResultTable table;
    // These seven columns must stay in the order of the values appended below, and the window
    // relies on Finding being at index 1.
    table.columns = {{QStringLiteral("TransactionID"), ColumnType::Integer, 0},
                     {QStringLiteral("Finding"), ColumnType::Text, 0},
                     {QStringLiteral("Trandifference"), ColumnType::Decimal, 2},
                     sumOf(local, QStringLiteral("AllocatedTo")),
                     sumOf(foreign, QStringLiteral("ForeignAllocatedTo")),
                     sumOf(local, QStringLiteral("AllocatedFrom")),
                     sumOf(foreign, QStringLiteral("ForeignAllocatedFrom"))};
    table.columns += found.posted.columns;
    const QHash<qint64, int> posted = postedRows(found.posted);
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const Transaction &transaction = transactions[i];
        // A finding holds "; " itself.
        const QString finding = findings.value(i).join(QStringLiteral(" | "));
        AmountSum toLocal(local), toForeign(foreign), fromLocal(local), fromForeign(foreign);
        // The two tests are independent. For key 29, a row from 29 to 31 of 40.00 goes into the
        // "to" sums and a row from 35 to 29 of 15.00 into the "from" sums, so Trandifference is
        // 25.00. A row from 29 to 29 counts on both sides and cancels out.
        for (const int row : transaction.rows) {
            if (keyAt(allocations, row, at.from) == transaction.key) {
                toLocal.add(allocations.value(row, at.local));
                toForeign.add(allocations.value(row, at.foreign));
            }
            if (keyAt(allocations, row, at.to) == transaction.key) {
                fromLocal.add(allocations.value(row, at.local));
                fromForeign.add(allocations.value(row, at.foreign));
            }
        }
        table.appendRow(QVariantList{transaction.key, finding, toLocal.minus(fromLocal),
                                     toLocal.value(), toForeign.value(), fromLocal.value(),
                                     fromForeign.value()}
                        + postedValues(found.posted, posted, transaction.key));
    }
    return table;
}

ResultTable allocationsOf(const AllocationsFound &found, const Transaction &transaction)
{
    const ResultTable &allocations = found.allocations;
    const Columns at = columnsOf(allocations);
    ResultTable table;
    // The first column is dropped here and again from each row's values below; dropping it in one
    // place alone would shift the values under the wrong titles.
    table.columns = allocations.columns.mid(1);
    table.columns.append({QStringLiteral("Counterpart"), ColumnType::Integer, 0});
    for (QueryColumn column : found.posted.columns) {
        column.name = QStringLiteral("counterpart ") + column.name;
        table.columns.append(column);
    }
    const QHash<qint64, int> posted = postedRows(found.posted);
    for (const int row : transaction.rows) {
        // The counterpart is the side that is not this transaction: for key 29, a row from 29 to
        // 31 gives 31 and a row from 35 to 29 gives 35.
        const bool fromIt = keyAt(allocations, row, at.from) == transaction.key;
        const std::optional<qint64> counterpart =
            keyAt(allocations, row, fromIt ? at.to : at.from);
        const QVariant shown = counterpart ? QVariant(*counterpart) : QVariant();
        table.appendRow(allocations.rowValues(row).mid(1) + QVariantList{shown}
                        + postedValues(found.posted, posted, counterpart));
    }
    return table;
}

int indexFor(const AllocationsFound &found, const QList<Transaction> &transactions,
             std::optional<qint64> iFromRecID)
{
    // Throws when a column is missing, even if there are no transactions, so the window checks for
    // an empty list before it asks.
    const int from = columnsOf(found.allocations).from;
    for (int i = 0; i < transactions.size(); ++i) {
        const Transaction &transaction = transactions[i];
        // A given key is matched exactly; the rule for rows without a key is not tried as a
        // fallback.
        if (iFromRecID) {
            if (transaction.key == *iFromRecID)
                return i;
            continue;
        }
        const bool allocatesFromIt = std::any_of(
            transaction.rows.begin(), transaction.rows.end(), [&](int row) {
                return keyAt(found.allocations, row, from) == transaction.key;
            });
        if (!allocatesFromIt)
            return i;
    }
    return -1;
}

} // namespace AllocationsTables
