/*
 * Answers a simple one-table select by checking it here and letting SQLite only fetch the rows.
 * PostedRows sees the tokens first; what it leaves goes through parse(), whose names are then
 * looked up among the table's columns, so a bad table or column becomes an SqlError before any
 * query is prepared. The rows are read in SQLite's order into a ResultSet, while RowOrder collects
 * one sort key per row. Sorting happens at the end, by permuting the finished rows.
 */
#include "tdsserver/GenericSelect.h"

#include "tdsserver/PostedRows.h"
#include "tdsserver/RowOrder.h"
#include "tdsserver/SqliteColumns.h"
#include "tdsserver/SqliteStatement.h"
#include "tdsserver/SqlText.h"

#include <sqlite3.h>


namespace tds {

namespace {

struct SelectStatement
{
    QStringList columns;   // empty for *
    QString table;         // as written, without brackets
    QString orderBy;
    bool descending = false;
};

bool isWord(const QStringList &t, qsizetype i, QStringView word)
{
    return i < t.size() && t[i].compare(word, Qt::CaseInsensitive) == 0;
}

// The token an error message points at; past the end it is the last one, so t must not be empty.
QString near(const QStringList &t, qsizetype i)
{
    return i < t.size() ? t[i] : t.last();
}

std::variant<SelectStatement, SqlError> parse(const QStringList &t)
{
    SelectStatement s;
    qsizetype i = 1;
    if (i < t.size() && t[i] == u"*") {
        ++i;
    } else {
        while (i < t.size() && sqltext::isName(t[i]) && !isWord(t, i, u"from")) {
            s.columns.append(sqltext::unquotedName(t[i++]));
            // A name without a comma after it ends the list; the check for FROM below then decides
            // whether the statement goes on correctly.
            if (i >= t.size() || t[i] != u",")
                break;
            ++i;
        }
        if (s.columns.isEmpty())
            return syntaxError(near(t, i));
    }
    if (!isWord(t, i, u"from") || i + 1 >= t.size() || !sqltext::isName(t[i + 1]))
        return syntaxError(near(t, i));
    s.table = sqltext::unquotedName(t[i + 1]);
    i += 2;
    if (isWord(t, i, u"order")) {
        if (!isWord(t, i + 1, u"by") || i + 2 >= t.size() || !sqltext::isName(t[i + 2]))
            return syntaxError(near(t, i + 1));
        s.orderBy = sqltext::unquotedName(t[i + 2]);
        i += 3;
        // Either word is consumed by the single i++, but only desc sets the flag.
        if (isWord(t, i, u"asc") || isWord(t, i, u"desc"))
            s.descending = isWord(t, i++, u"desc");
    }
    if (i < t.size() && t[i] == u";")
        ++i;
    if (i < t.size())
        return syntaxError(t[i]);
    return s;
}

// Quotes an identifier for SQLite, doubling quotes inside it: a"b becomes "a""b".
QString sqliteName(const QString &name)
{
    QString quoted = name;
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

std::optional<Column> findColumn(const QList<Column> &columns, const QString &name)
{
    for (const Column &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

} // namespace

Answer GenericSelect::run(sqlite3 *db, const QStringList &tokens)
{
    if (auto posted = PostedRows::answer(db, tokens))
        return *posted;
    const auto parsed = parse(tokens);
    if (const auto *error = std::get_if<SqlError>(&parsed))
        return *error;
    const SelectStatement &s = std::get<SelectStatement>(parsed);
    QString table = s.table;
    // Only the lookup drops the schema; the error below still shows the name as the client wrote
    // it.
    if (table.startsWith(QStringLiteral("dbo."), Qt::CaseInsensitive))
        table = table.mid(4);
    const auto tableColumns = sqlitecolumns::ofTable(db, table);
    if (!tableColumns)
        return invalidObject(s.table);

    QList<Column> selected;
    for (const QString &name : s.columns) {
        auto column = findColumn(*tableColumns, name);
        if (!column)
            return SqlError{207, 16, QStringLiteral("Invalid column name '%1'.").arg(name)};
        // The title keeps the client's spelling, the type comes from the table.
        column->name = name;
        selected.append(*column);
    }
    if (s.columns.isEmpty())
        selected = *tableColumns;
    std::optional<Column> order;
    if (!s.orderBy.isEmpty()) {
        order = findColumn(*tableColumns, s.orderBy);
        if (!order)
            return SqlError{207, 16, QStringLiteral("Invalid column name '%1'.").arg(s.orderBy)};
    }

    QStringList names;
    int orderIndex = -1;
    for (const Column &c : selected) {
        // c.name may be the client's spelling by now, so the table's own name is looked up again
        // for the query and for the comparison with the order column.
        const QString name = findColumn(*tableColumns, c.name)->name;
        if (order && orderIndex < 0 && name == order->name)
            orderIndex = int(names.size());
        names.append(sqliteName(name));
    }
    // An order column that is not selected is fetched as an extra last one. For "select a from t
    // order by b" the query reads a and b, orderIndex is 1, and the loop below puts only a into
    // the result.
    if (order && orderIndex < 0) {
        orderIndex = int(names.size());
        names.append(sqliteName(order->name));
    }
    SqliteStatement query(db, QStringLiteral("SELECT %1 FROM %2")
                                  .arg(names.join(u','), sqliteName(table)));
    if (!query.ok())
        return SqlError{50000, 16, query.error()};

    ResultSet rows;
    for (const Column &c : selected)
        rows.addColumn(c);
    std::optional<RowOrder> keys;
    if (order)
        keys.emplace(*order);
    while (query.next()) {
        for (int i = 0; i < selected.size(); ++i) {
            if (auto error = sqlitecolumns::putValue(rows, selected[i], query.get(), i))
                return *error;
        }
        rows.endRow();
        // One key per ended row, in the same order, or the permutation would not match the rows.
        if (keys)
            keys->add(query.get(), orderIndex);
    }
    if (keys)
        rows.reorder(keys->permutation(s.descending));
    return rows;
}

} // namespace tds
