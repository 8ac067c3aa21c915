#pragma once

#include <QString>

struct TPDTResult
{
    bool Valid = false;
    QString ConnStr;
};

// Written only by a successful "OK" of the connection dialog; lives for the run.
extern QString SelectedConnectionString;

// Shows the "SQL Connection" dialog modally and returns the proved connection.
[[nodiscard]] TPDTResult PromptConnection(const QString &applicationName,
                                          const QString &specifyDb, bool includeSystem,
                                          const QString &currentConnection,
                                          bool hideOtherPage);
