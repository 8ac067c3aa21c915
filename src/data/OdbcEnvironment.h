#pragma once

#include <QStringList>

#include "data/OdbcApi.h"

// The process's one ODBC environment (ODBC 3 behaviour), created on first use by
// whichever thread comes first; the driver manager serialises calls on it, so
// every thread may allocate its connections here. What takes several calls
// (listing the drivers) is guarded here.
namespace OdbcEnvironment {

// Throws DatabaseError when the driver manager cannot be initialised.
[[nodiscard]] SQLHENV handle();

// The driver names the driver manager knows, e.g. "FreeTDS". Any thread.
[[nodiscard]] QStringList driverNames();

} // namespace OdbcEnvironment
