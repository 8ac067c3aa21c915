#pragma once

#include "frmMain/Account.h"
#include "workbook/SourceSheet.h"

#include <QDateTime>
#include <QStringList>

// Where an export of one account's tables came from, for its Source sheet.
namespace ExportSource {

// The server and the database of the connection's parameter list (the server as
// typed, with its port when one was given), account's module, its code and name,
// and checkedAt, when the rows were read.
[[nodiscard]] WorkbookSource ofAccount(const QStringList &params, const Account &account,
                                       const QDateTime &checkedAt);

} // namespace ExportSource
