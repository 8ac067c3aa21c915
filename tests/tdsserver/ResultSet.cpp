/*
 * Encodes rows into one buffer as values are put, then wraps them into a reply. Columns must be
 * added first, because each put encodes for the column at m_column and moves on by one. endRow
 * notes where the row ends in the buffer and goes back to the first column. These ends let reply()
 * copy rows out in another order without encoding them again.
 */
#include "tdsserver/ResultSet.h"

#include "tdsserver/SessionSettings.h"
#include "tdsserver/TdsTokens.h"
#include "tdsserver/TypeEncoding.h"
#include "tdsserver/TdsWire.h"

namespace tds {

using namespace wire;

void ResultSet::addColumn(const Column &column)
{
    m_columns.append(column);
}

// Valid only while the row still lacks a value; after the last column endRow must come before the
// next put.
const Column &ResultSet::current() const
{
    return m_columns.at(m_column);
}

void ResultSet::putNull()
{
    encoding::appendNull(m_rows, current());
    ++m_column;
}

void ResultSet::putInt(qint64 value)
{
    encoding::appendInteger(m_rows, current(), value);
    ++m_column;
}

// The account lists' path: no copy of the text.
void ResultSet::putNVarChar(const char16_t *text, qsizetype length)
{
    // Only NVARCHAR with a fixed limit takes the short path: a 2-byte length, then the UTF-16
    // bytes. putText moves to the next column itself, hence the return.
    if (current().type != SqlType::NVarChar || current().length == Column::maxLength) {
        putText(QStringView(text, length));
        return;
    }
    // Cuts to the column's limit in UTF-16 units: 12 units for NVARCHAR(10) become 10, written
    // with a byte length of 20.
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
    putText(text);
}

void ResultSet::putText(QStringView text)
{
    // The text size is read when the value is put, so the session's settings must be in force
    // then, not when reply() runs.
    encoding::appendCharacters(m_rows, current(), text, settings::current().textSize);
    ++m_column;
}

void ResultSet::putNumeric(numeric::Scaled value)
{
    numeric::appendValue(m_rows, value, current().precision);
    ++m_column;
}

void ResultSet::putFloat(double value)
{
    encoding::appendFloat(m_rows, current(), value);
    ++m_column;
}

void ResultSet::putMoney(qint64 tenThousandths)
{
    encoding::appendMoney(m_rows, current(), tenThousandths);
    ++m_column;
}

void ResultSet::putMoment(const temporal::Moment &moment)
{
    encoding::appendMoment(m_rows, current(), moment);
    ++m_column;
}

void ResultSet::putGuid(const QUuid &guid)
{
    encoding::appendGuid(m_rows, guid);
    ++m_column;
}

void ResultSet::putBytes(QByteArrayView bytes)
{
    encoding::appendBytes(m_rows, current(), bytes, settings::current().textSize);
    ++m_column;
}

void ResultSet::endRow()
{
    Q_ASSERT(m_column == m_columns.size());
    // Catches a row with too few values in debug builds; Q_ASSERT is compiled out where
    // QT_NO_DEBUG is set.
    m_rowEnds.push_back(m_rows.size());
    m_column = 0;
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
        encoding::appendTypeInfo(out, c);
        putBVarchar(out, c.name);
    }
    reply.cuts.reserve(m_rowEnds.size() + 1);
    // The first cut follows the column metadata and one more follows each row, so cuts[n] is the
    // size of the reply after n rows. PacketChannel can end a reply there without splitting a row.
    reply.cuts.push_back(out.size());
    for (qsizetype i = 0; i < rowCount(); ++i) {
        const qsizetype row = m_order.empty() ? i : m_order[i];
        // Ends are kept by the order of adding: with ends 10 and 25, row 1 is bytes 10 to 24,
        // wherever m_order places it.
        const qsizetype begin = row == 0 ? 0 : m_rowEnds[row - 1];
        putU8(out, 0xD1);
        out.append(m_rows.constData() + begin, m_rowEnds[row] - begin);
        reply.cuts.push_back(out.size());
    }
    // DONE lies after the last cut, so a reply ended at a cut goes out without this row count.
    tokens::appendDone(out, tokens::DoneCount, tokens::Select, quint64(rowCount()));
    return reply;
}

} // namespace tds
