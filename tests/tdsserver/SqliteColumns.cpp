#include "tdsserver/SqliteColumns.h"

#include "tdsserver/SqliteStatement.h"

#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

namespace tds::sqlitecolumns {

namespace {

// What a base type name stands for before its (n) is read. Types without a length leave both
// numbers at 0, and fromDeclaredType() then skips its length step.
struct Declared
{
    SqlType type;
    int defaultLength = 0;   // characters or bytes without (n); 0: not a sized type
    int largest = 0;         // the largest n
};

// Keys are upper case because fromDeclaredType() upper-cases the name before the lookup. TEXT has
// no entry: its meaning depends on the prefix, so the caller settles it.
const QHash<QString, Declared> &declaredTypes()
{
    static const QHash<QString, Declared> types = {
        {QStringLiteral("INT"), {SqlType::Int}},
        {QStringLiteral("INTEGER"), {SqlType::Int}},
        {QStringLiteral("BIT"), {SqlType::Bit}},
        {QStringLiteral("TINYINT"), {SqlType::TinyInt}},
        {QStringLiteral("SMALLINT"), {SqlType::SmallInt}},
        {QStringLiteral("BIGINT"), {SqlType::BigInt}},
        {QStringLiteral("FLOAT"), {SqlType::Float}},
        {QStringLiteral("REAL"), {SqlType::Float}},
        {QStringLiteral("DOUBLE"), {SqlType::Float}},
        {QStringLiteral("MONEY"), {SqlType::Money}},
        {QStringLiteral("SMALLMONEY"), {SqlType::SmallMoney}},
        {QStringLiteral("NUMERIC"), {SqlType::Numeric}},
        {QStringLiteral("DECIMAL"), {SqlType::Decimal}},
        {QStringLiteral("DATE"), {SqlType::Date}},
        {QStringLiteral("TIME"), {SqlType::Time}},
        {QStringLiteral("DATETIME"), {SqlType::DateTime}},
        {QStringLiteral("SMALLDATETIME"), {SqlType::SmallDateTime}},
        {QStringLiteral("DATETIME2"), {SqlType::DateTime2}},
        {QStringLiteral("DATETIMEOFFSET"), {SqlType::DateTimeOffset}},
        {QStringLiteral("UNIQUEIDENTIFIER"), {SqlType::UniqueIdentifier}},
        {QStringLiteral("NVARCHAR"), {SqlType::NVarChar, 4000, 4000}},
        {QStringLiteral("NCHAR"), {SqlType::NChar, 1, 4000}},
        {QStringLiteral("VARCHAR"), {SqlType::VarChar, 8000, 8000}},
        {QStringLiteral("CHAR"), {SqlType::Char, 1, 8000}},
        {QStringLiteral("NTEXT"), {SqlType::NText}},
        {QStringLiteral("BINARY"), {SqlType::Binary, 1, 8000}},
        {QStringLiteral("VARBINARY"), {SqlType::VarBinary, 8000, 8000}},
        {QStringLiteral("XML"), {SqlType::Xml}},
    };
    return types;
}

SqlError overflow(const QString &type)
{
    return SqlError{8115, 16, QStringLiteral("Arithmetic overflow error converting expression "
                                             "to data type %1.")
                                  .arg(type)};
}

// Reads the value through SQLite's own integer conversion, which cannot fail: a stored 2.9 becomes
// 2 and text without leading digits becomes 0. Only the range is checked afterwards.
std::optional<SqlError> putInteger(ResultSet &rows, const Column &column, sqlite3_stmt *stmt,
                                   int index)
{
    // Has to come before the integer read, which would turn the text 'true' into 0. Other text,
    // such as '1', goes on to that read.
    if (column.type == SqlType::Bit && sqlite3_column_type(stmt, index) == SQLITE_TEXT) {
        const QString text = storedText(stmt, index).trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0
            || text.compare(u"false", Qt::CaseInsensitive) == 0) {
            rows.putInt(text.compare(u"true", Qt::CaseInsensitive) == 0 ? 1 : 0);
            return std::nullopt;
        }
    }
    const qint64 value = sqlite3_column_int64(stmt, index);
    const auto outside = [value](qint64 low, qint64 high) { return value < low || value > high; };
    // BigInt needs no case, as its range is that of qint64 itself. Bit also takes the default and
    // passes its number on.
    switch (column.type) {
    case SqlType::TinyInt:
        if (outside(0, 255))
            return overflow(QStringLiteral("tinyint"));
        break;
    case SqlType::SmallInt:
        if (outside(INT16_MIN, INT16_MAX))
            return overflow(QStringLiteral("smallint"));
        break;
    case SqlType::Int:
        if (outside(INT32_MIN, INT32_MAX))
            return overflow(QStringLiteral("int"));
        break;
    default:
        break;
    }
    rows.putInt(value);
    return std::nullopt;
}

// Money is counted in ten-thousandths, hence the 4 decimals: 12.34 becomes 123400. The bounds are
// in the same unit, so smallmoney's INT32_MAX stands for 214748.3647.
std::optional<SqlError> putMoney(ResultSet &rows, const Column &column, sqlite3_stmt *stmt,
                                 int index)
{
    const bool small = column.type == SqlType::SmallMoney;
    const auto value = numeric::parse(storedText(stmt, index), 4);
    if (!value)
        return SqlError{235, 16, QStringLiteral("Cannot convert a char value to money. The "
                                                "char value has incorrect syntax.")};
    const numeric::Scaled lowest = small ? INT32_MIN : INT64_MIN;
    const numeric::Scaled highest = small ? INT32_MAX : INT64_MAX;
    if (*value < lowest || *value > highest)
        return overflow(small ? QStringLiteral("smallmoney") : QStringLiteral("money"));
    // The narrowing loses nothing, because the range check above has already kept the value within
    // 64 bits.
    rows.putMoney(qint64(*value));
    return std::nullopt;
}

// Works in two stages so that the two failures get different errors: text that is no date or time
// gives 241, while a readable moment that the column's type cannot hold gives 242.
std::optional<SqlError> putMoment(ResultSet &rows, const Column &column, sqlite3_stmt *stmt,
                                  int index)
{
    const auto moment = temporal::parse(storedText(stmt, index));
    if (!moment)
        return SqlError{241, 16, QStringLiteral("Conversion failed when converting date "
                                                "and/or time from character string.")};
    const auto kept = temporal::fitted(*moment, column);
    if (!kept)
        return SqlError{242, 16, QStringLiteral("The conversion of a nvarchar data type to a "
                                                "datetime data type resulted in an "
                                                "out-of-range value.")};
    rows.putMoment(*kept);
    return std::nullopt;
}

// Accepts three stored forms: a blob as it is, text starting with 0x as hexadecimal, and other
// text as its UTF-8 bytes.
std::optional<SqlError> putBytes(ResultSet &rows, sqlite3_stmt *stmt, int index)
{
    if (sqlite3_column_type(stmt, index) == SQLITE_BLOB) {
        rows.putBytes(QByteArrayView(static_cast<const char *>(sqlite3_column_blob(stmt, index)),
                                     sqlite3_column_bytes(stmt, index)));
        return std::nullopt;
    }
    const QString text = storedText(stmt, index);
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const QByteArray hex = text.mid(2).toLatin1();
        const auto bytes = QByteArray::fromHex(hex);
        // QByteArray::fromHex() skips characters that are not hex digits, so the result has to be
        // checked against the input. For 0xABG1 it drops the G and yields 0A B1; the length still
        // matches, and only the comparison of "0ab1" with "ABG1" finds the error. A bare 0x passes
        // as zero bytes.
        if (hex.size() % 2 != 0 || bytes.size() * 2 != hex.size()
            || bytes.toHex().compare(hex, Qt::CaseInsensitive) != 0)
            return SqlError{8114, 16, QStringLiteral("Error converting data type nvarchar to "
                                                     "varbinary.")};
        rows.putBytes(bytes);
        return std::nullopt;
    }
    rows.putBytes(text.toUtf8());
    return std::nullopt;
}

} // namespace

// Splits the declaration into an optional TEXT prefix, a base name, a length or precision, and a
// scale. TEXT NUMERIC(18,4) gives NUMERIC, 18 and 4; the prefix only affects SQLite's storage,
// except in TEXT TEXT. A declaration that does not match, such as DOUBLE PRECISION with its two
// words, leaves the base empty and falls back to NVARCHAR(4000).
Column fromDeclaredType(const QString &name, const QString &declared, bool notNull)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(TEXT\s+)?(\w+)\s*(?:\(\s*(\d+|max)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(declared);
    const QString base = m.hasMatch() ? m.captured(2).toUpper() : QString();
    const bool sized = !m.captured(3).isEmpty();
    const bool max = m.captured(3).compare(u"max", Qt::CaseInsensitive) == 0;
    // toInt() gives 0 for a missing number, for max and for one too large for an int, so 0 means
    // "nothing usable" below, except where sized tells a written 0 apart.
    const int first = m.captured(3).toInt();
    const int second = m.captured(4).toInt();

    Column c;
    c.name = name;
    c.nullable = !notNull;
    const Declared fallback{SqlType::NVarChar, 4000, 4000};
    Declared type = declaredTypes().value(base, fallback);
    if (base == u"TEXT")   // SQL Server's text only with the TEXT prefix: TEXT TEXT
        type = m.captured(1).isEmpty() ? fallback : Declared{SqlType::Text};
    c.type = type.type;
    switch (c.type) {
    case SqlType::Numeric:
    case SqlType::Decimal:
        // An unusable precision becomes 18, and the scale never exceeds the precision:
        // NUMERIC(40,2) becomes (18,2) and NUMERIC(5,9) becomes (5,5). Without a scale it is 0.
        c.precision = first >= 1 && first <= 38 ? first : 18;
        c.scale = qMin(second, c.precision);
        break;
    case SqlType::Float:
        if (sized && first >= 1 && first <= 24)
            c.type = SqlType::Real;
        break;
    case SqlType::Time:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset:
        // TIME and TIME(0) both leave first at 0; sized tells them apart, so the former gets 7 and
        // the latter keeps 0.
        c.scale = sized && !max && first <= 7 ? first : 7;
        break;
    default:
        break;
    }
    if (type.defaultLength > 0) {
        const bool maxAllowed = c.type == SqlType::NVarChar || c.type == SqlType::VarChar
                                || c.type == SqlType::VarBinary;
        // A length that is 0 or above the type's largest falls back to the default rather than
        // being cut to the limit: CHAR(9000) becomes CHAR(1). MAX on a type that has no such form
        // ends there too, so NCHAR(MAX) becomes NCHAR(1).
        c.length = max && maxAllowed                        ? Column::maxLength
                   : sized && first > 0 && first <= type.largest ? first
                                                                 : type.defaultLength;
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
        // In table_info's rows, column 1 is the name, 2 the declared type and 3 the NOT NULL flag.
        Column column = fromDeclaredType(text(1), text(2), sqlite3_column_int(s, 3) != 0);
        column.table = table;
        columns.append(column);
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
    // The size comes in bytes, and a UTF-16 unit takes two. Numbers are turned into text by SQLite
    // here.
    return QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, index)),
                   sqlite3_column_bytes16(stmt, index) / 2);
}

// The statement must be on a row. Each success appends exactly one value, which keeps the row in
// step with its columns, so a new SqlType needs a case here.
std::optional<SqlError> putValue(ResultSet &rows, const Column &column, sqlite3_stmt *stmt,
                                 int index)
{
    // Taken before any value is read, since SQLite leaves the type undefined once a read has
    // converted the value. NULL is dealt with first, so the converters need not expect it.
    const int storage = sqlite3_column_type(stmt, index);
    if (storage == SQLITE_NULL) {
        rows.putNull();
        return std::nullopt;
    }
    switch (column.type) {
    case SqlType::Int:
    case SqlType::Bit:
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::BigInt:
        return putInteger(rows, column, stmt, index);
    case SqlType::NVarChar:
        // Text for a column of limited length goes straight from SQLite's UTF-16 buffer, without a
        // QString in between. Blobs need decoding first, and MAX columns go through putText().
        if (storage == SQLITE_BLOB || column.length == Column::maxLength) {
            rows.putText(storedText(stmt, index));
        } else {
            const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(stmt, index));
            rows.putNVarChar(text, sqlite3_column_bytes16(stmt, index) / 2);
        }
        break;
    case SqlType::VarChar:
    case SqlType::Char:
    case SqlType::NChar:
    case SqlType::Text:
    case SqlType::NText:
    case SqlType::Xml:
        rows.putText(storedText(stmt, index));
        break;
    case SqlType::Numeric:
    case SqlType::Decimal: {
        const auto value = numeric::parse(storedText(stmt, index), column.scale);
        if (!value)
            return SqlError{8114, 16, QStringLiteral("Error converting data type nvarchar "
                                                     "to numeric.")};
        // The precision counts all digits, decimals included: 1234.5 in a NUMERIC(5,2) is 123450
        // at scale 2, six digits, and gives 8115.
        if (!numeric::fits(*value, column.precision))
            return SqlError{8115, 16, QStringLiteral("Arithmetic overflow error converting "
                                                     "nvarchar to data type numeric.")};
        rows.putNumeric(*value);
        break;
    }
    case SqlType::Float:
    case SqlType::Real:
        rows.putFloat(sqlite3_column_double(stmt, index));
        break;
    case SqlType::Money:
    case SqlType::SmallMoney:
        return putMoney(rows, column, stmt, index);
    case SqlType::Date:
    case SqlType::Time:
    case SqlType::DateTime:
    case SqlType::SmallDateTime:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset:
        return putMoment(rows, column, stmt, index);
    case SqlType::UniqueIdentifier: {
        const QUuid guid = QUuid::fromString(storedText(stmt, index).trimmed());
        // QUuid is null both for text it cannot read and for the all-zero id, so a null result
        // alone does not mean an error.
        if (guid.isNull() && !storedText(stmt, index).trimmed().startsWith(u"00000000"))
            return SqlError{8169, 16, QStringLiteral("Conversion failed when converting from a "
                                                     "character string to uniqueidentifier.")};
        rows.putGuid(guid);
        break;
    }
    case SqlType::Binary:
    case SqlType::VarBinary:
        return putBytes(rows, stmt, index);
    }
    return std::nullopt;
}

} // namespace tds::sqlitecolumns
