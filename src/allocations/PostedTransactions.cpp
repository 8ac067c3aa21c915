/*
 * Turns the answer of one query into the text of the next: the key cells are checked and read as
 * integers, collected without repeats, and written out again as numbers in batches. Because the
 * keys enter the SQL from integers alone, a cell that is not a whole number ends the work with an
 * error.
 */
#include "allocations/PostedTransactions.h"

#include "data/DatabaseError.h"

#include <algorithm>

namespace PostedTransactions {

namespace {

DatabaseError notAKey(const QueryColumn &column, const QString &value)
{
    return DatabaseError(
        QStringLiteral("The server sent \"%1\" in column %2, which is not a whole number;"
                       " the posted transactions were not read.")
            .arg(value, column.name));
}

// "-12" or "12": a sign, then digits only.
std::optional<qint64> wholeNumber(const QString &text)
{
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    // Catches an empty text and a lone minus sign, which the digit loop below would let through.
    if (digitsFrom == text.size())
        return std::nullopt;
    // Checked digit by digit because toLongLong() also accepts surrounding spaces and a plus sign.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // The digits can still exceed 64 bits: 9223372036854775808 makes ok false, and key() then
    // throws.
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

std::optional<qint64> key(const QVariant &value, const QueryColumn &column)
{
    if (value.isNull())
        return std::nullopt;
    switch (column.type) {
    case ColumnType::Integer:
        return value.toLongLong();
    case ColumnType::Decimal:
    case ColumnType::Text:
        if (const auto number = wholeNumber(value.toString()))
            return number;
        break;
    default:
        break;
    }
    throw notAKey(column, value.toString());
}

QList<qint64> keysOf(const ResultTable &allocations)
{
    // The columns are looked up before any row is read, so a missing one throws even when the
    // answer has no rows.
    QList<int> keyColumns;
    for (const QString &name : {QStringLiteral("TransactionID"), QStringLiteral("iFromRecID"),
                                QStringLiteral("iToRecID")}) {
        const int index = allocations.columnIndex(name);
        if (index < 0) {
            throw DatabaseError(
                QStringLiteral("The server's answer has no column %1; the posted"
                               " transactions were not read.").arg(name));
        }
        keyColumns.append(index);
    }
    QList<qint64> keys;
    for (int row = 0; row < allocations.rowCount(); ++row) {
        for (const int column : std::as_const(keyColumns)) {
            const QueryColumn &described = allocations.columns[column];
            if (const auto found = key(allocations.value(row, column), described))
                keys.append(*found);
        }
    }
    std::sort(keys.begin(), keys.end());
    // unique() removes only neighbouring repeats, so the sort has to come first; 7, 3, 7 becomes
    // 3, 7.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

QStringList statements(const QList<qint64> &keys)
{
    QStringList texts;
    // 2500 keys give three statements of 1000, 1000 and 500; mid() stops at the end of the list.
    for (qsizetype from = 0; from < keys.size(); from += maxKeys) {
        QStringList written;
        for (const qint64 key : keys.mid(from, maxKeys))
            written.append(QString::number(key));
        texts.append(QStringLiteral("SELECT pr.*\r\n"
                                    "FROM   dbo.PostAR pr\r\n"
                                    "WHERE  pr.AutoIdx IN (%1)\r\n"
                                    "ORDER BY pr.AutoIdx;")
                         .arg(written.join(QStringLiteral(", "))));
    }
    return texts;
}

} // namespace PostedTransactions
