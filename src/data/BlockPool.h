#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Memory for fetched values, handed out in blocks of one size. A query keeps the
// blocks of the rows it closed here until its next open, which then writes into
// memory the system has already mapped instead of faulting in fresh pages.
// Not shared between threads.
class BlockPool
{
public:
    static constexpr std::size_t blockBytes = std::size_t(64) * 1024;

    using Block = std::unique_ptr<std::byte[]>;

    // Uninitialised memory of blockBytes: a kept block, or a new one.
    [[nodiscard]] Block take();
    void give(Block block);   // a block of blockBytes from take()
    void clear();             // returns the kept blocks to the system

    [[nodiscard]] std::size_t keptBlocks() const { return m_kept.size(); }

private:
    std::vector<Block> m_kept;
};
