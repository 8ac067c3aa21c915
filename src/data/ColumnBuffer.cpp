#include "data/ColumnBuffer.h"

#include "data/DatabaseError.h"
#include "data/OdbcDiagnostics.h"
#include "data/ValueText.h"

#include "data/OdbcApi.h"

#include <cstring>

namespace {

// Texts up to NVARCHAR(4000) are bound; longer ones (VARCHAR(8000), the MAX
// types) are read piecewise with SQLGetData.
constexpr SQLLEN longestBoundText = 4000;
constexpr SQLLEN getDataChunkChars = 4096;

ColumnType columnType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return ColumnType::Integer;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return ColumnType::Decimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ColumnType::Float;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return ColumnType::Text;
    default:
        return ColumnType::Other;
    }
}

[[noreturn]] void throwStatementError(SQLHSTMT stmt)
{
    throw OdbcDiagnostics::toError(OdbcDiagnostics::read(SQL_HANDLE_STMT, stmt),
                                   QStringLiteral("Unable to read a value"));
}

} // namespace

ColumnBuffer::ColumnBuffer(SQLHSTMT stmt, SQLUSMALLINT number)
    : m_number(number)
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimals = 0;
    SQLSMALLINT nullable = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColW(stmt, number, name, SQLSMALLINT(std::size(name)),
                                       &nameLength, &sqlType, &columnSize, &decimals,
                                       &nullable))) {
        throwStatementError(stmt);
    }
    SQLLEN displaySize = 0;   // stays 0 (unknown: read piecewise) if the driver cannot tell
    SQLColAttributeW(stmt, number, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &displaySize);

    const qsizetype nameChars = std::min<qsizetype>(nameLength, std::size(name) - 1);
    m_column.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), nameChars);
    m_column.type = columnType(sqlType);
    switch (m_column.type) {
    case ColumnType::Integer:
        m_cType = SQL_C_SBIGINT;
        m_elementBytes = sizeof(SQLBIGINT);
        break;
    case ColumnType::Float:
        m_cType = SQL_C_DOUBLE;
        m_elementBytes = sizeof(double);
        break;
    case ColumnType::Decimal:
        m_column.scale = decimals;
        m_cType = SQL_C_CHAR;
        m_elementBytes = SQLLEN(columnSize) + 4;   // sign, zero, point, terminator
        break;
    case ColumnType::Text:
    case ColumnType::Other:
        m_cType = SQL_C_WCHAR;
        if (displaySize > 0 && displaySize <= longestBoundText)
            m_elementBytes = (displaySize + 1) * SQLLEN(sizeof(SQLWCHAR));
        break;
    }
}

SQLLEN ColumnBuffer::rowBytes() const
{
    return m_elementBytes + SQLLEN(sizeof(SQLLEN));
}

SQLRETURN ColumnBuffer::bind(SQLHSTMT stmt, SQLULEN rows)
{
    // Left uninitialised: the driver writes what is read back, and a result of few
    // rows (a batch may hold thousands) touches only the pages it fills.
    m_data = std::make_unique_for_overwrite<char[]>(size_t(m_elementBytes) * rows);
    m_indicators.assign(rows, 0);
    return SQLBindCol(stmt, m_number, m_cType, m_data.get(), m_elementBytes,
                      m_indicators.data());
}

void ColumnBuffer::appendBound(SQLULEN rows, ColumnValues &values, BlockPool &pool) const
{
    const SQLLEN terminator = m_cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR))
                              : m_cType == SQL_C_CHAR ? 1 : 0;
    const char *data = m_data.get();
    for (SQLULEN row = 0; row < rows; ++row, data += m_elementBytes) {
        const SQLLEN length = m_indicators[row];
        if (length == SQL_NULL_DATA) {
            values.appendNull(pool);
            continue;
        }
        if (length == SQL_NO_TOTAL || length > m_elementBytes - terminator) {
            throw DatabaseError(
                QStringLiteral("The value in column '%1' is longer than the server announced")
                    .arg(m_column.name));
        }
        appendBytes(data, length, values, pool);
    }
}

void ColumnBuffer::appendBytes(const char *data, SQLLEN length, ColumnValues &values,
                               BlockPool &pool) const
{
    switch (m_column.type) {
    case ColumnType::Integer: {
        SQLBIGINT value = 0;
        std::memcpy(&value, data, sizeof value);
        values.appendInteger(value, pool);
        return;
    }
    case ColumnType::Float: {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        values.appendFloat(value, pool);
        return;
    }
    case ColumnType::Decimal:
        values.appendText(ValueText::decimal(QByteArrayView(data, length)), pool);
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

void ColumnBuffer::appendData(SQLHSTMT stmt, ColumnValues &values, BlockPool &pool) const
{
    if (m_cType == SQL_C_WCHAR) {
        appendWideData(stmt, values, pool);
        return;
    }
    char data[80] = {};
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt, m_number, m_cType, data, sizeof data, &length)))
        throwStatementError(stmt);
    if (length == SQL_NULL_DATA)
        values.appendNull(pool);
    else
        appendBytes(data, m_cType == SQL_C_CHAR ? SQLLEN(std::strlen(data)) : length, values,
                    pool);
}

void ColumnBuffer::appendWideData(SQLHSTMT stmt, ColumnValues &values,
                                  BlockPool &pool) const
{
    QString text;
    std::vector<SQLWCHAR> chunk(getDataChunkChars + 1);
    const SQLLEN chunkBytes = SQLLEN(chunk.size() * sizeof(SQLWCHAR));
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt, m_number, SQL_C_WCHAR, chunk.data(), chunkBytes,
                                        &length);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throwStatementError(stmt);
        if (length == SQL_NULL_DATA) {
            values.appendNull(pool);
            return;
        }
        const bool partial =
            length == SQL_NO_TOTAL || length > chunkBytes - SQLLEN(sizeof(SQLWCHAR));
        const SQLLEN bytes = partial ? chunkBytes - SQLLEN(sizeof(SQLWCHAR)) : length;
        text += QStringView(reinterpret_cast<const char16_t *>(chunk.data()),
                            qsizetype(bytes / SQLLEN(sizeof(SQLWCHAR))));
        if (!partial)
            break;
    }
    values.appendText(text, pool);
}
