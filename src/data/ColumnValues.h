#pragma once

#include "data/BlockArray.h"
#include "data/Query.h"
#include "data/TextBlocks.h"

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>

// Every value of one result column, stored compactly in blocks that never move:
// numbers, dates and times in place, texts one after another, a bit per row for
// NULL. value() builds the QVariant on demand (see ColumnType), so a fetch
// allocates nothing per row. Appends take their blocks from pool; recycle() gives
// them back. Move-only.
class ColumnValues
{
public:
    // scale: the decimals of a second its dates and times are shown with.
    explicit ColumnValues(ColumnType type, int scale = 0);

    void appendNull(BlockPool &pool);
    // Integer, Bit; Date as its day number, Time as 100 ns ticks of the day, DateTime
    // as 100 ns ticks since 0001-01-01 (CivilTime).
    void appendInteger(qlonglong value, BlockPool &pool);
    void appendFloat(double value, BlockPool &pool);   // Float, Real
    // Text, Decimal, Money, Other, and the DateTimeOffset and Guid texts.
    void appendText(QStringView text, BlockPool &pool);
    void appendBytes(QByteArrayView bytes, BlockPool &pool);   // Binary
    // A value as value() gives it back (for values the program makes itself): a
    // null QVariant as NULL, dates and times as the texts ValueText writes (a text
    // that is none is stored as NULL).
    void append(const QVariant &value, BlockPool &pool);

    [[nodiscard]] qsizetype size() const { return m_slots.size(); }
    [[nodiscard]] bool isNull(qsizetype row) const;
    [[nodiscard]] QVariant value(qsizetype row) const;
    // The memory its values take (their blocks).
    [[nodiscard]] qint64 bytes() const;

    // Leaves no values; the blocks that pool can reuse go to it.
    void recycle(BlockPool &pool);

private:
    [[nodiscard]] QStringView text(qsizetype row) const;   // a text value's code units
    void appendSlot(qint64 slot, bool null, BlockPool &pool);

    ColumnType m_type;
    int m_scale;
    BlockArray<qint64> m_slots;      // the integer, the double's bits, or where the text ends
    BlockArray<quint64> m_nullBits;  // bit row % 64 of word row / 64
    TextBlocks m_text;   // Binary: a byte a code unit
};
