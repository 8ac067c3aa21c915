#pragma once

#include "data/BlockPool.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <new>
#include <type_traits>
#include <vector>

// A growing array of plain values kept in blocks that never move: appending fills
// the last block or adds one, so nothing stored is ever copied. The first blocks
// are small (a result of a few rows stays small) and double up to the pool's
// block size; blocks of that size come from the pool and can go back to it.
template <typename T>
class BlockArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    BlockArray() = default;
    BlockArray(BlockArray &&other) noexcept { swap(other); }
    BlockArray &operator=(BlockArray &&other) noexcept
    {
        BlockArray(std::move(other)).swap(*this);
        return *this;
    }

    void append(T value, BlockPool &pool)
    {
        if (m_room == 0)
            addBlock(pool);
        new (m_next++) T(value);
        --m_room;
        ++m_size;
    }

    [[nodiscard]] qsizetype size() const { return m_size; }
    // The memory of its blocks.
    [[nodiscard]] qint64 bytes() const { return m_bytes; }

    [[nodiscard]] T at(qsizetype index) const
    {
        const auto [block, offset] = locate(index);
        return std::launder(reinterpret_cast<const T *>(m_blocks[block].get()))[offset];
    }

    [[nodiscard]] T &last() { return m_next[-1]; }

    // Hands the full-size blocks to pool, frees the others and leaves the array empty.
    void recycle(BlockPool &pool)
    {
        for (std::size_t block = 0; block < m_blocks.size(); ++block) {
            if (capacity(block) == fullCount)
                pool.give(std::move(m_blocks[block]));
        }
        BlockArray().swap(*this);
    }

private:
    static constexpr qsizetype firstCount = 32;
    static constexpr qsizetype fullCount = qsizetype(BlockPool::blockBytes / sizeof(T));
    static_assert(std::has_single_bit(std::size_t(fullCount / firstCount)));
    // The blocks before the first full-size one.
    static constexpr std::size_t growingBlocks =
        std::bit_width(std::size_t(fullCount / firstCount));

    static constexpr qsizetype capacity(std::size_t block)
    {
        if (block >= growingBlocks)
            return fullCount;
        return block == 0 ? firstCount : firstCount << (block - 1);
    }

    struct Place
    {
        std::size_t block;
        qsizetype offset;
    };

    // Block b > 0 starts at firstCount << (b - 1) until the blocks reach full size.
    static Place locate(qsizetype index)
    {
        if (index >= fullCount) {
            return {growingBlocks + std::size_t(index / fullCount) - 1, index % fullCount};
        }
        const auto block = std::size_t(std::bit_width(std::size_t(index / firstCount)));
        return {block, block == 0 ? index : index - (firstCount << (block - 1))};
    }

    void addBlock(BlockPool &pool)
    {
        const qsizetype count = capacity(m_blocks.size());
        m_blocks.push_back(count == fullCount
                               ? pool.take()
                               : std::make_unique_for_overwrite<std::byte[]>(
                                     std::size_t(count) * sizeof(T)));
        m_next = reinterpret_cast<T *>(m_blocks.back().get());
        m_room = count;
        m_bytes += count * qint64(sizeof(T));
    }

    void swap(BlockArray &other) noexcept
    {
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_size, other.m_size);
        std::swap(m_next, other.m_next);
        std::swap(m_room, other.m_room);
        std::swap(m_bytes, other.m_bytes);
    }

    std::vector<BlockPool::Block> m_blocks;
    qsizetype m_size = 0;
    T *m_next = nullptr;   // where the next value goes
    qsizetype m_room = 0;  // values the last block still takes
    qint64 m_bytes = 0;
};
