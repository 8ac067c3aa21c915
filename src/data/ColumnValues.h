#pragma once

#include "data/BlockArray.h"
#include "data/Query.h"
#include "data/TextBlocks.h"

#include <QStringView>
#include <QVariant>

// Every value of one result column, stored compactly in blocks that never move:
// numbers in place, texts one after another, a bit per row for NULL. value()
// builds the QVariant on demand, so a fetch allocates nothing per row. Appends
// take their blocks from pool; recycle() gives them back. Move-only.
class ColumnValues
{
public:
    explicit ColumnValues(ColumnType type);

    void appendNull(BlockPool &pool);
    void appendInteger(qlonglong value, BlockPool &pool);
    void appendFloat(double value, BlockPool &pool);
    void appendText(QStringView text, BlockPool &pool);   // Text, Decimal and Other

    [[nodiscard]] qsizetype size() const { return m_slots.size(); }
    [[nodiscard]] bool isNull(qsizetype row) const;
    [[nodiscard]] QVariant value(qsizetype row) const;

    // Leaves no values; the blocks that pool can reuse go to it.
    void recycle(BlockPool &pool);

private:
    void appendSlot(qint64 slot, bool null, BlockPool &pool);

    ColumnType m_type;
    BlockArray<qint64> m_slots;      // the integer, the double's bits, or where the text ends
    BlockArray<quint64> m_nullBits;  // bit row % 64 of word row / 64
    TextBlocks m_text;
};
