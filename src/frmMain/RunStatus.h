#pragma once

#include <QString>
#include <QtGlobal>

// What the status beside "GO" says while one of the main window's statements runs.
namespace RunStatus {

// "Running 0:05 — Esc stops", for a statement under way for elapsedMs.
[[nodiscard]] QString running(qint64 elapsedMs);

// The running status, brief and whole, while "GO" runs and the grid still shows
// the result of the account (module and code) that it replaces.
[[nodiscard]] QString replacingBrief(const QString &running, const QString &account);
[[nodiscard]] QString replacingFull(const QString &running, const QString &account);

} // namespace RunStatus
