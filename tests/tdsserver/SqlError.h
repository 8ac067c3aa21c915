#pragma once

#include <QString>

namespace tds {

// An error as SQL Server reports it: number, severity class, state, message.
struct SqlError
{
    int number = 0;
    int severity = 16;
    QString message;
    int state = 1;
};

} // namespace tds
