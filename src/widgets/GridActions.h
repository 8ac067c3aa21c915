#pragma once

#include "workbook/WorkbookSheet.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QTableView;

// What every result grid offers: Ctrl+C and a context menu with Copy, Copy with
// titles, Select all, Export CSV… and Export workbook…, with the grid's keys
// (GridKeys). Copies put the selected cells on the clipboard as tab-separated text
// and as an HTML table; the exports write the whole grid. All take the cells as the
// grid shows them (GridText); the workbook types them by the columns' types.
class GridActions : public QObject
{
    Q_OBJECT
public:
    // Gives view its actions; they live as long as view does. suggestedFileName
    // is asked for the name the save dialog proposes each time it opens.
    static GridActions *attach(QTableView *view, std::function<QString()> suggestedFileName);

    void copy();
    void copyWithTitles();
    void exportCsv();
    void exportWorkbook();

    // The sheets "Export workbook…" writes, asked for each time; by default one
    // sheet of the grid, named as the suggested file.
    void setWorkbookSheets(std::function<QList<WorkbookSheet>()> sheets);

private:
    GridActions(QTableView *view, std::function<QString()> suggestedFileName);

    QTableView *m_view;
    std::function<QString()> m_suggestedFileName;
    std::function<QList<WorkbookSheet>()> m_workbookSheets;

    QAction *addAction(const QString &text, const char *name, void (GridActions::*slot)());
    void copySelection(bool withTitles);
};
