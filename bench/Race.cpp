/*
 * Times the contenders in turn, appends each run's milliseconds and page faults to the contender's
 * own vectors, and prints the table from them after the last round.
 */
#include "bench/Race.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper
// middle value: 3 for 1, 2, 3, 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double minimum(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

bool race(std::vector<Contender> &contenders, long rows, int rounds)
{
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        // Round r starts with contender r: each goes first, in the middle and last.
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            // The modulo wraps later rounds: with three contenders, round 4 runs 1, 2, 0.
            Contender &c = contenders[(std::size_t(round) + i) % contenders.size()];
            const long faults = minorFaults();
            timer.start();
            const long got = c.run();
            c.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            c.faults.push_back(double(minorFaults() - faults));
            if (got != rows) {
                std::fprintf(stderr, "%s returned %ld rows\n", c.name, got);
                return false;
            }
        }
    }
    // Needs at least one contender and one round, because minimum and median read an element
    // without testing for an empty vector.
    const Contender &first = contenders.front();
    std::printf("  %-34s %9s %9s %11s %11s %9s\n", "", "min ms", "median ms", "min ratio",
                "med. ratio", "faults");
    for (const Contender &c : contenders) {
        std::printf("  %-34s %9.1f %9.1f %11.2f %11.2f %9.0f\n", c.name, minimum(c.ms),
                    median(c.ms), minimum(c.ms) / minimum(first.ms),
                    median(c.ms) / median(first.ms), median(c.faults));
    }
    return true;
}

} // namespace bench
