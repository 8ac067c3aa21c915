#pragma once

#include <QStringList>

namespace tds {

class TdsServer;

// The types database (types.sql): a table of every column type SQL Server sends with
// its edge values, for the tests that read them through the real stack.
namespace typesdatabase {

// Adds the database and its login to the server, starts it on 127.0.0.1 and returns
// the parameter list of a connection to it. Throws std::runtime_error when the
// script cannot be read or the server cannot start.
[[nodiscard]] QStringList serve(TdsServer &server);

} // namespace typesdatabase
} // namespace tds
