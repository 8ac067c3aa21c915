/*
 * Gathers the connection's parameters and the account's fields into the record that tells where an
 * export came from.
 */
#include "frmMain/ExportSource.h"

#include "data/ConnectionString.h"

namespace ExportSource {

WorkbookSource ofAccount(const QStringList &params, const Account &account,
                         const QDateTime &checkedAt)
{
    using ConnectionString::paramValue;
    // Trimming drops the joining space when code or name is empty.
    return {paramValue(params, ConnectionKeys::server),
            {paramValue(params, ConnectionKeys::database)},
            {account.module},
            QStringList{account.code, account.name}.join(u' ').trimmed(),
            checkedAt};
}

} // namespace ExportSource
