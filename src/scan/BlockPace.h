#pragma once

#include <optional>

// What one run of the scan has seen of the link and the server, and the size of
// its next block. A block's time is taken as a round trip plus the server's time
// for each of its accounts. The round trip is read off the line through the block
// of fewest accounts and the last one, and is never more than half the login (the
// pre-login and the login wait for one each) nor than the quickest block; the
// server's time per account is what the last block took beyond the round trip.
class BlockPace
{
public:
    void addLogin(double ms);
    void addBlock(int accounts, double ms);

    // BlockSize::first before the first block.
    [[nodiscard]] int nextSize() const;

    [[nodiscard]] double roundTripMs() const;
    [[nodiscard]] double perAccountMs() const;

private:
    struct Block
    {
        int accounts = 0;
        double ms = 0;
    };

    std::optional<double> m_mostRoundTripMs;
    Block m_fewest;
    Block m_last;
};
