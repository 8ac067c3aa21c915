#include "scan/BlockSize.h"

#include <algorithm>

namespace BlockSize {

int next(int accounts, qint64 elapsedMs)
{
    accounts = std::max(accounts, 1);
    const double pace = double(std::max<qint64>(elapsedMs, 1)) / accounts;
    const double fitting = double(targetMs) / pace;
    const double bounded = std::clamp(fitting, accounts / 4.0, accounts * 4.0);
    return std::clamp(int(bounded), 1, most);
}

} // namespace BlockSize
