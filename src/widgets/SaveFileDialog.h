#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Asks where an export goes, and keeps nothing of the asking. Qt's file dialog writes
// its folders and history to the toolkit's settings whenever one is destroyed; where
// those are files, NoFilesKept sends them nowhere, but on Windows they are registry
// keys (HKEY_CURRENT_USER\Software\QtProject) that no setting moves. There the system's
// own save dialog is asked directly (IFileSaveDialog, the one Qt shows), told to add
// nothing to the recent documents either.
namespace SaveFileDialog {

struct Request
{
    QString title;
    QStringList nameFilters;   // "CSV files (*.csv)", the first one chosen
    QString defaultSuffix;     // added to a name typed without one
    QString folder;            // where it opens
    QString fileName;          // the name it proposes
};

// The file chosen, or empty when the person cancelled. Confirms overwriting a file.
[[nodiscard]] QString ask(QWidget *parent, const Request &request);

} // namespace SaveFileDialog
