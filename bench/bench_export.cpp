// The export of a scan's 100,000 unbalanced transactions (2,000 accounts, the
// discrepancy query's columns), as the scan window writes them: its workbook
// (the summary and the grid's sheet) against its CSV file, and the workbook of
// the grid's sheet alone. Each contender writes its file whole, through the same
// temporary-file-and-rename rule.

#include "bench/Race.h"
#include "scan/ScanModel.h"
#include "scan/ScanReport.h"
#include "data/TableSortModel.h"
#include "widgets/GridText.h"
#include "workbook/ModelSheet.h"
#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int accounts = 2000;
constexpr int rowsPerAccount = 50;
constexpr int rounds = 7;

// The values of each row in fill follow this order, so the two must change together.
const QList<QueryColumn> columns{
    {QStringLiteral("Trandifference"), ColumnType::Decimal, 2},
    {QStringLiteral("iFromRecID"), ColumnType::Integer, 0},
    {QStringLiteral("AllocatedTo"), ColumnType::Float, 0},
    {QStringLiteral("ForeignAllocatedTo"), ColumnType::Float, 0},
    {QStringLiteral("AllocatedFrom"), ColumnType::Float, 0},
    {QStringLiteral("ForeignAllocatedFrom"), ColumnType::Float, 0},
    {QStringLiteral("cAllocs"), ColumnType::Text, 0}};

// Every account out of balance in rowsPerAccount transactions.
void fill(ScanModel &model)
{
    QList<Account> list;
    for (int a = 0; a < accounts; ++a) {
        // The number is padded to five digits: a = 41 gives "42", "C00042" and "Customer 42 (Pty)
        // Ltd".
        list.append({QString::number(a + 1), QStringLiteral("C%1").arg(a + 1, 5, 10, QChar(u'0')),
                     QStringLiteral("Customer %1 (Pty) Ltd").arg(a + 1)});
    }
    model.setPairs({{QStringLiteral("DemoAccounts"), QStringLiteral("AR")}});
    model.setAccounts(0, list);
    // The rows put in this block carry the index a, which starts at 0, while the account's own
    // number is a + 1.
    ScanBlock block{0, accounts, columns, {}};
    for (int a = 0; a < accounts; ++a) {
        for (int t = 0; t < rowsPerAccount; ++t) {
            // The stride of 100 keeps ids unique as long as rowsPerAccount is at most 100: account
            // index 3 has 300 to 349, and index 4 starts at 400.
            const int id = a * 100 + t;
            const double to = 100 + id % 900 + 0.25;
            const double from = to - (id % 7) * 0.05;
            // For a = 3, t = 5 the id is 305: the difference is the text "-305.05" (odd t gives
            // the minus sign), to is 405.25, and from is 405.05 because 305 % 7 is 4. The null and
            // the 0.0 are the two foreign sums, so the export meets empty cells as well as zeros.
            block.rows.append({a,
                               {QStringLiteral("%1%2.%3")
                                    .arg(t % 2 ? "-" : "")
                                    .arg(id % 9000)
                                    .arg(id % 100, 2, 10, QChar(u'0')),
                                qlonglong(id), to, QVariant(), from, 0.0,
                                QStringLiteral("I=%1;A=%2").arg(id).arg(to)}});
        }
    }
    model.addBlock(0, block);
}

// A missing or empty file has size 0 and so counts as 0 rows, which makes race stop with its
// message.
long written(const QString &path, long rows)
{
    return QFileInfo(path).size() > 0 ? rows : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ScanModel model;
    fill(model);
    TableSortModel grid(&model);
    // Sorted once ahead of the race, so this call is in no contender's time.
    grid.sort(0, Qt::AscendingOrder);
    const long rows = grid.rowCount();
    const ScanFacts facts{QStringLiteral("127.0.0.1"), QStringLiteral("DemoAccounts"),
                          QStringLiteral("AR"), {}, 0, false};
    // Removes the folder with its files when main returns, so it has to outlive the race and the
    // size figures below.
    QTemporaryDir folder;
    const QString csvPath = folder.filePath(QStringLiteral("scan.csv"));
    const QString bookPath = folder.filePath(QStringLiteral("scan.xlsx"));
    const QString sheetPath = folder.filePath(QStringLiteral("sheet.xlsx"));

    std::printf("Export of a scan's %ld rows x %d columns, %d rounds\n", rows,
                int(grid.columnCount()), rounds);
    // The runs capture by reference: the paths, facts, model and grid must stay alive and
    // unchanged until race returns.
    std::vector<bench::Contender> contenders{
        {"CSV file", [&] {
             // The text is made inside the run, so the time covers formatting the grid as well as
             // writing the file.
             GridText::writeFile(csvPath, GridText::csv(GridText::wholeModel(grid)));
             return written(csvPath, rows);
         }},
        {"workbook (summary + grid)", [&] {
             GridText::writeFile(
                 bookPath,
                 Workbook::build(ScanReport::sheets(facts, {PairSummary{}}, model, grid)).bytes);
             return written(bookPath, rows);
         }},
        {"workbook (grid sheet only)", [&] {
             GridText::writeFile(
                 sheetPath,
                 Workbook::build({ModelSheet::of(QStringLiteral("All AR accounts"), grid)}).bytes);
             return written(sheetPath, rows);
         }},
    };
    if (!bench::race(contenders, rows, rounds))
        return 1;
    // Each round writes to the same paths, so these are the sizes of the last round's files.
    std::printf("  file sizes: CSV %lld bytes, workbook %lld bytes\n",
                QFileInfo(csvPath).size(), QFileInfo(bookPath).size());
    return 0;
}
