#pragma once

// How many accounts one batch checks. The size adapts so that the server's share
// of a batch is about a second: progress shows often, Stop has little to throw
// away and the server is never held long by one batch. The round trip is left
// out of that second, so a slow link does not shrink the blocks; over a link
// slower than that, a block's server share is at least one round trip, so that
// waiting on the link never takes more than about half the scan.
namespace BlockSize {

inline constexpr int first = 10;
inline constexpr int most = 1000;           // keeps a batch's text near a megabyte
inline constexpr double targetMs = 1000;    // the server's share of a batch

// The size of the next block after one of accounts, for a link whose round trip
// takes roundTripMs and a server that takes perAccountMs for each account: what
// fits the target, at most four times the last block and at least a quarter of
// it, within 1 and most.
[[nodiscard]] int next(int accounts, double roundTripMs, double perAccountMs);

} // namespace BlockSize
