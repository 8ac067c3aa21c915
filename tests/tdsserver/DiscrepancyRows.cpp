/*
 * Finds the transactions of an account whose allocated amounts differ between the two directions.
 * One pass over Allocs sums both sides per transaction in a std::map, which later yields the keys
 * in ascending order. Each key is then looked up in PostAR, which plays the part of the query's
 * inner join, and its sums are compared in cents. unbalanced returns just the keys and compute the
 * full rows; they share the reading and rounding steps, so both pick the same transactions. A
 * failure at any step replaces the whole result with an SqlError.
 */
#include "tdsserver/DiscrepancyRows.h"

#include "tdsserver/SqliteColumns.h"
#include "tdsserver/SqliteStatement.h"

#include <sqlite3.h>

#include <map>

namespace tds {

namespace {

// SUM(fAmount) and SUM(fAmountForeign) of one transaction on one side.
struct Side
{
    // Set by any row, even one whose amounts are NULL. It tells a side without rows from a side
    // whose sums are NULL.
    bool present = false;
    std::optional<double> local;
    std::optional<double> foreign;

    // Adds as SUM does, skipping NULL: 5, NULL and 2.5 give 7.5, while NULLs alone leave the sum
    // empty, which is sent as NULL and not as 0.
    void add(sqlite3_stmt *s, int localIndex, int foreignIndex)
    {
        present = true;
        if (sqlite3_column_type(s, localIndex) != SQLITE_NULL)
            local = local.value_or(0) + sqlite3_column_double(s, localIndex);
        if (sqlite3_column_type(s, foreignIndex) != SQLITE_NULL)
            foreign = foreign.value_or(0) + sqlite3_column_double(s, foreignIndex);
    }
};

struct Transaction
{
    Side to;     // allocations from this transaction (cte_to, keyed by iFromRecID)
    Side from;   // allocations to this transaction (cte_from, keyed by iToRecID)
};

const SqlError overflow{8115, 16, QStringLiteral("Arithmetic overflow error converting float "
                                                 "to data type numeric.")};

void putOptional(ResultSet &rows, const std::optional<double> &value)
{
    if (value)
        rows.putFloat(*value);
    else
        rows.putNull();
}

std::optional<Column> column(const QList<Column> &columns, QStringView name)
{
    for (const Column &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

// Both sides of every transaction of the account's allocations, by key.
std::variant<std::map<qint64, Transaction>, SqlError> readTransactions(
    sqlite3 *db, qint64 dclink, const QString &module)
{
    // Indexed on first use: filling an indexed table row by row is slower.
    sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS AllocsByAccount ON Allocs(dclink)", nullptr,
                 nullptr, nullptr);
    // Sums of doubles depend on the order of adding, so ORDER BY rowid keeps the result the same
    // whether or not the index is used.
    SqliteStatement allocs(db, QStringLiteral(
        "SELECT iFromRecID, iToRecID, fAmount, fAmountForeign FROM Allocs "
        "WHERE dclink = ?1 AND upper(rtrim(module)) = upper(rtrim(?2)) ORDER BY rowid"));
    if (!allocs.ok())
        return SqlError{207, 16, allocs.error()};
    sqlite3_bind_int64(allocs.get(), 1, dclink);
    const QByteArray moduleUtf8 = module.toUtf8();
    sqlite3_bind_text(allocs.get(), 2, moduleUtf8.constData(), int(moduleUtf8.size()),
                      SQLITE_TRANSIENT);
    std::map<qint64, Transaction> transactions;
    while (allocs.next()) {
        sqlite3_stmt *s = allocs.get();
        // One row feeds two entries: 50 from 10 to 20 adds 50 to the "to" side of 10 and to the
        // "from" side of 20. A NULL id is skipped because it could not join to PostAR.
        if (sqlite3_column_type(s, 0) != SQLITE_NULL)
            transactions[sqlite3_column_int64(s, 0)].to.add(s, 2, 3);
        if (sqlite3_column_type(s, 1) != SQLITE_NULL)
            transactions[sqlite3_column_int64(s, 1)].from.add(s, 2, 3);
    }
    return transactions;
}

// The two sides in cents and their difference, or the overflow error.
struct Cents
{
    numeric::Scaled to;
    numeric::Scaled from;
    numeric::Scaled difference;
};

std::variant<Cents, SqlError> centsOf(const Transaction &t)
{
    // A missing or NULL sum counts as 0, like ISNULL in the query.
    const double toLocal = t.to.local.value_or(0);
    const double fromLocal = t.from.local.value_or(0);
    const auto toCents = numeric::fromDouble(toLocal, 2);
    const auto fromCents = numeric::fromDouble(fromLocal, 2);
    // Rounded from the raw difference, not taken from the two rounded sides. Sums of 10.005 and
    // 10.004 become 10.01 and 10.00, so the transaction is listed, yet its difference of 0.001
    // shows as 0.00.
    const auto difference = numeric::fromDouble(toLocal - fromLocal, 2);
    if (!toCents || !fromCents || !difference || !numeric::fits(*difference, 18))
        return overflow;
    return Cents{*toCents, *fromCents, *difference};
}

// The PostAR columns the query reads, or the error that stops it.
std::variant<Column, SqlError> postedColumns(sqlite3 *db)
{
    // The client's query reads allocations through this function, so a missing Allocs table is
    // reported under the function's name.
    if (!sqlitecolumns::ofTable(db, QStringLiteral("Allocs")))
        return invalidObject(QStringLiteral("dbo._efnAllocsARAP"));
    const auto postAr = sqlitecolumns::ofTable(db, QStringLiteral("PostAR"));
    if (!postAr)
        return invalidObject(QStringLiteral("dbo.PostAR"));
    auto cAllocs = column(*postAr, u"cAllocs");
    if (!cAllocs || !column(*postAr, u"AutoIdx"))
        return SqlError{207, 16, QStringLiteral("Invalid column name '%1'.")
                                     .arg(cAllocs ? u"AutoIdx" : u"cAllocs")};
    // The result carries the spelling of the query, however the table declares the column.
    cAllocs->name = QStringLiteral("cAllocs");
    return *cAllocs;
}

} // namespace

std::variant<QList<qint64>, SqlError> DiscrepancyRows::unbalanced(sqlite3 *db, qint64 dclink,
                                                                   const QString &module)
{
    const auto columns = postedColumns(db);
    if (const auto *error = std::get_if<SqlError>(&columns))
        return *error;
    const auto read = readTransactions(db, dclink, module);
    if (const auto *error = std::get_if<SqlError>(&read))
        return *error;
    SqliteStatement posted(db, QStringLiteral("SELECT 1 FROM PostAR WHERE AutoIdx = ?1"));
    QList<qint64> keys;
    for (const auto &[key, t] : std::get<std::map<qint64, Transaction>>(read)) {
        // SQLite refuses to bind a statement that has been stepped and not reset.
        sqlite3_reset(posted.get());
        sqlite3_bind_int64(posted.get(), 1, key);
        // A key absent from PostAR never enters the loop, so it is left out and its amounts cannot
        // raise the overflow error.
        while (posted.next()) {
            const auto cents = centsOf(t);
            if (const auto *error = std::get_if<SqlError>(&cents))
                return *error;
            if (std::get<Cents>(cents).to != std::get<Cents>(cents).from)
                keys.append(key);
        }
    }
    return keys;
}

Answer DiscrepancyRows::compute(sqlite3 *db, qint64 dclink, const QString &module)
{
    const auto columns = postedColumns(db);
    if (const auto *error = std::get_if<SqlError>(&columns))
        return *error;
    const Column cAllocs = std::get<Column>(columns);
    const auto read = readTransactions(db, dclink, module);
    if (const auto *error = std::get_if<SqlError>(&read))
        return *error;
    const auto &transactions = std::get<std::map<qint64, Transaction>>(read);

    ResultSet rows;
    // The columns are added in the order in which the values of each row are put below; change
    // both together.
    rows.addColumn(Column{QStringLiteral("Trandifference"), SqlType::Numeric, 0, 18, 2, true});
    rows.addColumn(Column{QStringLiteral("iFromRecID"), SqlType::Int, 0, 0, 0, true});
    for (const char *name : {"AllocatedTo", "ForeignAllocatedTo", "AllocatedFrom",
                             "ForeignAllocatedFrom"})
        rows.addColumn(Column{QString::fromLatin1(name), SqlType::Float, 0, 0, 0, true});
    rows.addColumn(cAllocs);

    SqliteStatement posted(db, QStringLiteral("SELECT cAllocs FROM PostAR WHERE AutoIdx = ?1"));
    for (const auto &[key, t] : transactions) {
        sqlite3_reset(posted.get());
        sqlite3_bind_int64(posted.get(), 1, key);
        while (posted.next()) {
            const auto cents = centsOf(t);
            if (const auto *error = std::get_if<SqlError>(&cents))
                return *error;
            // The test uses rounded amounts, so 100.001 against 100 is balanced and gives no row.
            if (std::get<Cents>(cents).to == std::get<Cents>(cents).from)
                continue;
            rows.putNumeric(std::get<Cents>(cents).difference);
            // A transaction found only on the "from" side has no iFromRecID, as in the full outer
            // join, although its key was used for the lookup.
            if (t.to.present)
                rows.putInt(key);
            else
                rows.putNull();
            // The four sums go out unrounded; only the difference is in cents.
            putOptional(rows, t.to.local);
            putOptional(rows, t.to.foreign);
            putOptional(rows, t.from.local);
            putOptional(rows, t.from.foreign);
            // A value that cannot be sent as the column's type ends the statement, and the rows
            // built so far are dropped.
            if (auto error = sqlitecolumns::putValue(rows, cAllocs, posted.get(), 0))
                return *error;
            rows.endRow();
        }
    }
    return rows;
}

} // namespace tds
