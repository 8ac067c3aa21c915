#pragma once

#include "tdsserver/ResultSet.h"
#include "tdsserver/Temporal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <QUuid>

// How a column's type and its values go on the wire (TYPE_INFO and the value
// forms of the TDS 7.4 data types), appended to a token stream.
//   nullable INT family, BIT, REAL/FLOAT, MONEY/SMALLMONEY, DATETIME/SMALLDATETIME:
//     the N types (INTN, BITN, FLTN, MONEYN, DATETIMN) with a length byte before
//     each value; NOT NULL: the fixed-length types, value bytes only
//   NUMERIC/DECIMAL, DATE, TIME(n), DATETIME2(n), DATETIMEOFFSET(n), UNIQUEIDENTIFIER:
//     always their N types
//   CHAR, VARCHAR, NCHAR, NVARCHAR, BINARY, VARBINARY up to 8,000 bytes: USHORT
//     length + bytes; (MAX) and XML: partially length-prefixed, in chunks
//   TEXT, NTEXT: text pointer, timestamp, LONG length + bytes
// Character types other than N... are in code page 1252 (the collation's).
namespace tds::encoding {

// Bytes of a (MAX) or XML value per chunk.
inline constexpr qsizetype plpChunkBytes = 8000;

void appendTypeInfo(QByteArray &out, const Column &column);

void appendNull(QByteArray &out, const Column &column);
// BIT (non-zero is 1), TINYINT, SMALLINT, INT, BIGINT; value already in range.
void appendInteger(QByteArray &out, const Column &column, qint64 value);
void appendFloat(QByteArray &out, const Column &column, double value);
// MONEY, SMALLMONEY: the amount in ten-thousandths, already in range.
void appendMoney(QByteArray &out, const Column &column, qint64 tenThousandths);
// DATE ... DATETIMEOFFSET: a moment already fitted to the column (temporal::fitted).
void appendMoment(QByteArray &out, const Column &column, const temporal::Moment &moment);
void appendGuid(QByteArray &out, const QUuid &guid);
// Character types; CHAR and NCHAR padded with spaces to their length, others cut to
// it, TEXT, NTEXT and (MAX) cut to textSize bytes.
void appendCharacters(QByteArray &out, const Column &column, QStringView text,
                      qint64 textSize);
// BINARY (padded with zeros), VARBINARY, VARBINARY(MAX) (cut to textSize bytes).
void appendBytes(QByteArray &out, const Column &column, QByteArrayView bytes,
                 qint64 textSize);

// The byte of a character of code page 1252, '?' for one it lacks.
[[nodiscard]] char toCp1252(char16_t c);

} // namespace tds::encoding
