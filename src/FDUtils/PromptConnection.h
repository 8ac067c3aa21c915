#pragma once

#include "DBConnect/SelectedConnection.h"

#include <QString>

struct TPDTResult
{
    bool Valid = false;
    QString ConnStr;
};

// Shows the "SQL Connection" dialog modally and returns the proved connection:
// Valid when SelectedConnectionString holds one (an earlier "OK" of this run
// counts too).
[[nodiscard]] TPDTResult PromptConnection(const QString &applicationName,
                                          const QString &specifyDb, bool includeSystem,
                                          const QString &currentConnection,
                                          bool hideOtherPage);
