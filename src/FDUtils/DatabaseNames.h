#pragma once

#include <QString>

class Connection;

// The online databases of the server, in name order, each followed by CR LF;
// without the four system databases unless includeSystem. Opens the connection
// when it is closed and leaves it open. Throws DatabaseError.
[[nodiscard]] QString GetDatabaseNames(Connection &connection, bool includeSystem);
