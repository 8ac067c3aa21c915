#pragma once

#include <QString>

class Connection;

// The online databases of the server, in name order, each followed by a line
// break; without the four system databases unless includeSystem.
[[nodiscard]] QString GetDatabaseNames(Connection &connection, bool includeSystem);
