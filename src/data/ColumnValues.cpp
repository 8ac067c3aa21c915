#include "data/ColumnValues.h"

#include <bit>

ColumnValues::ColumnValues(ColumnType type)
    : m_type(type)
{
}

void ColumnValues::appendNull()
{
    m_slots.append(m_text.size());
    m_nulls.append(true);
}

void ColumnValues::appendInteger(qlonglong value)
{
    m_slots.append(value);
    m_nulls.append(false);
}

void ColumnValues::appendFloat(double value)
{
    m_slots.append(std::bit_cast<qint64>(value));
    m_nulls.append(false);
}

void ColumnValues::appendText(QStringView text)
{
    m_text.append(text);
    m_slots.append(m_text.size());
    m_nulls.append(false);
}

QVariant ColumnValues::value(qsizetype row) const
{
    if (row < 0 || row >= size() || m_nulls.at(row))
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
    const qsizetype start = row == 0 ? 0 : m_slots.at(row - 1);
    return m_text.mid(start, m_slots.at(row) - start);
}
