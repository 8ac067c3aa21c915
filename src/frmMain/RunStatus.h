#pragma once

#include "frmMain/ResultStatus.h"

#include <QString>
#include <QtGlobal>

// What the status beside "GO" says about a statement under way, and after one
// was stopped.
namespace RunStatus {

// "Running 0:05 — Esc stops", for a statement under way for elapsedMs.
[[nodiscard]] ResultStatus::Text running(qint64 elapsedMs);

// While a stop waits for the server to confirm it.
[[nodiscard]] ResultStatus::Text cancelling();

// After a stop: confirmed by the server, or given up (the connection was closed).
[[nodiscard]] ResultStatus::Text stopped(bool givenUp);

// The running status, brief and whole, while "GO" runs and the grid still shows
// the result of the account (module and code) that it replaces.
[[nodiscard]] QString replacingBrief(const QString &running, const QString &account);
[[nodiscard]] QString replacingFull(const QString &running, const QString &account);

} // namespace RunStatus
