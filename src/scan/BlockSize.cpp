#include "scan/BlockSize.h"

#include <algorithm>
#include <cmath>

namespace BlockSize {

int next(int accounts, double roundTripMs, double perAccountMs)
{
    accounts = std::max(accounts, 1);
    // At least as many accounts as keep the server busy for one round trip.
    const double fitting = perAccountMs > 0 ? std::max(targetMs / perAccountMs,
                                                       std::ceil(roundTripMs / perAccountMs))
                                            : double(most);
    const double bounded = std::clamp(fitting, accounts / 4.0, accounts * 4.0);
    return std::clamp(int(std::min(bounded, double(most))), 1, most);
}

} // namespace BlockSize
