#pragma once

#include "workbook/WorkbookSheet.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Where the tables of a workbook came from, for whoever reads it later: the
// server as the user connected to it, the database(s) and module(s) checked, the
// account when there is one, when the check read its rows, and the program.
struct WorkbookSource
{
    QString server;
    QStringList databases;
    QStringList modules;
    QString account;        // empty when the workbook covers more than one
    QDateTime checkedAt;    // invalid when not known
};

namespace SourceSheet {

// The sheet "Source": one line a fact (caption and value), the time as a date
// cell; a database or module list joined by ", ".
[[nodiscard]] WorkbookSheet of(const WorkbookSource &source);

// What the program calls itself in a Source sheet: "Allocation Checker 0.1".
[[nodiscard]] QString program();

} // namespace SourceSheet
