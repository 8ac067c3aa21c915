/*
 * Packs a column's values into one 64-bit slot per row, with the NULLs in a separate bit array,
 * and turns a slot back into a QVariant on request. The appends all end in appendSlot(), which
 * keeps slots and NULL bits in step. The column type alone tells value() how to read a slot, so
 * callers must use the append that fits the type. For texts and bytes the slot is where the row
 * ends in the text blocks, and the row before supplies the start.
 */
#include "data/ColumnValues.h"

#include "data/CivilTime.h"
#include "data/ValueText.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

constexpr qsizetype wordBits = 64;

} // namespace

ColumnValues::ColumnValues(ColumnType type, int scale)
    : m_type(type)
    , m_scale(scale)
{
}

void ColumnValues::appendSlot(qint64 slot, bool null, BlockPool &pool)
{
    const qsizetype row = size();
    // A new zero word must be there before last() is used: row 64 opens word 1, and a NULL in row
    // 70 sets its bit 6.
    if (row % wordBits == 0)
        m_nullBits.append(0, pool);
    if (null)
        m_nullBits.last() |= quint64(1) << (row % wordBits);
    m_slots.append(slot, pool);
}

void ColumnValues::appendNull(BlockPool &pool)
{
    // The slot repeats the current end of the text, so a NULL row spans nothing and the text after
    // it still finds its start in the slot before.
    appendSlot(m_text.end(), true, pool);
}

void ColumnValues::appendInteger(qlonglong value, BlockPool &pool)
{
    appendSlot(value, false, pool);
}

void ColumnValues::appendFloat(double value, BlockPool &pool)
{
    appendSlot(std::bit_cast<qint64>(value), false, pool);
}

void ColumnValues::appendText(QStringView text, BlockPool &pool)
{
    appendSlot(m_text.append(text, pool), false, pool);
}

void ColumnValues::appendBytes(QByteArrayView bytes, BlockPool &pool)
{
    // Widened to code units, a byte each, so that the text blocks hold them.
    std::u16string units(size_t(bytes.size()), u'\0');
    // Going through uchar keeps 0xFF as 0x00FF where char is signed; value() narrows the units
    // back to bytes.
    std::transform(bytes.begin(), bytes.end(), units.begin(),
                   [](char byte) { return char16_t(uchar(byte)); });
    appendText(QStringView(units), pool);
}

void ColumnValues::append(const QVariant &value, BlockPool &pool)
{
    if (value.isNull()) {
        appendNull(pool);
        return;
    }
    switch (m_type) {
    case ColumnType::Integer:
        appendInteger(value.toLongLong(), pool);
        return;
    case ColumnType::Bit:
        appendInteger(value.toBool() ? 1 : 0, pool);
        return;
    case ColumnType::Float:
    case ColumnType::Real:
        appendFloat(value.toDouble(), pool);
        return;
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime: {
        // A DateTime folds both parts into one number: day 1 at 00:00:01 is 864,000,000,000 +
        // 10,000,000 = 864,010,000,000 ticks.
        const std::optional<CivilTime::Moment> moment = CivilTime::parse(value.toString());
        if (!moment)
            appendNull(pool);
        else if (m_type == ColumnType::Date)
            appendInteger(moment->dayNumber, pool);
        else if (m_type == ColumnType::Time)
            appendInteger(moment->ticksOfDay, pool);
        else
            appendInteger(moment->dayNumber * CivilTime::ticksPerDay + moment->ticksOfDay,
                          pool);
        return;
    }
    case ColumnType::Binary:
        appendBytes(value.toByteArray(), pool);
        return;
    case ColumnType::Decimal:
    case ColumnType::Money:
    case ColumnType::Text:
    case ColumnType::Other:
    case ColumnType::DateTimeOffset:
    case ColumnType::Guid:
        break;
    }
    appendText(value.toString(), pool);
}

bool ColumnValues::isNull(qsizetype row) const
{
    return (m_nullBits.at(row / wordBits) >> (row % wordBits) & 1) != 0;
}

QVariant ColumnValues::value(qsizetype row) const
{
    // The range tests come first, so that isNull() is not asked for a row outside its words.
    if (row < 0 || row >= size() || isNull(row))
        return {};
    const qint64 slot = m_slots.at(row);
    switch (m_type) {
    case ColumnType::Integer:
        return qlonglong(slot);
    case ColumnType::Bit:
        return slot != 0;
    case ColumnType::Float:
    case ColumnType::Real:
        return std::bit_cast<double>(slot);
    case ColumnType::Date:
        return ValueText::date(slot);
    case ColumnType::Time:
        return ValueText::time(slot, m_scale);
    case ColumnType::DateTime:
        return ValueText::dateTime(slot, m_scale);
    case ColumnType::Binary: {
        const QStringView units = text(row);
        QByteArray bytes(units.size(), Qt::Uninitialized);
        std::transform(units.begin(), units.end(), bytes.begin(),
                       [](QChar unit) { return char(unit.unicode()); });
        return bytes;
    }
    case ColumnType::Decimal:
    case ColumnType::Money:
    case ColumnType::Text:
    case ColumnType::Other:
    case ColumnType::DateTimeOffset:
    case ColumnType::Guid:
        break;
    }
    return text(row).toString();
}

QStringView ColumnValues::text(qsizetype row) const
{
    // This works only because NULL rows store an end position too.
    const TextBlocks::Position start = row == 0 ? 0 : m_slots.at(row - 1);
    return m_text.text(start, m_slots.at(row));
}

qint64 ColumnValues::bytes() const
{
    return m_slots.bytes() + m_nullBits.bytes() + m_text.bytes();
}

void ColumnValues::recycle(BlockPool &pool)
{
    // All three go together, since a row's number indexes both slots and NULL bits, and text slots
    // point into m_text.
    m_slots.recycle(pool);
    m_nullBits.recycle(pool);
    m_text.recycle(pool);
}
