#include "tdsserver/ResultSet.h"

#include "tdsserver/TdsTokens.h"
#include "tdsserver/TdsWire.h"

#include <cstring>

namespace tds {

using namespace wire;

// Code page 1252 bytes 0x80..0x9F; 0 where the page has no character.
static constexpr char16_t cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

static char toCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (cp1252High[i] == c && c != 0)
            return char(0x80 + i);
    }
    return '?';
}

void ResultSet::addColumn(const Column &column)
{
    m_columns.append(column);
}

const Column &ResultSet::current() const
{
    return m_columns.at(m_column);
}

void ResultSet::putNull()
{
    switch (current().type) {
    case SqlType::NVarChar:
    case SqlType::VarChar:
        putU16(m_rows, 0xFFFF);
        break;
    default:
        putU8(m_rows, 0);
    }
    ++m_column;
}

void ResultSet::putInt(qint64 value)
{
    if (current().nullable)
        putU8(m_rows, 4);
    putU32(m_rows, quint32(qint32(value)));
    ++m_column;
}

void ResultSet::putNVarChar(const char16_t *text, qsizetype length)
{
    length = qMin<qsizetype>(length, current().length);
    putU16(m_rows, quint16(length * 2));
    m_rows.append(reinterpret_cast<const char *>(text), length * 2);
    ++m_column;
}

void ResultSet::putNVarChar(const QString &text)
{
    putNVarChar(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

void ResultSet::putVarChar(const QString &text)
{
    const qsizetype length = qMin<qsizetype>(text.size(), current().length);
    putU16(m_rows, quint16(length));
    for (qsizetype i = 0; i < length; ++i)
        m_rows.append(toCp1252(text[i].unicode()));
    ++m_column;
}

void ResultSet::putNumeric(numeric::Scaled value)
{
    numeric::appendValue(m_rows, value, current().precision);
    ++m_column;
}

void ResultSet::putFloat(double value)
{
    putU8(m_rows, 8);
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    putU64(m_rows, bits);
    ++m_column;
}

void ResultSet::endRow()
{
    Q_ASSERT(m_column == m_columns.size());
    m_rowEnds.push_back(m_rows.size());
    m_column = 0;
}

static void appendTypeInfo(QByteArray &out, const Column &c)
{
    switch (c.type) {
    case SqlType::Int:
        if (c.nullable) {
            putU8(out, 0x26);
            putU8(out, 4);
        } else {
            putU8(out, 0x38);
        }
        break;
    case SqlType::NVarChar:
        putU8(out, 0xE7);
        putU16(out, quint16(c.length * 2));
        out.append(tokens::collation, 5);
        break;
    case SqlType::VarChar:
        putU8(out, 0xA7);
        putU16(out, quint16(c.length));
        out.append(tokens::collation, 5);
        break;
    case SqlType::Numeric:
        putU8(out, 0x6C);
        putU8(out, quint8(numeric::wireSize(c.precision)));
        putU8(out, quint8(c.precision));
        putU8(out, quint8(c.scale));
        break;
    case SqlType::Float:
        putU8(out, 0x6D);
        putU8(out, 8);
        break;
    }
}

TdsReply ResultSet::reply() const
{
    TdsReply reply;
    QByteArray &out = reply.tokens;
    out.reserve(m_rows.size() + 64 * m_columns.size() + 16 + 3 * rowCount());
    putU8(out, 0x81);
    putU16(out, quint16(m_columns.size()));
    for (const Column &c : m_columns) {
        putU32(out, 0);
        putU16(out, c.nullable ? 1 : 0);
        appendTypeInfo(out, c);
        putBVarchar(out, c.name);
    }
    reply.cuts.reserve(m_rowEnds.size() + 1);
    reply.cuts.push_back(out.size());
    for (qsizetype i = 0; i < rowCount(); ++i) {
        const qsizetype row = m_order.empty() ? i : m_order[i];
        const qsizetype begin = row == 0 ? 0 : m_rowEnds[row - 1];
        putU8(out, 0xD1);
        out.append(m_rows.constData() + begin, m_rowEnds[row] - begin);
        reply.cuts.push_back(out.size());
    }
    tokens::appendDone(out, tokens::DoneCount, tokens::Select, quint64(rowCount()));
    return reply;
}

} // namespace tds
