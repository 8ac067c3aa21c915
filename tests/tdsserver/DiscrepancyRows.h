#pragma once

#include "tdsserver/Answer.h"

#include <QString>

struct sqlite3;

namespace tds {

// What the discrepancy query computes for one account and module (see
// DiscrepancyOracle): allocation sums per side, joined with PostAR, rows whose
// sides differ in cents.
class DiscrepancyRows
{
public:
    [[nodiscard]] static Answer compute(sqlite3 *db, qint64 dclink, const QString &module);
};

} // namespace tds
