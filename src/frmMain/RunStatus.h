#pragma once

#include <QString>
#include <QtGlobal>

// What the status beside "GO" says while "GO" replaces the grid's result.
namespace RunStatus {

// The running status, brief and whole, while "GO" runs and the grid still shows
// the result of the account (module and code) that it replaces.
[[nodiscard]] QString replacingBrief(const QString &running, const QString &account);
[[nodiscard]] QString replacingFull(const QString &running, const QString &account);

} // namespace RunStatus
