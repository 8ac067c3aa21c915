/*
 * Puts copy and export actions on a table view, where they serve both as shortcuts and as its
 * context menu. Copying reads the selection into a GridText block and hands the clipboard two
 * renderings of it. An export asks for a path, remembers its folder, builds the bytes in memory
 * and leaves the writing to GridText::writeFile(). Failures on the way are caught and shown in a
 * box, so they do not leave the action.
 */
#include "widgets/GridActions.h"

#include "widgets/ErrorBoxes.h"
#include "widgets/ExportFolder.h"
#include "widgets/GridKeys.h"
#include "widgets/GridText.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/WaitCursor.h"
#include "workbook/ModelSheet.h"
#include "workbook/SheetText.h"
#include "workbook/Workbook.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QStringList>
#include <QTableView>

GridActions *GridActions::attach(QTableView *view, std::function<QString()> suggestedFileName)
{
    return new GridActions(view, std::move(suggestedFileName));
}

GridActions::GridActions(QTableView *view, std::function<QString()> suggestedFileName)
    : QObject(view)
    , m_view(view)
    , m_suggestedFileName(std::move(suggestedFileName))
{
    addAction(tr("&Copy"), "actCopy", &GridActions::copy)->setShortcut(QKeySequence::Copy);
    addAction(tr("Copy with &titles"), "actCopyWithTitles", &GridActions::copyWithTitles);
    // No slot of this class: the selection belongs to the view, so the action is connected to it
    // directly.
    QAction *selectAll = addAction(tr("Select a&ll"), "actSelectAll", nullptr);
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, view, &QTableView::selectAll);
    addAction(tr("Export CS&V…"), "actExportCsv", &GridActions::exportCsv);
    addAction(tr("Export &workbook…"), "actExportWorkbook", &GridActions::exportWorkbook);
    // With this policy the view builds its menu from its own actions, in the order they were added
    // above. GridKeys opens its menu only while the policy is set.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    GridKeys::attach(view);
}

QAction *GridActions::addAction(const QString &text, const char *name,
                                void (GridActions::*slot)())
{
    auto *action = new QAction(text, m_view);
    action->setObjectName(QLatin1String(name));
    // Shortcuts work while the grid has the focus, whatever else the window holds.
    action->setShortcutContext(Qt::WidgetShortcut);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    m_view->addAction(action);
    return action;
}

void GridActions::copy()
{
    copySelection(false);
}

void GridActions::copyWithTitles()
{
    copySelection(true);
}

void GridActions::copySelection(bool withTitles)
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    // Without a selection the clipboard keeps what it held.
    if (selected.isEmpty())
        return;
    const GridText::Block block = GridText::selection(*m_view->model(), selected);
    // Both forms travel in one object, so the program that pastes picks the one it prefers. The
    // clipboard takes ownership of it.
    auto *mime = new QMimeData;
    mime->setText(GridText::tabSeparated(block, withTitles));
    mime->setHtml(GridText::htmlTable(block, withTitles));
    QApplication::clipboard()->setMimeData(mime);
}

void GridActions::exportCsv()
{
    const QString path = SaveFileDialog::ask(
        m_view->window(),
        {tr("Export CSV"), {tr("CSV files (*.csv)"), tr("All files (*)")},
         QStringLiteral("csv"), ExportFolder::last(), m_suggestedFileName()});
    // An empty path ends the export before the remembered folder changes.
    if (path.isEmpty())
        return;
    // Remembered before the writing, so the next dialog opens here even when this export fails.
    ExportFolder::remember(path);
    try {
        // Its scope ends with the try block, so it is destroyed before the error box opens.
        const WaitCursor wait;
        GridText::writeFile(path, GridText::csv(GridText::wholeModel(*m_view->model())));
    } catch (const std::exception &error) {
        ErrorBoxes::showError(m_view->window(), tr("The CSV file was not written."),
                              ErrorBoxes::messageOf(error));
    }
}

void GridActions::setWorkbookSheets(std::function<QList<WorkbookSheet>()> sheets)
{
    m_workbookSheets = std::move(sheets);
}

void GridActions::exportWorkbook()
{
    // Only the last suffix goes: "orders.may.csv" gives "orders.may", which names the default
    // sheet and, with .xlsx added, the proposed file.
    const QString name = QFileInfo(m_suggestedFileName()).completeBaseName();
    const QString path = SaveFileDialog::ask(
        m_view->window(),
        {tr("Export workbook"), {tr("Workbooks (*.xlsx)"), tr("All files (*)")},
         QStringLiteral("xlsx"), ExportFolder::last(), name + QStringLiteral(".xlsx")});
    if (path.isEmpty())
        return;
    ExportFolder::remember(path);
    QStringList asText;
    try {
        const WaitCursor wait;
        // The sheets are asked for inside the try block, so an exception from the callback is also
        // reported as a workbook not written.
        const Workbook::File file = Workbook::build(
            m_workbookSheets ? m_workbookSheets()
                             : QList<WorkbookSheet>{ModelSheet::of(name, *m_view->model())});
        GridText::writeFile(path, file.bytes);
        // These notes are only gathered here and shown after the try block, once the file is
        // written and the wait cursor's scope has ended.
        if (file.numbersAsText > 0)
            asText.append(SheetText::numbersAsText(file.numbersAsText));
        if (file.datesAsText > 0)
            asText.append(SheetText::datesAsText(file.datesAsText));
    } catch (const std::exception &error) {
        ErrorBoxes::showError(m_view->window(), tr("The workbook was not written."),
                              ErrorBoxes::messageOf(error));
        // Without this return, notes gathered before a later failure could still be shown for an
        // export that failed.
        return;
    }
    if (!asText.isEmpty()) {
        QMessageBox::information(m_view->window(), tr("Export workbook"),
                                 asText.join(u'\n'));
    }
}
