#pragma once

#include <QString>

namespace tds {

// The SQL Server types a column of a result can have.
enum class SqlType {
    Int, NVarChar, VarChar, Numeric, Float,
    Bit, TinyInt, SmallInt, BigInt, Real, Money, SmallMoney, Decimal,
    Date, Time, DateTime, SmallDateTime, DateTime2, DateTimeOffset, UniqueIdentifier,
    Char, NChar, Text, NText, Binary, VarBinary, Xml,
};

struct Column
{
    static constexpr int maxLength = -1;   // the length of a (MAX) type

    QString name;
    SqlType type = SqlType::Int;
    // Characters of CHAR, VARCHAR, NCHAR and NVARCHAR, bytes of BINARY and
    // VARBINARY; maxLength for (MAX).
    int length = 0;
    int precision = 0;   // NUMERIC, DECIMAL
    // NUMERIC, DECIMAL; the decimals of a second of TIME, DATETIME2, DATETIMEOFFSET.
    int scale = 0;
    bool nullable = true;
    QString table = {};   // where TEXT and NTEXT values come from (their type info names it)
};

} // namespace tds
