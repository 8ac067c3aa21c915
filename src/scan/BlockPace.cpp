/*
 * Learns from timed logins and blocks: each timing can only lower the bound on the round trip, and
 * the smallest and the latest block give the line from which the next size follows.
 */
#include "scan/BlockPace.h"

#include "scan/BlockSize.h"

#include <algorithm>

void BlockPace::addLogin(double ms)
{
    m_mostRoundTripMs = std::min(m_mostRoundTripMs.value_or(ms / 2), ms / 2);
}

void BlockPace::addBlock(int accounts, double ms)
{
    m_mostRoundTripMs = std::min(m_mostRoundTripMs.value_or(ms), ms);
    if (m_fewest.accounts == 0 || accounts < m_fewest.accounts
        || (accounts == m_fewest.accounts && ms < m_fewest.ms))
        m_fewest = {accounts, ms};
    m_last = {accounts, ms};
}

int BlockPace::nextSize() const
{
    if (m_last.accounts == 0)
        return BlockSize::first;
    return BlockSize::next(m_last.accounts, roundTripMs(), perAccountMs());
}

double BlockPace::roundTripMs() const
{
    const double most = m_mostRoundTripMs.value_or(0);
    if (m_last.accounts <= m_fewest.accounts)
        return most;
    // With 10 accounts in 150 ms and then 40 in 300 ms, the slope is 5 ms and the round trip 100
    // ms, if the bound allows it.
    const double slope = (m_last.ms - m_fewest.ms) / (m_last.accounts - m_fewest.accounts);
    return std::clamp(m_fewest.ms - m_fewest.accounts * slope, 0.0, most);
}

double BlockPace::perAccountMs() const
{
    if (m_last.accounts == 0)
        return 0;
    return std::max(m_last.ms - roundTripMs(), 0.0) / m_last.accounts;
}
