#pragma once

#include <QStringList>

namespace bench {

// The parameters the program would hold for the benchmarks' test server: SQL login
// "bench" (password "bench") to the database "Big" on loopback, the server's
// certificate trusted: it is self-signed, and the check is not what is measured.
QStringList loginParams(quint16 port);

} // namespace bench
