#pragma once

#include "data/BlockPool.h"

#include <QStringView>

#include <vector>

// Texts one after another in blocks that never move. A text is never split
// between blocks, so each can be read in place; one longer than a block gets a
// block of its own. Where a text ends is a Position: the block in the high 32
// bits, the end within it (in UTF-16 code units) in the low 32.
class TextBlocks
{
public:
    using Position = qint64;

    TextBlocks() = default;
    TextBlocks(TextBlocks &&other) noexcept;
    TextBlocks &operator=(TextBlocks &&other) noexcept;

    // Where the texts so far end: what append() of an empty text returns.
    [[nodiscard]] Position end() const;
    Position append(QStringView text, BlockPool &pool);

    // The text that ends at end and follows the one that ends at previousEnd
    // (the end() before the first text for the first one).
    [[nodiscard]] QStringView text(Position previousEnd, Position end) const;

    // The memory of its blocks.
    [[nodiscard]] qint64 bytes() const { return m_bytes; }

    // Hands the full-size blocks to pool, frees the others and leaves no text.
    void recycle(BlockPool &pool);

private:
    struct Block
    {
        BlockPool::Block data;
        qsizetype capacity = 0;   // code units
    };

    void addBlock(qsizetype needed, BlockPool &pool);

    std::vector<Block> m_blocks;
    qsizetype m_used = 0;   // code units of the last block
    qint64 m_bytes = 0;
};
