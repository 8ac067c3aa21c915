/*
 * Keeps returned blocks as a stack: the block given back last is the first one handed out again.
 */
#include "data/BlockPool.h"

BlockPool::Block BlockPool::take()
{
    if (m_kept.empty())
        return std::make_unique_for_overwrite<std::byte[]>(blockBytes);
    Block block = std::move(m_kept.back());
    m_kept.pop_back();
    return block;
}

void BlockPool::give(Block block)
{
    m_kept.push_back(std::move(block));
}

void BlockPool::clear()
{
    m_kept.clear();
    m_kept.shrink_to_fit();
}
