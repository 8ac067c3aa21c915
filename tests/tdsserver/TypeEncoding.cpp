/*
 * Turns column types and values into the bytes of a TDS token stream. appendTypeInfo() describes
 * the column once, and the other append functions each write one value in the form that
 * description promised, so the two sides must agree on length bytes, sizes and nullability. Both
 * sides take these from the same small helpers, such as fixedSize(), isMax() and isPlp(). Values
 * are expected to fit their column already, except text and binary, which are cut or padded here.
 */
#include "tdsserver/TypeEncoding.h"

#include "tdsserver/Numeric.h"
#include "tdsserver/TdsTokens.h"
#include "tdsserver/TdsWire.h"

#include <cstring>

namespace tds::encoding {

using namespace wire;

namespace {

// Code page 1252 bytes 0x80..0x9F; 0 where the page has no character.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

constexpr quint16 maxMarker = 0xFFFF;
// Stands in the place of the total length, so a NULL differs from an empty value, whose total is
// 0.
constexpr quint64 plpNull = ~quint64(0);
// The largest text and ntext values, in bytes, as the type info gives them.
constexpr quint32 textMaxBytes = 0x7FFFFFFF;
constexpr quint32 ntextMaxBytes = 0x7FFFFFFE;

bool isMax(const Column &c)
{
    return c.length == Column::maxLength;
}

// XML has this form whatever its length; the other three only as (MAX).
bool isPlp(const Column &c)
{
    return c.type == SqlType::Xml
           || (isMax(c) && (c.type == SqlType::VarChar || c.type == SqlType::NVarChar
                            || c.type == SqlType::VarBinary));
}

bool isLegacyLong(const Column &c)
{
    return c.type == SqlType::Text || c.type == SqlType::NText;
}

bool isUnicode(const Column &c)
{
    return c.type == SqlType::NVarChar || c.type == SqlType::NChar
           || c.type == SqlType::NText || c.type == SqlType::Xml;
}

// Bytes of a value of a fixed-size type: 1, 2, 4 or 8.
int fixedSize(const Column &c)
{
    // The default covers BIGINT, FLOAT, MONEY and DATETIME. It also catches types without a fixed
    // size, so ask only for those fixedType() knows.
    switch (c.type) {
    case SqlType::Bit:
    case SqlType::TinyInt:
        return 1;
    case SqlType::SmallInt:
        return 2;
    case SqlType::Int:
    case SqlType::Real:
    case SqlType::SmallMoney:
    case SqlType::SmallDateTime:
        return 4;
    default:
        return 8;
    }
}

// TYPE_INFO bytes: nullable form, NOT NULL form.
struct FixedType
{
    quint8 nullable;
    quint8 notNull;
};

// Types that share a nullable byte are told apart by the length after it: 0x26 with 2 is SMALLINT,
// with 8 BIGINT. {0, 0} means the type has no fixed-length form, which appendTypeInfo() tests for.
FixedType fixedType(const Column &c)
{
    switch (c.type) {
    case SqlType::Bit:
        return {0x68, 0x32};
    case SqlType::TinyInt:
        return {0x26, 0x30};
    case SqlType::SmallInt:
        return {0x26, 0x34};
    case SqlType::Int:
        return {0x26, 0x38};
    case SqlType::BigInt:
        return {0x26, 0x7F};
    case SqlType::Real:
        return {0x6D, 0x3B};
    case SqlType::Float:
        return {0x6D, 0x3E};
    case SqlType::Money:
        return {0x6E, 0x3C};
    case SqlType::SmallMoney:
        return {0x6E, 0x7A};
    case SqlType::DateTime:
        return {0x6F, 0x3D};
    case SqlType::SmallDateTime:
        return {0x6F, 0x3A};
    default:
        return {0, 0};
    }
}

// Bytes of the time part of TIME, DATETIME2 and DATETIMEOFFSET of this scale.
int timeBytes(int scale)
{
    // The smallest size that holds a day's units: scale 2 has 8,640,000 of them, which fit 3
    // bytes; scale 3 has 86,400,000, which need 4; scale 5 has 8,640,000,000, which need 5.
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

// Higher bytes are dropped, which keeps negative numbers right in two's complement: -2 in 2 bytes
// is FE FF.
void putLittleEndian(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i, value >>= 8)
        out.append(char(value & 0xFF));
}

// A NOT NULL column has no length byte, as its type alone gives the size.
void appendFixedLength(QByteArray &out, const Column &c)
{
    if (c.nullable)
        putU8(out, quint8(fixedSize(c)));
}

// Partially length-prefixed: total length, chunks, a chunk of length 0.
void appendPlp(QByteArray &out, QByteArrayView bytes)
{
    putU64(out, quint64(bytes.size()));
    // 20,000 bytes go as chunks of 8,000, 8,000 and 4,000. An empty value skips the loop and has
    // only the total 0 and the closing 0.
    for (qsizetype at = 0; at < bytes.size(); at += plpChunkBytes) {
        const qsizetype chunk = qMin(plpChunkBytes, bytes.size() - at);
        putU32(out, quint32(chunk));
        out.append(bytes.data() + at, chunk);
    }
    putU32(out, 0);
}

// TEXT and NTEXT: a text pointer, its timestamp, then the value.
void appendLegacyLong(QByteArray &out, QByteArrayView bytes)
{
    // The pointer's length; appendNull() writes 0 in this place instead.
    putU8(out, 16);
    out.append(16, '\x01');   // the pointer; a client only passes it back
    out.append(8, '\0');      // the timestamp
    putU32(out, quint32(bytes.size()));
    out.append(bytes.data(), bytes.size());
}

// The value's bytes on the wire: UTF-16LE or code page 1252, n characters at most.
QByteArray characterBytes(const Column &c, QStringView text)
{
    QByteArray bytes;
    if (isUnicode(c)) {
        // The UTF-16 units are copied as they lie in memory, which is the wire's order only on a
        // little-endian machine.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    } else {
        bytes.reserve(text.size());
        // One byte for each UTF-16 unit, so a character outside the basic plane becomes two
        // question marks.
        for (const QChar ch : text)
            bytes.append(toCp1252(ch.unicode()));
    }
    return bytes;
}

} // namespace

// Below 0x80 and from 0xA0 to 0xFF the page agrees with Unicode. The rest is searched in the
// table, where the index gives the byte: U+20AC is at 0, so 0x80.
char toCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (cp1252High[i] == c && c != 0)
            return char(0x80 + i);
    }
    return '?';
}

void appendTypeInfo(QByteArray &out, const Column &c)
{
    const FixedType fixed = fixedType(c);
    if (fixed.nullable != 0) {
        if (c.nullable) {
            putU8(out, fixed.nullable);
            putU8(out, quint8(fixedSize(c)));
        } else {
            putU8(out, fixed.notNull);
        }
        return;
    }
    // The length goes in bytes, so NVARCHAR(50) gives 100, while a (MAX) column gives the marker.
    const auto sized = [&](quint8 type, int unit) {
        putU8(out, type);
        putU16(out, isMax(c) ? maxMarker : quint16(c.length * unit));
    };
    switch (c.type) {
    case SqlType::Numeric:
    case SqlType::Decimal:
        putU8(out, c.type == SqlType::Numeric ? 0x6C : 0x6A);
        putU8(out, quint8(numeric::wireSize(c.precision)));
        putU8(out, quint8(c.precision));
        putU8(out, quint8(c.scale));
        return;
    case SqlType::Date:
        putU8(out, 0x28);
        return;
    case SqlType::Time:
        putU8(out, 0x29);
        putU8(out, quint8(c.scale));
        return;
    case SqlType::DateTime2:
        putU8(out, 0x2A);
        putU8(out, quint8(c.scale));
        return;
    case SqlType::DateTimeOffset:
        putU8(out, 0x2B);
        putU8(out, quint8(c.scale));
        return;
    case SqlType::UniqueIdentifier:
        putU8(out, 0x24);
        putU8(out, 16);
        return;
    case SqlType::Char:
        sized(0xAF, 1);
        break;
    case SqlType::VarChar:
        sized(0xA7, 1);
        break;
    case SqlType::NChar:
        sized(0xEF, 2);
        break;
    case SqlType::NVarChar:
        sized(0xE7, 2);
        break;
    case SqlType::Binary:
        sized(0xAD, 1);
        return;
    case SqlType::VarBinary:
        sized(0xA5, 1);
        return;
    case SqlType::Text:
    case SqlType::NText: {
        putU8(out, c.type == SqlType::Text ? 0x23 : 0x63);
        putU32(out, c.type == SqlType::Text ? textMaxBytes : ntextMaxBytes);
        out.append(tokens::collation, 5);
        // The table the values come from, in parts.
        const QStringList parts = c.table.isEmpty()
                                      ? QStringList()
                                      : QStringList{QStringLiteral("dbo"), c.table};
        // The count comes first: 0 without a table name, else 2 for the schema and the table.
        putU8(out, quint8(parts.size()));
        for (const QString &part : parts)
            putUsVarchar(out, part);
        return;
    }
    case SqlType::Xml:
        putU8(out, 0xF1);
        putU8(out, 0);   // no schema collection
        return;
    default:
        Q_UNREACHABLE();
    }
    // Only the character types that break out of the switch get here; binary types return earlier,
    // having no collation.
    out.append(tokens::collation, 5);
}

void appendNull(QByteArray &out, const Column &c)
{
    Q_ASSERT(c.nullable);
    // Tested before the plain types, since a (MAX) column has the same SqlType as a short one but
    // an 8-byte NULL.
    if (isPlp(c))
        putU64(out, plpNull);
    else if (isLegacyLong(c))
        putU8(out, 0);   // no text pointer
    else if (c.type == SqlType::Char || c.type == SqlType::VarChar || c.type == SqlType::NChar
             || c.type == SqlType::NVarChar || c.type == SqlType::Binary
             || c.type == SqlType::VarBinary)
        putU16(out, 0xFFFF);
    else
        putU8(out, 0);
}

void appendInteger(QByteArray &out, const Column &c, qint64 value)
{
    appendFixedLength(out, c);
    // For BIT, a value such as 5 is sent as 1.
    putLittleEndian(out, c.type == SqlType::Bit ? quint64(value != 0) : quint64(value),
                    fixedSize(c));
}

void appendFloat(QByteArray &out, const Column &c, double value)
{
    appendFixedLength(out, c);
    if (c.type == SqlType::Real) {
        const auto single = float(value);
        quint32 bits = 0;
        // The bits are copied, not converted, after the value is narrowed to the column's 4 bytes.
        std::memcpy(&bits, &single, sizeof bits);
        putU32(out, bits);
        return;
    }
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putU64(out, bits);
}

void appendMoney(QByteArray &out, const Column &c, qint64 tenThousandths)
{
    appendFixedLength(out, c);
    if (c.type == SqlType::SmallMoney) {
        putU32(out, quint32(qint32(tenThousandths)));
        return;
    }
    // The high half first.
    putU32(out, quint32(quint64(tenThousandths) >> 32));
    // 500,000 units of money are 5,000,000,000 ten-thousandths: high half 1, low half 705,032,704.
    putU32(out, quint32(quint64(tenThousandths) & 0xFFFFFFFFu));
}

void appendMoment(QByteArray &out, const Column &c, const temporal::Moment &m)
{
    using namespace temporal;
    switch (c.type) {
    case SqlType::DateTime: {
        appendFixedLength(out, c);
        putU32(out, quint32(m.days - daysFromCivil(1900, 1, 1)));
        // Ticks are 100 ns, so a second, 10,000,000 of them, gives 300. The 50,000 added rounds to
        // the nearest: 33,333 ticks give 1, not 0.
        putU32(out, quint32((m.ticks * 3 + 50'000) / 100'000));   // 300ths of a second
        return;
    }
    case SqlType::SmallDateTime:
        appendFixedLength(out, c);
        putU16(out, quint16(m.days - daysFromCivil(1900, 1, 1)));
        // Whole minutes only; seconds left in the moment are dropped.
        putU16(out, quint16(m.ticks / ticksPerMinute));
        return;
    case SqlType::Date:
        putU8(out, 3);
        putLittleEndian(out, quint64(m.days), 3);
        return;
    default:
        break;
    }
    // TIME, DATETIME2, DATETIMEOFFSET: units of 10^-scale s, then the day, UTC for
    // DATETIMEOFFSET, then its offset.
    qint64 utc = m.days * ticksPerDay + m.ticks;
    // Day and time are one number here so that the offset can move both: 01:00 at +120 minutes
    // becomes 23:00 of the day before.
    if (c.type == SqlType::DateTimeOffset)
        utc -= m.offsetMinutes * ticksPerMinute;
    // Ticks in one unit of the column's scale: 1 for scale 7, 10,000 for scale 3.
    qint64 unit = 1;
    for (int i = c.scale; i < 7; ++i)
        unit *= 10;
    const int bytes = timeBytes(c.scale);
    const bool withDate = c.type != SqlType::Time;
    const bool withOffset = c.type == SqlType::DateTimeOffset;
    // DATETIMEOFFSET(7) gives 5 + 3 + 2 = 10, TIME(0) just 3.
    putU8(out, quint8(bytes + (withDate ? 3 : 0) + (withOffset ? 2 : 0)));
    putLittleEndian(out, quint64(utc % ticksPerDay / unit), bytes);
    if (withDate)
        putLittleEndian(out, quint64(utc / ticksPerDay), 3);
    if (withOffset)
        putU16(out, quint16(qint16(m.offsetMinutes)));
}

void appendGuid(QByteArray &out, const QUuid &guid)
{
    // Written for NOT NULL columns too, as the type info has one form for both.
    putU8(out, 16);
    putU32(out, guid.data1);
    putU16(out, guid.data2);
    putU16(out, guid.data3);
    out.append(reinterpret_cast<const char *>(guid.data4), 8);
}

void appendCharacters(QByteArray &out, const Column &c, QStringView text, qint64 textSize)
{
    if (!isMax(c) && !isLegacyLong(c) && c.type != SqlType::Xml)
        text = text.first(qMin<qsizetype>(text.size(), c.length));
    QByteArray bytes = characterBytes(c, text);
    if (c.type == SqlType::Char || c.type == SqlType::NChar) {
        // Not negative, since the text was cut to c.length above; "ab" in CHAR(5) gets three
        // spaces.
        const QString padding(c.length - text.size(), u' ');
        bytes += characterBytes(c, padding);
    }
    // A textSize of 4,097 leaves 4,096 bytes for an N type and 4,097 for the others.
    if (isMax(c) || isLegacyLong(c)) {
        // Cut at @@TEXTSIZE bytes, a whole character for the N types.
        const qint64 room = isUnicode(c) ? textSize / 2 * 2 : textSize;
        if (bytes.size() > room)
            bytes.truncate(qsizetype(room));
    }
    if (isPlp(c))
        appendPlp(out, bytes);
    else if (isLegacyLong(c))
        appendLegacyLong(out, bytes);
    else {
        putU16(out, quint16(bytes.size()));
        out += bytes;
    }
}

void appendBytes(QByteArray &out, const Column &c, QByteArrayView bytes, qint64 textSize)
{
    if (isMax(c)) {
        appendPlp(out, bytes.first(qMin<qsizetype>(bytes.size(), qsizetype(textSize))));
        return;
    }
    bytes = bytes.first(qMin<qsizetype>(bytes.size(), c.length));
    // Two bytes in BINARY(4) go with length 4 and two zeros; VARBINARY keeps its own length.
    const qsizetype padding = c.type == SqlType::Binary ? c.length - bytes.size() : 0;
    putU16(out, quint16(bytes.size() + padding));
    out.append(bytes.data(), bytes.size());
    out.append(padding, '\0');
}

} // namespace tds::encoding
