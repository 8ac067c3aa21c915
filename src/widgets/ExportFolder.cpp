/*
 * One function-local static holds the folder: remember() overwrites it, and last() gives the home
 * folder while it is empty.
 */
#include "widgets/ExportFolder.h"

#include <QDir>
#include <QFileInfo>

namespace ExportFolder {

namespace {

QString &folder()
{
    static QString last;
    return last;
}

} // namespace

QString last()
{
    return folder().isEmpty() ? QDir::homePath() : folder();
}

void remember(const QString &exportedFile)
{
    folder() = QFileInfo(exportedFile).absolutePath();
}

} // namespace ExportFolder
