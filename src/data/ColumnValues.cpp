#include "data/ColumnValues.h"

#include <bit>

namespace {

constexpr qsizetype wordBits = 64;

} // namespace

ColumnValues::ColumnValues(ColumnType type)
    : m_type(type)
{
}

void ColumnValues::appendSlot(qint64 slot, bool null, BlockPool &pool)
{
    const qsizetype row = size();
    if (row % wordBits == 0)
        m_nullBits.append(0, pool);
    if (null)
        m_nullBits.last() |= quint64(1) << (row % wordBits);
    m_slots.append(slot, pool);
}

void ColumnValues::appendNull(BlockPool &pool)
{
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

bool ColumnValues::isNull(qsizetype row) const
{
    return (m_nullBits.at(row / wordBits) >> (row % wordBits) & 1) != 0;
}

QVariant ColumnValues::value(qsizetype row) const
{
    if (row < 0 || row >= size() || isNull(row))
        return {};
    switch (m_type) {
    case ColumnType::Integer:
        return qlonglong(m_slots.at(row));
    case ColumnType::Float:
        return std::bit_cast<double>(m_slots.at(row));
    case ColumnType::Decimal:
    case ColumnType::Text:
    case ColumnType::Other:
        break;
    }
    const TextBlocks::Position start = row == 0 ? 0 : m_slots.at(row - 1);
    return m_text.text(start, m_slots.at(row)).toString();
}

void ColumnValues::recycle(BlockPool &pool)
{
    m_slots.recycle(pool);
    m_nullBits.recycle(pool);
    m_text.recycle(pool);
}
