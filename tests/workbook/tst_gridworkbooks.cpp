// The workbook of every grid that shows the discrepancy query's columns, exported
// from its window and read back by an independent reader: whichever grid, the same
// columns hold the same kind of cell, and the last sheet says where the rows came
// from.

#include "allocations/AllocationsWindow.h"
#include "allocations/AllocationsWorker.h"
#include "frmMain/TformMain.h"
#include "scan/PairChooser.h"
#include "scan/ScanWindow.h"
#include "support/AllocationServer.h"
#include "support/DialogDriver.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "support/ReadWorkbook.h"
#include "workbook/SourceSheet.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// Both the name the demo script is served under and the database the main window logs in to.
const QString demo = QStringLiteral("DemoAccounts");
// Two minutes, the longest wait for a scan, an allocations window or a worker to end.
constexpr int endTimeoutMs = 120000;

// Finds a window that the program opened by itself, to which the test has no pointer. Hidden
// top-level widgets count too, the first of the type is taken, and without one the result is null,
// which the callers check.
template<class Window>
Window *openWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget))
            return window;
    }
    return nullptr;
}

// Waits with the event loop running, so the window's work can go on and report its end. A window
// that is not running counts as ended at once, so its work must have been started before this is
// called.
template<class Window>
bool ends(const Window &window)
{
    return QTest::qWaitFor([&window] { return !window.running(); }, endTimeoutMs);
}

// "A1" -> 1, "AB7" -> 28: the column of a cell's address, from 1.
int columnOf(const QString &address)
{
    // The letters are digits in base 26 that run from A = 1 to Z = 26. For "AB7", A gives 1, B
    // gives 1 * 26 + 2 = 28, and the 7 ends the loop.
    int column = 0;
    for (QChar c : address) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column;
}

// Skips the letters and reads the rest: "AB7" gives 7. An address without digits gives 0, which is
// no row.
int rowOf(const QString &address)
{
    qsizetype digits = 0;
    while (digits < address.size() && address.at(digits).isLetter())
        ++digits;
    return address.mid(digits).toInt();
}

// The caption=value lines of a sheet of figures, from A1 down; the time as read.
QStringList figureLines(const ReadSheet &sheet, QDateTime *checkedAt)
{
    QStringList lines;
    // The first row without a caption in column A ends the sheet's figures.
    for (int row = 1; sheet.cells.contains(QStringLiteral("A%1").arg(row)); ++row) {
        const QString caption = sheet.cells.value(QStringLiteral("A%1").arg(row)).value.toString();
        const QString value = sheet.cells.value(QStringLiteral("B%1").arg(row)).value.toString();
        // The time differs from run to run, so it is handed back apart and left out of the lines,
        // which can then be compared exactly. Without such a caption checkedAt is left as it was.
        if (caption == u"Checked at")
            *checkedAt = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            lines.append(caption + u'=' + value);
    }
    return lines;
}

} // namespace

// One test runs once for each kind of grid: it opens the grid from the main window, exports it
// through the file dialog, and checks the Source sheet and then the cells. The server and its two
// databases are set up once and serve every run.
class TestGridWorkbooks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void sameColumnsSameCells_data();
    void sameColumnsSameCells();

private:
    AllocationServer m_server;
};

void TestGridWorkbooks::initTestCase()
{
    // Both scripts are loaded before any login, since the scan of several databases needs
    // DemoTrading beside the demo database.
    for (const auto &[name, path] : {std::pair{demo, DEMO_SQL},
                                     std::pair{QStringLiteral("DemoTrading"), TRADING_SQL}}) {
        QFile script(QString::fromUtf8(path));
        QVERIFY2(script.open(QIODevice::ReadOnly), path);
        m_server.server.addDatabase(name, QString::fromUtf8(script.readAll()));
    }
}

// Runs after each grid, when the test's windows are gone. Waiting until no allocations worker is
// alive keeps one run's worker from reaching into the next, or past the end of the server.
void TestGridWorkbooks::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(AllocationsWorker::alive(), 0, endTimeoutMs);
}

void TestGridWorkbooks::sameColumnsSameCells_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("sheet");   // the one that holds the grid's rows
    QTest::addColumn<QStringList>("source");   // the Source sheet but its time and program
    const QString demoAr = QStringLiteral("Database=DemoAccounts|Module=AR");
    const QString account = QStringLiteral("|Account=C0001 Müller & Söhne");
    // The lines are joined with "|" and split again, here into Database, Module and Account. The
    // scans cover all accounts and so have no Account line.
    QTest::newRow("main window") << "main" << "AR C0001" << (demoAr + account).split(u'|');
    QTest::newRow("scan of one database")
        << "scan" << "All AR accounts" << demoAr.split(u'|');
    // With more than one database the caption turns plural and the names share one line.
    QTest::newRow("scan of several databases")
        << "scan of several" << "All accounts"
        << QStringList{"Databases=DemoAccounts, DemoTrading", "Module=AR"};
    QTest::newRow("allocations")
        << "allocations" << "Transactions" << (demoAr + account).split(u'|');
}

void TestGridWorkbooks::sameColumnsSameCells()
{
    QFETCH(QString, grid);
    QFETCH(QString, sheet);
    QFETCH(QStringList, source);

    // The Source sheet's time is when the rows were read (a scan: when it started),
    // to the second.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
    ModalWatcher watcher;
    TformMain main;
    showConnected(main, watcher, m_server.login(demo));
    pressGo(main);
    // From here on view is the grid to be exported. The main window's grid is filled in every run,
    // because the other windows are opened from the main window.
    QTableView *view = main.wwDBGrid1;
    QVERIFY(view->model()->rowCount() > 0);
    if (grid.startsWith(u"scan")) {
        QTest::mouseClick(main.btnAllAccounts, Qt::LeftButton);
        auto *scan = openWindow<ScanWindow>();
        QVERIFY(scan);
        if (grid == u"scan of several") {
            QListWidget *databases = scan->pairChooser->lstDatabases;
            QTest::mouseClick(scan->pairChooser->btnDatabases, Qt::LeftButton);
            // The list is filled after the click, so DemoTrading can be looked up only once more
            // than one database is there.
            QTRY_VERIFY(databases->count() > 1);
            const auto trading = databases->findItems(QStringLiteral("DemoTrading"),
                                                      Qt::MatchExactly);
            QCOMPARE(trading.size(), 1);
            trading.first()->setCheckState(Qt::Checked);
        }
        QTest::mouseClick(scan->btnStart, Qt::LeftButton);
        QVERIFY(ends(*scan));
        view = scan->grdResults;
    } else if (grid == u"allocations") {
        // A row is made current before the action runs, so that there is a transaction to show
        // allocations for.
        view->setCurrentIndex(view->model()->index(0, 0));
        view->findChild<QAction *>(QStringLiteral("actShowAllocations"))->trigger();
        auto *allocations = openWindow<AllocationsWindow>();
        QVERIFY(allocations);
        QVERIFY(ends(*allocations));
        view = allocations->grdTransactions;
    }
    QVERIFY(view->model()->rowCount() > 0);
    // Exported more than a second after the rows were read, which the time says.
    const QDateTime read = QDateTime::currentDateTime();
    // If the export wrote its own time, the check against read would catch it. With rows read by
    // 10:00:05.700, the export comes no earlier than 10:00:06.800 and would write 10:00:06, which
    // is later than read.
    QTest::qWait(1100);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("grid.xlsx"));
    // The answer to the dialog is set up before the export is triggered, since the dialog holds up
    // the caller until it closes. QFileDialog's accept() is protected, so it is called through
    // QDialog, where it is public; being virtual, it still runs the file dialog's own.
    watcher.onNext<QFileDialog>([path](QFileDialog *dialog) {
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    view->findChild<QAction *>(QStringLiteral("actExportWorkbook"))->trigger();
    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    const auto found = std::find_if(book.sheets.cbegin(), book.sheets.cend(),
                                    [&sheet](const ReadSheet &read) { return read.name == sheet; });
    QVERIFY2(found != book.sheets.cend(), qPrintable(sheet));
    const QMap<QString, ReadCell> &cells = found->cells;

    QCOMPARE(book.sheets.last().name, "Source");
    QDateTime checkedAt;
    const QStringList lines = figureLines(book.sheets.last(), &checkedAt);
    // The order counts too: the server first, then the grid's own lines, then the program.
    QCOMPARE(lines, QStringList{"Server=127.0.0.1," + QString::number(m_server.port)} + source
                        + QStringList{"Program=" + SourceSheet::program()});
    // The sheet holds whole seconds, so rows read at 10:00:05.700 are marked 10:00:05. Because
    // before was set back by 999 ms, a time cut down like that still passes.
    QVERIFY2(checkedAt >= before && checkedAt <= read,
             qPrintable(checkedAt.toString(Qt::ISODate)));

    // The title row, then each column's cells: every one of the kind, and some.
    QMap<QString, int> columns;
    // Maps each title in row 1 to its column number, so the checks below hold wherever a grid puts
    // the column.
    for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
        if (rowOf(cell.key()) == 1)
            columns.insert(cell->value.toString(), columnOf(cell.key()));
    }
    struct Expected
    {
        const char *title;
        const char *type;
        const char *format;
    };
    // "n" is a number cell and "s" a text cell. The amount alone has a format with grouping and
    // two decimals.
    const QList<Expected> expected{{"Trandifference", "n", "#,##0.00"},
                                   {"AllocatedTo", "n", "General"},
                                   {"ForeignAllocatedTo", "n", "General"},
                                   {"AllocatedFrom", "n", "General"},
                                   {"ForeignAllocatedFrom", "n", "General"},
                                   {"cAllocs", "s", "General"}};
    for (const Expected &column : expected) {
        const QString title = QLatin1String(column.title);
        QVERIFY2(columns.contains(title), column.title);
        int filled = 0;
        for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
            // Skips the other columns and the title, which is text even above a column of numbers.
            if (columnOf(cell.key()) != columns.value(title) || rowOf(cell.key()) == 1)
                continue;
            const QString what = cell.key() + u' ' + cell->type + u' ' + cell->format;
            QVERIFY2(cell->type == QLatin1String(column.type), qPrintable(what));
            QVERIFY2(cell->format == QLatin1String(column.format), qPrintable(what));
            ++filled;
        }
        // Without this a column with no cells at all would pass, as there would be nothing to
        // compare.
        QVERIFY2(filled > 0, column.title);
    }
}

QTEST_MAIN(TestGridWorkbooks)
#include "tst_gridworkbooks.moc"
