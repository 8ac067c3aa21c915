/*
 * Packs many texts end to end into blocks of UTF-16 units and names each by where it ends.
 * append() returns that end, and text() needs it together with the end before it, so callers keep
 * the ends in order. New text goes only into the last block, and m_used counts the units filled
 * there.
 */
#include "data/TextBlocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qsizetype firstUnits = 256;
constexpr qsizetype fullUnits = qsizetype(BlockPool::blockBytes / sizeof(char16_t));
constexpr int offsetBits = 32;
constexpr TextBlocks::Position offsetMask = (TextBlocks::Position(1) << offsetBits) - 1;

const char16_t *units(const BlockPool::Block &data)
{
    return reinterpret_cast<const char16_t *>(data.get());
}

} // namespace

// The counters are set to zero so that the emptied source agrees with its empty block list and can
// be filled again.
TextBlocks::TextBlocks(TextBlocks &&other) noexcept
    : m_blocks(std::move(other.m_blocks))
    , m_used(std::exchange(other.m_used, 0))
    , m_bytes(std::exchange(other.m_bytes, 0))
{
}

TextBlocks &TextBlocks::operator=(TextBlocks &&other) noexcept
{
    m_blocks = std::move(other.m_blocks);
    m_used = std::exchange(other.m_used, 0);
    m_bytes = std::exchange(other.m_bytes, 0);
    return *this;
}

TextBlocks::Position TextBlocks::end() const
{
    if (m_blocks.empty())
        return 0;
    // Block index in the high 32 bits, units used in the low ones: 10 units into the third block
    // is (2 << 32) | 10.
    return Position(m_blocks.size() - 1) << offsetBits | m_used;
}

TextBlocks::Position TextBlocks::append(QStringView text, BlockPool &pool)
{
    if (text.isEmpty())
        return end();
    // A text is never split, so that text() can return one view; room too small for it stays
    // unused at the end of the block.
    if (m_blocks.empty() || m_blocks.back().capacity - m_used < text.size())
        addBlock(text.size(), pool);
    std::memcpy(m_blocks.back().data.get() + m_used * qsizetype(sizeof(char16_t)),
                text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    m_used += text.size();
    return end();
}

QStringView TextBlocks::text(Position previousEnd, Position end) const
{
    if (m_blocks.empty())
        return {};
    const Position block = end >> offsetBits;
    // If the previous end lies in an earlier block, this text opened its own and starts at 0.
    // After 250 of 256 units, a text of 10 goes to block 1: its end is (1 << 32) | 10, its start
    // 0, its length 10.
    const Position start = previousEnd >> offsetBits == block ? previousEnd & offsetMask : 0;
    return QStringView(units(m_blocks[std::size_t(block)].data) + start,
                       (end & offsetMask) - start);
}

void TextBlocks::recycle(BlockPool &pool)
{
    for (Block &block : m_blocks) {
        // The pool takes blocks of one size only; smaller and larger ones are freed by clear().
        if (block.capacity == fullUnits)
            pool.give(std::move(block.data));
    }
    m_blocks.clear();
    m_used = 0;
    m_bytes = 0;
}

void TextBlocks::addBlock(qsizetype needed, BlockPool &pool)
{
    // Small first blocks doubling to full size; a longer text gets exactly its room.
    qsizetype capacity = std::min(firstUnits << std::min<std::size_t>(m_blocks.size(), 16),
                                  fullUnits);
    // A text too long for the current step gets at least a full block, which can come from the
    // pool; only one longer than that is allocated to measure.
    if (needed > capacity)
        capacity = std::max(needed, fullUnits);
    Block block{capacity == fullUnits ? pool.take()
                                      : std::make_unique_for_overwrite<std::byte[]>(
                                            std::size_t(capacity) * sizeof(char16_t)),
                capacity};
    m_blocks.push_back(std::move(block));
    m_used = 0;
    // Counts the room reserved, not the part in use.
    m_bytes += capacity * qint64(sizeof(char16_t));
}
