#pragma once

#include <QtGlobal>

// How many accounts one batch checks. The size adapts so that a batch takes
// about a second on the server: progress shows often, Stop has little to throw
// away and the server is never held long by one batch.
namespace BlockSize {

inline constexpr int first = 10;
inline constexpr int most = 1000;           // keeps a batch's text near a megabyte
inline constexpr qint64 targetMs = 1000;

// The size of the next block after accounts took elapsedMs: what fits the target
// at the pace just seen, at most four times the last block and at least a
// quarter of it, within 1 and most.
[[nodiscard]] int next(int accounts, qint64 elapsedMs);

} // namespace BlockSize
