#pragma once

#include "data/ColumnValues.h"
#include "data/Query.h"

#include "data/OdbcApi.h"

#include <memory>
#include <vector>

// One column of a result: how it is described, the C type it is fetched as, and
// the block of values a row-array fetch fills (column-wise binding).
class ColumnBuffer
{
public:
    // Describes column number (1-based) of the statement's current result.
    ColumnBuffer(SQLHSTMT stmt, SQLUSMALLINT number);

    [[nodiscard]] const QueryColumn &column() const { return m_column; }

    // Too long for a bound buffer (MAX types): read with SQLGetData instead.
    [[nodiscard]] bool needsGetData() const { return m_elementBytes == 0; }

    // Bytes one row of the bound buffer takes.
    [[nodiscard]] SQLLEN rowBytes() const;

    // Allocates room for rows values and binds it. Returns the ODBC result.
    SQLRETURN bind(SQLHSTMT stmt, SQLULEN rows);

    // Appends the values of the first rows rows of the last block fetch. Throws
    // DatabaseError when the driver had to cut one short.
    void appendBound(SQLULEN rows, ColumnValues &values, BlockPool &pool) const;

    // Appends the value of the current row, read with SQLGetData. Returns false,
    // appending nothing, when the value alone would take more than roomBytes. Throws
    // DatabaseError with the statement's diagnostics.
    bool appendData(SQLHSTMT stmt, ColumnValues &values, BlockPool &pool,
                    qint64 roomBytes) const;

private:
    void appendBytes(const char *data, SQLLEN length, ColumnValues &values,
                     BlockPool &pool) const;
    bool appendWideData(SQLHSTMT stmt, ColumnValues &values, BlockPool &pool,
                        qint64 roomBytes) const;
    bool appendBinaryData(SQLHSTMT stmt, ColumnValues &values, BlockPool &pool,
                          qint64 roomBytes) const;

    QueryColumn m_column;
    SQLUSMALLINT m_number = 0;
    SQLSMALLINT m_cType = 0;
    SQLLEN m_elementBytes = 0;
    std::unique_ptr<char[]> m_data;
    std::vector<SQLLEN> m_indicators;
};
