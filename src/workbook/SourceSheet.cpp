/*
 * Builds the sheet that records a workbook's origin, as captioned figures without a table. The
 * order of the appends is the order of the lines.
 */
#include "workbook/SourceSheet.h"

namespace {

// An empty list keeps the singular caption and gets an empty value.
WorkbookFigure listed(const QString &one, const QString &several, const QStringList &values)
{
    return {values.size() > 1 ? several : one, values.join(QStringLiteral(", "))};
}

} // namespace

namespace SourceSheet {

WorkbookSheet of(const WorkbookSource &source)
{
    WorkbookSheet sheet;
    sheet.name = QStringLiteral("Source");
    sheet.figures.append({QStringLiteral("Server"), source.server});
    sheet.figures.append(
        listed(QStringLiteral("Database"), QStringLiteral("Databases"), source.databases));
    sheet.figures.append(
        listed(QStringLiteral("Module"), QStringLiteral("Modules"), source.modules));
    if (!source.account.isEmpty())
        sheet.figures.append({QStringLiteral("Account"), source.account});
    // Written in a form that SheetDate::serial can turn into a date cell; an invalid time gives an
    // empty value, for which the workbook writes no cell.
    sheet.figures.append(
        {QStringLiteral("Checked at"),
         source.checkedAt.isValid()
             ? source.checkedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
             : QString(),
         ColumnType::DateTime, 0});
    sheet.figures.append({QStringLiteral("Program"), program()});
    return sheet;
}

QString program()
{
    // The literals are joined when compiled, so ALLOC_VERSION must be a string literal itself.
    return QStringLiteral("Allocation Checker " ALLOC_VERSION);
}

} // namespace SourceSheet
