#pragma once

#include <QStringList>

namespace bench {

// The parameters the program would hold for the benchmarks' test server: SQL login
// "bench" (password "bench") to the database "Big" on loopback.
QStringList loginParams(quint16 port);

} // namespace bench
