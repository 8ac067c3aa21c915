/*
 * Fetches one result column over ODBC and turns its values into what ColumnValues stores. The
 * constructor asks the driver about the column and settles the C type and the bytes per value, on
 * which everything after it relies. Values then arrive in one of two ways: bind gives the driver
 * arrays that a fetch fills and appendBound empties, or appendData reads the current row's value
 * with SQLGetData. Both ways meet in appendBytes for the fixed-size types and decimals, so these
 * are stored alike however they were read.
 */
#include "data/ColumnBuffer.h"

#include "data/CivilTime.h"
#include "data/DatabaseError.h"
#include "data/OdbcDiagnostics.h"
#include "data/ValueText.h"

#include "data/OdbcApi.h"

#include <cstring>

namespace {

// Texts up to NVARCHAR(4000) and binary values up to VARBINARY(8000) are bound;
// longer ones (VARCHAR(8000), the MAX types, XML) are read piecewise with SQLGetData.
constexpr SQLLEN longestBoundText = 4000;
constexpr SQLULEN longestBoundBinary = 8000;
// Counts code units without the terminator, for which appendWideData adds one more; binary chunks
// have none.
constexpr SQLLEN getDataChunkChars = 4096;
constexpr SQLLEN getDataChunkBytes = 8192;

// SQL Server's own types as its ODBC drivers report them.
constexpr SQLSMALLINT sqlSsXml = -152;
constexpr SQLSMALLINT sqlSsTime2 = -154;
constexpr SQLSMALLINT sqlSsTimestampOffset = -155;

// What the drivers write for SQL_C_BINARY of those types: the layouts of
// SQL_SS_TIME2_STRUCT and SQL_SS_TIMESTAMPOFFSET_STRUCT.
struct Time2
{
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER fraction;   // nanoseconds
};
// Three 2-byte fields, 2 bytes of padding and the 4-byte fraction: the driver's bytes are copied
// straight over this struct, so its size and field order must not change.
static_assert(sizeof(Time2) == 12);

struct TimestampOffset
{
    SQLSMALLINT year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER fraction;   // nanoseconds
    SQLSMALLINT timezoneHour;
    SQLSMALLINT timezoneMinute;
};
// Six 2-byte fields, the 4-byte fraction and two more 2-byte fields, with no padding.
static_assert(sizeof(TimestampOffset) == 20);

// Money comes as a DECIMAL; only its type name tells it apart.
bool isMoney(SQLHSTMT stmt, SQLUSMALLINT number)
{
    SQLWCHAR name[32] = {};
    SQLSMALLINT bytes = 0;
    // This call takes the buffer size in bytes. Holding back one SQLWCHAR of the zeroed array
    // keeps a terminator for fromUtf16. If the call fails, the column simply stays a Decimal.
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, number, SQL_DESC_TYPE_NAME, name,
                                        SQLSMALLINT(sizeof name - sizeof(SQLWCHAR)), &bytes,
                                        nullptr)))
        return false;
    const QString type = QString::fromUtf16(reinterpret_cast<const char16_t *>(name));
    return type.compare(u"money", Qt::CaseInsensitive) == 0
           || type.compare(u"smallmoney", Qt::CaseInsensitive) == 0;
}

// An unlisted type becomes Other, which is fetched as wide characters: the driver then does the
// conversion to text.
ColumnType columnType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT:
        return ColumnType::Bit;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return ColumnType::Integer;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return ColumnType::Decimal;
    case SQL_REAL:
        return ColumnType::Real;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ColumnType::Float;
    case SQL_TYPE_DATE:
        return ColumnType::Date;
    case sqlSsTime2:
        return ColumnType::Time;
    case SQL_TYPE_TIMESTAMP:
        return ColumnType::DateTime;
    case sqlSsTimestampOffset:
        return ColumnType::DateTimeOffset;
    case SQL_GUID:
        return ColumnType::Guid;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return ColumnType::Binary;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case sqlSsXml:
        return ColumnType::Text;
    default:
        return ColumnType::Other;
    }
}

// Division by 100 drops what is finer than a tick: 14:05:09 with 123,456,700 ns gives 50,709 *
// 10,000,000 + 1,234,567 = 507,091,234,567.
qint64 ticksOfDay(int hour, int minute, int second, SQLUINTEGER nanoseconds)
{
    return ((hour * 60 + minute) * 60 + second) * CivilTime::ticksPerSecond + nanoseconds / 100;
}

qint64 ticks(int year, int month, int day, qint64 ofDay)
{
    return CivilTime::dayNumber({year, month, day}) * CivilTime::ticksPerDay + ofDay;
}

// Copies instead of casting the pointer, because a char buffer need not be aligned for Struct. At
// least sizeof(Struct) bytes must be readable at data.
template <typename Struct>
Struct read(const char *data)
{
    Struct value{};
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Must come right after the failed call, as the next ODBC call on the statement replaces its
// diagnostics.
[[noreturn]] void throwStatementError(SQLHSTMT stmt)
{
    throw OdbcDiagnostics::toError(OdbcDiagnostics::read(SQL_HANDLE_STMT, stmt),
                                   QStringLiteral("Unable to read a value"));
}

} // namespace

// The statement must already have a result to describe. Throws when the driver cannot describe the
// column.
ColumnBuffer::ColumnBuffer(SQLHSTMT stmt, SQLUSMALLINT number)
    : m_number(number)
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimals = 0;
    SQLSMALLINT nullable = 0;
    // SQLDescribeColW counts the name buffer in characters, unlike SQLColAttributeW, which counts
    // bytes.
    if (!SQL_SUCCEEDED(SQLDescribeColW(stmt, number, name, SQLSMALLINT(std::size(name)),
                                       &nameLength, &sqlType, &columnSize, &decimals,
                                       &nullable))) {
        throwStatementError(stmt);
    }
    SQLLEN displaySize = 0;   // stays 0 (unknown: read piecewise) if the driver cannot tell
    SQLColAttributeW(stmt, number, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &displaySize);

    // The driver reports the full length even of a name it cut, so the length is capped at the 255
    // characters that fit.
    const qsizetype nameChars = std::min<qsizetype>(nameLength, std::size(name) - 1);
    m_column.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), nameChars);
    m_column.type = columnType(sqlType);
    if (sqlType == SQL_DECIMAL && isMoney(stmt, number))
        m_column.type = ColumnType::Money;
    switch (m_column.type) {
    case ColumnType::Integer:
    // All integer widths are widened to 64 bits by the driver, which leaves appendBytes a single
    // case.
    case ColumnType::Bit:
        m_cType = SQL_C_SBIGINT;
        m_elementBytes = sizeof(SQLBIGINT);
        break;
    case ColumnType::Float:
    case ColumnType::Real:
        m_cType = SQL_C_DOUBLE;
        m_elementBytes = sizeof(double);
        break;
    case ColumnType::Decimal:
    case ColumnType::Money:
        m_column.scale = decimals;
        m_cType = SQL_C_CHAR;
        // The spare 4 can be needed in full: -0.12 in a decimal(2,2) takes 5 characters and a
        // terminator, exactly 2 + 4.
        m_elementBytes = SQLLEN(columnSize) + 4;   // sign, zero, point, terminator
        break;
    case ColumnType::Date:
        m_cType = SQL_C_TYPE_DATE;
        m_elementBytes = sizeof(SQL_DATE_STRUCT);
        break;
    case ColumnType::DateTime:
        m_column.scale = decimals;
        m_cType = SQL_C_TYPE_TIMESTAMP;
        m_elementBytes = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    case ColumnType::Time:
        m_column.scale = decimals;
        m_cType = SQL_C_BINARY;
        m_elementBytes = sizeof(Time2);
        break;
    case ColumnType::DateTimeOffset:
        m_column.scale = decimals;
        m_cType = SQL_C_BINARY;
        m_elementBytes = sizeof(TimestampOffset);
        break;
    case ColumnType::Guid:
        m_cType = SQL_C_GUID;
        m_elementBytes = sizeof(SQLGUID);
        break;
    case ColumnType::Binary:
        m_cType = SQL_C_BINARY;
        // A size of 0 or above the limit sets no width here; such values are read in pieces by
        // appendBinaryData.
        if (columnSize > 0 && columnSize <= longestBoundBinary)
            m_elementBytes = SQLLEN(columnSize);
        break;
    case ColumnType::Text:
    case ColumnType::Other:
        m_cType = SQL_C_WCHAR;
        // The width includes the terminator the driver writes: a display size of 50 gives 51 code
        // units, or 102 bytes.
        if (displaySize > 0 && displaySize <= longestBoundText)
            m_elementBytes = (displaySize + 1) * SQLLEN(sizeof(SQLWCHAR));
        break;
    }
}

// What one row of this column takes in the bound arrays: the value and its length indicator.
SQLLEN ColumnBuffer::rowBytes() const
{
    return m_elementBytes + SQLLEN(sizeof(SQLLEN));
}

// The value of row r lies at r * m_elementBytes, its length or null mark in m_indicators[r].
// SQLBindCol keeps both pointers, so neither array may be replaced or freed while a fetch can
// still write to it. The caller has to check the returned code.
SQLRETURN ColumnBuffer::bind(SQLHSTMT stmt, SQLULEN rows)
{
    // Left uninitialised: the driver writes what is read back, and a result of few
    // rows (a batch may hold thousands) touches only the pages it fills.
    m_data = std::make_unique_for_overwrite<char[]>(size_t(m_elementBytes) * rows);
    m_indicators.assign(rows, 0);
    return SQLBindCol(stmt, m_number, m_cType, m_data.get(), m_elementBytes,
                      m_indicators.data());
}

// rows is the number of rows actually fetched and may not exceed the number bound; entries beyond
// it hold nothing the driver wrote.
void ColumnBuffer::appendBound(SQLULEN rows, ColumnValues &values, BlockPool &pool) const
{
    // The part of each slot that the driver's terminator takes and a value cannot use.
    const SQLLEN terminator = m_cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR))
                              : m_cType == SQL_C_CHAR ? 1 : 0;
    const char *data = m_data.get();
    for (SQLULEN row = 0; row < rows; ++row, data += m_elementBytes) {
        const SQLLEN length = m_indicators[row];
        if (length == SQL_NULL_DATA) {
            values.appendNull(pool);
            continue;
        }
        // The driver cuts a value that does not fit but reports its full length, so a 102-byte
        // slot holds 100 bytes of text and a larger length means data was lost. SQL_NO_TOTAL is
        // negative and would pass the size comparison, hence its own test.
        if (length == SQL_NO_TOTAL || length > m_elementBytes - terminator) {
            throw DatabaseError(
                QStringLiteral("The value in column '%1' is longer than the server announced")
                    .arg(m_column.name));
        }
        appendBytes(data, length, values, pool);
    }
}

// The caller must have dealt with null already. length matters only for decimals, money, binary
// and text; the other cases read a whole struct or number. Dates become day numbers, times and
// DateTime become ticks, while DateTimeOffset and Guid are stored as text.
void ColumnBuffer::appendBytes(const char *data, SQLLEN length, ColumnValues &values,
                               BlockPool &pool) const
{
    switch (m_column.type) {
    case ColumnType::Integer:
    case ColumnType::Bit:
        values.appendInteger(read<SQLBIGINT>(data), pool);
        return;
    case ColumnType::Float:
    case ColumnType::Real:
        values.appendFloat(read<double>(data), pool);
        return;
    case ColumnType::Decimal:
        values.appendText(ValueText::decimal(QByteArrayView(data, length)), pool);
        return;
    case ColumnType::Money:
        values.appendText(ValueText::money(QByteArrayView(data, length)), pool);
        return;
    case ColumnType::Date: {
        const auto d = read<SQL_DATE_STRUCT>(data);
        values.appendInteger(CivilTime::dayNumber({d.year, d.month, d.day}), pool);
        return;
    }
    case ColumnType::DateTime: {
        const auto t = read<SQL_TIMESTAMP_STRUCT>(data);
        values.appendInteger(
            ticks(t.year, t.month, t.day, ticksOfDay(t.hour, t.minute, t.second, t.fraction)),
            pool);
        return;
    }
    case ColumnType::Time: {
        const auto t = read<Time2>(data);
        values.appendInteger(ticksOfDay(t.hour, t.minute, t.second, t.fraction), pool);
        return;
    }
    case ColumnType::DateTimeOffset: {
        const auto t = read<TimestampOffset>(data);
        const qint64 local =
            ticks(t.year, t.month, t.day, ticksOfDay(t.hour, t.minute, t.second, t.fraction));
        // Hour and minute of the offset carry the same sign, so -05:30 arrives as -5 and -30 and
        // gives -330.
        values.appendText(ValueText::dateTimeOffset(local, m_column.scale,
                                                    t.timezoneHour * 60 + t.timezoneMinute),
                          pool);
        return;
    }
    case ColumnType::Guid: {
        const auto g = read<SQLGUID>(data);
        values.appendText(ValueText::guid(g.Data1, g.Data2, g.Data3, g.Data4), pool);
        return;
    }
    case ColumnType::Binary:
        values.appendBytes(QByteArrayView(data, length), pool);
        return;
    case ColumnType::Text:
    case ColumnType::Other:
        break;
    }
    // Raw code units: no byte-order-mark handling, surrogate halves kept as sent.
    values.appendText(QStringView(reinterpret_cast<const char16_t *>(data),
                                  qsizetype(length / SQLLEN(sizeof(SQLWCHAR)))),
                      pool);
}

// Reads the value of the current row. False means it would take more than roomBytes; nothing was
// appended then, and this column is a value short. Only long text and binary values are measured,
// the others always give true.
bool ColumnBuffer::appendData(SQLHSTMT stmt, ColumnValues &values, BlockPool &pool,
                              qint64 roomBytes) const
{
    if (m_cType == SQL_C_WCHAR)
        return appendWideData(stmt, values, pool, roomBytes);
    if (m_column.type == ColumnType::Binary)
        return appendBinaryData(stmt, values, pool, roomBytes);
    // Room for the longest value that gets here: a decimal of 38 digits needs 38 + 4 = 42 bytes.
    char data[80] = {};
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt, m_number, m_cType, data, sizeof data, &length)))
        throwStatementError(stmt);
    // Tested first, since length is a mark and not a size for null. Decimals are then measured by
    // their terminator, the rest by the driver's length.
    if (length == SQL_NULL_DATA)
        values.appendNull(pool);
    else
        appendBytes(data, m_cType == SQL_C_CHAR ? SQLLEN(std::strlen(data)) : length, values,
                    pool);
    return true;
}

// Each SQLGetData call on the same column continues where the last one stopped, so the text is
// gathered here and stored only once it is complete.
bool ColumnBuffer::appendWideData(SQLHSTMT stmt, ColumnValues &values, BlockPool &pool,
                                  qint64 roomBytes) const
{
    QString text;
    std::vector<SQLWCHAR> chunk(getDataChunkChars + 1);
    const SQLLEN chunkBytes = SQLLEN(chunk.size() * sizeof(SQLWCHAR));
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt, m_number, SQL_C_WCHAR, chunk.data(), chunkBytes,
                                        &length);
        // The value was already handed over in full by the calls before.
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throwStatementError(stmt);
        if (length == SQL_NULL_DATA) {
            values.appendNull(pool);
            return true;
        }
        // length is what was left before this call, not what was copied. A text of 5000 characters
        // first reports 10,000 bytes, more than the 8192 that fit, so 4096 code units are taken;
        // the second call reports 1808 bytes, the last 904.
        const bool partial =
            length == SQL_NO_TOTAL || length > chunkBytes - SQLLEN(sizeof(SQLWCHAR));
        const SQLLEN bytes = partial ? chunkBytes - SQLLEN(sizeof(SQLWCHAR)) : length;
        text += QStringView(reinterpret_cast<const char16_t *>(chunk.data()),
                            qsizetype(bytes / SQLLEN(sizeof(SQLWCHAR))));
        // Checked after every chunk, so a huge value is given up at most one chunk past the bound.
        // The rest of it stays unread on the statement.
        if (text.size() * qint64(sizeof(char16_t)) > roomBytes)
            return false;
        if (!partial)
            break;
    }
    values.appendText(text, pool);
    return true;
}

// Works as appendWideData does, except that binary data has no terminator and a chunk is filled to
// its last byte.
bool ColumnBuffer::appendBinaryData(SQLHSTMT stmt, ColumnValues &values, BlockPool &pool,
                                    qint64 roomBytes) const
{
    QByteArray bytes;
    std::vector<char> chunk(getDataChunkBytes);
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt, m_number, SQL_C_BINARY, chunk.data(),
                                        SQLLEN(chunk.size()), &length);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throwStatementError(stmt);
        if (length == SQL_NULL_DATA) {
            values.appendNull(pool);
            return true;
        }
        // For 20,000 bytes the calls report 20,000, 11,808 and 3616; the first two fill the chunk,
        // the third ends the value.
        const bool partial = length == SQL_NO_TOTAL || length > SQLLEN(chunk.size());
        bytes.append(chunk.data(), partial ? qsizetype(chunk.size()) : qsizetype(length));
        // Held as a code unit a byte.
        if (bytes.size() * qint64(sizeof(char16_t)) > roomBytes)
            return false;
        if (!partial)
            break;
    }
    // A value of no bytes also arrives here and is stored as empty, distinct from null.
    values.appendBytes(bytes, pool);
    return true;
}
