#pragma once

#include "tdsserver/Answer.h"

#include <QList>
#include <QString>

#include <variant>

struct sqlite3;

namespace tds {

// What the discrepancy query computes for one account and module (see
// DiscrepancyOracle): allocation sums per side, joined with PostAR, rows whose
// sides differ in cents.
class DiscrepancyRows
{
public:
    [[nodiscard]] static Answer compute(sqlite3 *db, qint64 dclink, const QString &module);
    // The keys of the transactions compute() lists, in its order.
    [[nodiscard]] static std::variant<QList<qint64>, SqlError>
    unbalanced(sqlite3 *db, qint64 dclink, const QString &module);
};

} // namespace tds
