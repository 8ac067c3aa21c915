#pragma once

#include <QString>

namespace tds {

class TdsServer;

// The demo's three databases (demo/*.sql), as scripts/run.sh serves them: the tests,
// the benchmarks and the screenshots check the same data.
namespace demodatabases {

inline const QString accounts = QStringLiteral("DemoAccounts");
inline const QString trading = QStringLiteral("DemoTrading");
inline const QString payroll = QStringLiteral("Payroll");

// The script that builds one of the three. Throws std::runtime_error for another name
// or when the file cannot be read.
[[nodiscard]] QString script(const QString &database);
// Adds all three to the server.
void addAll(TdsServer &server);

} // namespace demodatabases
} // namespace tds
