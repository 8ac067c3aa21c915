#include "tdsserver/SqliteColumns.h"

#include "tdsserver/SqliteStatement.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace tds::sqlitecolumns {

Column fromDeclaredType(const QString &name, const QString &declared, bool notNull)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(?:TEXT\s+)?(\w+)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(declared);
    const QString base = m.hasMatch() ? m.captured(1).toUpper() : QString();
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();

    Column c;
    c.name = name;
    c.nullable = !notNull;
    if (base == u"INT" || base == u"INTEGER") {
        c.type = SqlType::Int;
    } else if (base == u"VARCHAR" || base == u"CHAR") {
        c.type = SqlType::VarChar;
        c.length = first > 0 && first <= 8000 ? first : 8000;
    } else if (base == u"NUMERIC" || base == u"DECIMAL") {
        c.type = SqlType::Numeric;
        c.precision = first >= 1 && first <= 38 ? first : 18;
        c.scale = qMin(second, c.precision);
    } else if (base == u"FLOAT" || base == u"REAL" || base == u"DOUBLE") {
        c.type = SqlType::Float;
    } else {
        c.type = SqlType::NVarChar;
        const bool sized = base == u"NVARCHAR" || base == u"NCHAR";
        c.length = sized && first > 0 && first <= 4000 ? first : 4000;
    }
    return c;
}

std::optional<QList<Column>> ofTable(sqlite3 *db, const QString &table)
{
    QString quoted = table;
    quoted.replace(u'\'', QStringLiteral("''"));
    SqliteStatement info(db, QStringLiteral("PRAGMA table_info('%1')").arg(quoted));
    QList<Column> columns;
    while (info.ok() && info.next()) {
        sqlite3_stmt *s = info.get();
        const auto text = [s](int i) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)));
        };
        columns.append(fromDeclaredType(text(1), text(2), sqlite3_column_int(s, 3) != 0));
    }
    if (columns.isEmpty())
        return std::nullopt;
    return columns;
}

QString storedText(sqlite3_stmt *stmt, int index)
{
    if (sqlite3_column_type(stmt, index) == SQLITE_BLOB) {
        return QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(stmt, index)),
                                 sqlite3_column_bytes(stmt, index));
    }
    return QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, index)),
                   sqlite3_column_bytes16(stmt, index) / 2);
}

std::optional<SqlError> putValue(ResultSet &rows, const Column &column, sqlite3_stmt *stmt,
                                 int index)
{
    const int storage = sqlite3_column_type(stmt, index);
    if (storage == SQLITE_NULL) {
        rows.putNull();
        return std::nullopt;
    }
    switch (column.type) {
    case SqlType::Int: {
        const qint64 value = sqlite3_column_int64(stmt, index);
        if (value < INT32_MIN || value > INT32_MAX)
            return SqlError{8115, 16, QStringLiteral("Arithmetic overflow error converting "
                                                     "expression to data type int.")};
        rows.putInt(value);
        break;
    }
    case SqlType::NVarChar:
        if (storage == SQLITE_BLOB) {
            rows.putNVarChar(storedText(stmt, index));
        } else {
            const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(stmt, index));
            rows.putNVarChar(text, sqlite3_column_bytes16(stmt, index) / 2);
        }
        break;
    case SqlType::VarChar:
        rows.putVarChar(storedText(stmt, index));
        break;
    case SqlType::Numeric: {
        const auto value = numeric::parse(storedText(stmt, index), column.scale);
        if (!value)
            return SqlError{8114, 16, QStringLiteral("Error converting data type nvarchar "
                                                     "to numeric.")};
        if (!numeric::fits(*value, column.precision))
            return SqlError{8115, 16, QStringLiteral("Arithmetic overflow error converting "
                                                     "nvarchar to data type numeric.")};
        rows.putNumeric(*value);
        break;
    }
    case SqlType::Float:
        rows.putFloat(sqlite3_column_double(stmt, index));
        break;
    }
    return std::nullopt;
}

} // namespace tds::sqlitecolumns
