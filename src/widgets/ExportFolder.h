#pragma once

#include <QString>

// The folder the save dialogs of every grid open in: where the last export of
// this run went, the home folder before the first. Kept in memory only.
namespace ExportFolder {

[[nodiscard]] QString last();
void remember(const QString &exportedFile);

} // namespace ExportFolder
