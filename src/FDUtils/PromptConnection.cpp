/*
 * Runs the connection dialog modally and answers from SelectedConnectionString, not from the
 * dialog, which frees itself on closing.
 */
#include "FDUtils/PromptConnection.h"

#include "DBConnect/TformDBConnect.h"

#include <QTabWidget>

TPDTResult PromptConnection(const QString &applicationName, const QString &specifyDb,
                            bool includeSystem, const QString &currentConnection,
                            bool hideOtherPage)
{
    // No owner: the dialog frees itself when it closes.
    auto *dialog = new TformDBConnect;
    formDBConnect = dialog;
    // specifydb, IncludeSystem and currentconnection must be set before exec(), since FormShow
    // reads them when the dialog appears.
    dialog->ApplicationName = applicationName;
    dialog->specifydb = specifyDb;
    dialog->IncludeSystem = includeSystem;
    dialog->currentconnection = currentConnection;
    if (hideOtherPage)
        dialog->pgc1->setTabVisible(1, false);
    dialog->exec();

    if (SelectedConnectionString.isEmpty())
        return {};
    return {true, SelectedConnectionString};
}
