/*
 * Shows a modal save dialog filled in from a Request and gives back the chosen path with forward
 * slashes, through QFileDialog or, on Windows, through the shell's IFileSaveDialog. An empty
 * string stands for a cancelled dialog, and on Windows also for a dialog that could not be made or
 * a result that could not be read. The Windows version needs COM initialised on the calling
 * thread.
 */
#include "widgets/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>

#ifdef Q_OS_WIN
#include <QRegularExpression>
#include <QWidget>

#include <memory>
#include <vector>

#include <windows.h>
#include <shobjidl.h>
#endif

namespace SaveFileDialog {

#ifndef Q_OS_WIN

QString ask(QWidget *parent, const Request &request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

#else

namespace {

// Gives up one COM reference in place of delete, so that each early return still releases what was
// obtained.
struct Release
{
    void operator()(IUnknown *object) const { object->Release(); }
};
template<class T>
using ComPointer = std::unique_ptr<T, Release>;

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

} // namespace

QString ask(QWidget *parent, const Request &request)
{
    IFileSaveDialog *raw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&raw))))
        return {};
    const ComPointer<IFileSaveDialog> dialog(raw);

    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's own default options are read first and added to, since SetOptions replaces the
    // whole set.
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT | FOS_NOCHANGEDIR
                       | FOS_DONTADDTORECENT);
    dialog->SetTitle(wide(request.title).c_str());

    // "CSV files (*.csv)" shows as it is and matches "*.csv".
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)\\s*$"));
    // Label and pattern alternate here. The list is complete before specs takes pointers into it,
    // because a growing vector moves its strings and would leave those pointers dangling.
    std::vector<std::wstring> texts;
    for (const QString &filter : request.nameFilters) {
        const QRegularExpressionMatch match = patterns.match(filter);
        texts.push_back(wide(filter));
        // "Images (*.png *.jpg)" gives "*.png;*.jpg", as the system separates patterns by
        // semicolons; a filter without closing parentheses matches every file.
        texts.push_back(wide(match.hasMatch() ? match.captured(1).replace(u' ', u';')
                                              : QStringLiteral("*")));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (!specs.empty())
        dialog->SetFileTypes(UINT(specs.size()), specs.data());
    dialog->SetDefaultExtension(wide(request.defaultSuffix).c_str());

    // A folder the shell cannot resolve is passed over, and the dialog opens where the system
    // chooses.
    IShellItem *rawFolder = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(
            wide(QDir::toNativeSeparators(request.folder)).c_str(), nullptr,
            IID_PPV_ARGS(&rawFolder)))) {
        const ComPointer<IShellItem> folder(rawFolder);
        dialog->SetFolder(folder.get());
    }
    dialog->SetFileName(wide(request.fileName).c_str());

    // The owner has to be a top-level window, so the handle comes from the window that holds
    // parent.
    const HWND owner = parent ? HWND(parent->window()->winId()) : nullptr;
    IShellItem *rawResult = nullptr;
    // Show reports a cancel as a failure code too, so both end here.
    if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(&rawResult)))
        return {};
    const ComPointer<IShellItem> result(rawResult);
    PWSTR path = nullptr;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return {};
    const QString chosen = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    // The shell allocated the path and the caller frees it, after the text has been copied into
    // chosen.
    CoTaskMemFree(path);
    return chosen;
}

#endif

} // namespace SaveFileDialog
