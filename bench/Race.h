#pragma once

#include <functional>
#include <vector>

// Contenders that take turns, each round in another order, so that a busy machine
// slows all of them alike; then a table of each one's minimum and median time, its
// ratios to the first contender's, and the page faults of a run.
namespace bench {

// One way of doing the measured work: what it is called, and a run that returns
// the rows it got.
struct Contender
{
    const char *name;
    std::function<long()> run;
    std::vector<double> ms = {};
    std::vector<double> faults = {};
};

[[nodiscard]] double median(std::vector<double> values);
[[nodiscard]] double minimum(const std::vector<double> &values);

// False (with a message on stderr) when a run returned other than rows rows.
bool race(std::vector<Contender> &contenders, long rows, int rounds);

} // namespace bench
