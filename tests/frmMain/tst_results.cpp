// What a person gets out of "GO" in the main window, offscreen against the TDS
// test server on 127.0.0.1: the module check, the status beside "GO", copy, CSV
// and workbook export of the grid, the keys that run "GO", type-ahead in the
// account box.

#include "data/Query.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/StatusLabel.h"
#include "frmMain/TformMain.h"
#include "support/AllocationServer.h"
#include "support/DialogDriver.h"
#include "support/GoSteps.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "support/ReadWorkbook.h"
#include "support/StrictCsv.h"
#include "tdsserver/DiscrepancyOracle.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;
using tds::DiscrepancyOracle;

namespace {

// One customer whose transactions carry what a CSV file finds hard: quotes,
// commas and line breaks in cAllocs, non-ASCII text, NULL, negative amounts and
// an 18-digit difference.
const QString awkwardScript = QStringLiteral(R"(
INSERT INTO Client(dclink, account, name)
    VALUES (1, 'Ü-01', 'Müller & Söhne "Ltd", 株式会社');
INSERT INTO PostAR(AutoIdx, cAllocs) VALUES
    (10, 'I=1, "A"=2'), (11, 'line one' || char(13) || char(10) || 'line two'),
    (12, NULL), (13, '서울 €, ½');
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign) VALUES
    ('AR', 1, 10, 11, 1234567890123456, 0), ('AR', 1, 12, 13, -5.5, -4.25);
)");

// Takes the text each cell displays, so exports and copies are compared with what a person sees.
// NULL comes out as an empty string.
QList<QStringList> gridCells(const QTableView &grid)
{
    QList<QStringList> rows;
    const QAbstractItemModel *model = grid.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells;
    }
    return rows;
}

QString currentCode(const TformMain &window)
{
    // Without a current record there is no field to read, and the answer is empty.
    return window.session->qLookup->currentRow() < 0
               ? QString()
               : window.session->qLookup->fieldAsText(QStringLiteral("account"));
}

void typeModule(TformMain &window, const QString &text)
{
    // Selecting the old text lets the keys replace it. No item is picked from the list, so the
    // accounts of the former module stay loaded, and box and list can disagree.
    window.cbModule->lineEdit()->selectAll();
    QTest::keyClicks(window.cbModule->lineEdit(), text);
}

} // namespace

// Drives "GO" from key press to result. One server serves the whole class, while init() and
// cleanup() give each test its own watcher and window. A test first calls open(), which connects
// the window to a database and empties the server's log, and then usually go(), so that logged
// batches stem from the test's own steps. The status is mostly read from the label's tool tip,
// which holds the whole sentence even where the label shows a shortened one.
class TestResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedModuleMustMatchTheList();
    void statusNamesWhatTheGridShows();
    void statusFitsBesideGo();
    void copyFromTheGrid();
    void exportReadsBackAsShown();
    void workbookReadsBackAsShown();
    void keysRunGo_data();
    void keysRunGo();
    void typeAhead_data();
    void typeAhead();

private:
    AllocationServer m_server;
    ModalWatcher *m_watcher = nullptr;
    TformMain *m_window = nullptr;

    void open(const QString &database);
    void go();
};

void TestResults::initTestCase()
{
    // Added once, before any test: open() can only log in to a database the server already has.
    m_server.server.addDatabase(QStringLiteral("Awkward"), awkwardScript);
}

void TestResults::init()
{
    // The window is created but not shown or connected; each test picks its database through
    // open().
    m_watcher = new ModalWatcher;
    m_window = new TformMain;
}

void TestResults::cleanup()
{
    // The reverse order of init(): the watcher stays until the window is gone. QtTest calls
    // cleanup() after a failed test too, so the next init() never overwrites pointers still in
    // use.
    delete m_window;
    delete m_watcher;
}

void TestResults::open(const QString &database)
{
    // Connecting loads the account list, which the server logs as well. Clearing the log last
    // leaves only what the test itself causes.
    showConnected(*m_window, *m_watcher, m_server.login(database));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_server.server.clearLog();
}

void TestResults::go()
{
    pressGo(*m_window);
}

void TestResults::typedModuleMustMatchTheList()
{
    open(QStringLiteral("Acc"));
    // Gives the grid a result first, so that the refusal below has something it could wrongly
    // clear.
    chooseAccount(*m_window, 3);    // ZZN40
    go();
    const QList<QStringList> shown = gridCells(*m_window->wwDBGrid1);
    QCOMPARE(shown.size(), 2);
    const QString status = m_window->lblStatus->toolTip();

    // The box now says AP while the list still holds customers. Running would pair a customer's
    // key with the suppliers' ledger.
    typeModule(*m_window, QStringLiteral("AP"));
    const auto refused = m_watcher->closeNextMessageBox();
    go();
    QVERIFY(refused->seen);
    QCOMPARE(refused->icon, QMessageBox::Information);
    QCOMPARE(refused->text, QStringLiteral("The account list holds AR accounts. Choose AP in the"
                                           " Module list to load its accounts."));
    // Still the one batch of the first run: the refused press never reached the server, and the
    // old rows and their status stay.
    QCOMPARE(m_server.goBatches(), 1);
    QCOMPARE(gridCells(*m_window->wwDBGrid1), shown);
    QCOMPARE(m_window->lblStatus->toolTip(), status);

    chooseModule(*m_window, 1);     // AP from the list: the suppliers load
    const auto none = m_watcher->closeNextMessageBox();
    go();
    QVERIFY2(!none->seen, qPrintable(none->text));
    // Loading the suppliers makes SUP10, key 10, current. The batch must match the oracle's text
    // in full, module included.
    QCOMPARE(m_server.server.batches().last(), DiscrepancyOracle::batch("10", "'AP'"));
    QVERIFY2(m_window->lblStatus->toolTip().startsWith(
                 QStringLiteral("AP SUP10 Supplier Ltd: 2 transactions out of balance")),
             qPrintable(m_window->lblStatus->toolTip()));
}

void TestResults::statusNamesWhatTheGridShows()
{
    open(QStringLiteral("Acc"));
    // The port is known only at run time, so it is put into the expected sentence.
    const QString port = QString::number(m_server.port);
    QCOMPARE(m_window->lblStatus->toolTip(),
             QStringLiteral("Connected to Acc on 127.0.0.1,%1 as checker.").arg(port));

    chooseAccount(*m_window, 2);    // RND01: +0.01 and -0.01, +5.00 and -5.00
    go();
    // A pattern, because the seconds at the end differ from run to run. The amount adds up
    // absolute values: 0.01 + 0.01 + 5.00 + 5.00 = 10.02, where the signed sum would be 0.
    const QRegularExpression rows(QStringLiteral(
        "^AR RND01 Rounding Ltd: 4 transactions out of balance by 10\\.02 in all,"
        " \\d+\\.\\d\\d s\\.$"));
    QVERIFY2(rows.match(m_window->lblStatus->toolTip()).hasMatch(),
             qPrintable(m_window->lblStatus->toolTip()));
    // Everything after the first line break, which is the label's second line and carries the
    // figures.
    QCOMPARE(m_window->lblStatus->text().section(u'\n', 1),
             QStringLiteral("4 off by 10.02"));

    chooseAccount(*m_window, 0);    // BAL01 balances
    go();
    // An empty grid is a result too: the status says that the allocations balance instead of
    // counting rows.
    QCOMPARE(m_window->wwDBGrid1->model()->rowCount(), 0);
    QVERIFY2(m_window->lblStatus->toolTip().startsWith(
                 QStringLiteral("AR BAL01 Balanced Ltd: allocations balance, ")),
             qPrintable(m_window->lblStatus->toolTip()));
    QCOMPARE(m_window->lblStatus->text().section(u'\n', 1), QStringLiteral("allocations balance"));

    // Choosing an account doesn't run the query. The sentence therefore has to say whose result is
    // on show and which account is selected.
    chooseAccount(*m_window, 1);    // the grid still shows BAL01
    QVERIFY2(m_window->lblStatus->toolTip().startsWith(
                 QStringLiteral("The grid shows AR BAL01 Balanced Ltd: allocations balance, ")),
             qPrintable(m_window->lblStatus->toolTip()));
    QVERIFY(m_window->lblStatus->toolTip().endsWith(QStringLiteral(
        "It is not the selected account, AR ONE01 One-sided Ltd; press GO to check it.")));
    chooseModule(*m_window, 1);     // another ledger: still not what the grid shows
    QVERIFY(m_window->lblStatus->toolTip().endsWith(QStringLiteral(
        "It is not the selected account, AP SUP10 Supplier Ltd; press GO to check it.")));
    // Reloading the customers selects BAL01 again, the account the grid shows, so the warning goes
    // away without another "GO".
    chooseModule(*m_window, 0);     // back to the customers, BAL01 first again
    QVERIFY2(m_window->lblStatus->toolTip().startsWith(QStringLiteral("AR BAL01 Balanced Ltd")),
             qPrintable(m_window->lblStatus->toolTip()));
}

// In the narrow place two brief lines, each within the label; the whole
// sentence once the window is wide enough. Nothing is cut off, and the label
// follows the right edge.
void TestResults::statusFitsBesideGo()
{
    open(QStringLiteral("Awkward"));
    go();
    StatusLabel *status = m_window->lblStatus;
    // The label starts at 658 and ends 8 pixels before the window's edge: 784 - 658 - 8 = 118
    // wide.
    QCOMPARE(status->geometry(), QRect(658, 5, 784 - 658 - 8, 40));
    const QString full = status->toolTip();
    QVERIFY2(full.startsWith(QStringLiteral("AR Ü-01 Müller & Söhne \"Ltd\", 株式会社: 4")),
             qPrintable(full));
    // The first pass keeps the width the window already has, the second makes room for the whole
    // sentence.
    for (const int width : {784, 1400}) {
        m_window->resize(width, m_window->height());
        // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1: 775 in a
        // window 784 wide.
        QCOMPARE(status->geometry().right(), width - 8 - 1);
        const bool wide = width > 784;
        QCOMPARE(status->text() == full, wide);
        const QStringList lines = status->text().split(u'\n');
        QCOMPARE(lines.size(), wide ? 1 : 2);
        for (const QString &line : lines) {
            // Only the two brief lines must each fit the width. The whole sentence may wrap, so
            // for it the height check below decides.
            QVERIFY2(status->fontMetrics().horizontalAdvance(line)
                         <= status->contentsRect().width() || wide, qPrintable(line));
        }
        QVERIFY(status->heightForWidth(status->width()) <= status->height());
    }
}

void TestResults::copyFromTheGrid()
{
    open(QStringLiteral("Awkward"));
    go();
    QTableView *grid = m_window->wwDBGrid1;
    const QList<QStringList> cells = gridCells(*grid);
    QCOMPARE(cells.size(), 4);
    grid->setFocus();

    // Two rows by three columns, less than whole rows, so the copy has to keep to the selected
    // cells. The text column cAllocs, with its line breaks, lies outside.
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 2)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Tabs between cells, one line break between rows and none at the end.
    const QStringList lines{cells[0].mid(0, 3).join(u'\t'), cells[1].mid(0, 3).join(u'\t')};
    QCOMPARE(QApplication::clipboard()->text(), lines.join(u'\n'));

    // Whole row 2, whose cAllocs is NULL: the copied line ends with a tab and an empty cell.
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::ClearAndSelect
                                       | QItemSelectionModel::Rows);
    grid->findChild<QAction *>(QStringLiteral("actCopyWithTitles"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             resultTitles.join(u'\t') + u'\n' + cells[2].join(u'\t'));
    // The copy offers HTML beside the plain text, with the titles as header cells.
    QVERIFY(QApplication::clipboard()->mimeData()->html().contains(
        QStringLiteral("<th>Trandifference</th>")));
}

void TestResults::exportReadsBackAsShown()
{
    open(QStringLiteral("Awkward"));
    go();
    const QList<QStringList> cells = gridCells(*m_window->wwDBGrid1);
    QCOMPARE(cells.size(), 4);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    // The lambda is held by the watcher, which outlives this function. Sharing the string and
    // copying the path keep both valid for as long as the lambda exists.
    auto proposed = std::make_shared<QString>();
    m_watcher->onNext<QFileDialog>([proposed, path](QFileDialog *dialog) {
        *proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(path);
        // QFileDialog makes accept() protected. Through QDialog it is public, and being virtual it
        // still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();
    });
    // The file is read straight after this line, so the export has to be complete when trigger()
    // returns.
    m_window->wwDBGrid1->findChild<QAction *>(QStringLiteral("actExportCsv"))->trigger();
    // Database, module and account make up the name, with the non-ASCII letter kept.
    QCOMPARE(*proposed, QStringLiteral("Awkward-AR-Ü-01-unbalanced.csv"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark. Its three bytes are cut off before parsing,
    // or they would become part of the first title.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const StrictCsv csv = StrictCsv::parse(bytes.mid(3));
    QVERIFY2(csv.error.isEmpty(), qPrintable(csv.error));
    QCOMPARE(csv.records.value(0), resultTitles);
    QCOMPARE(csv.records.mid(1), cells);

    // What the file holds, cell by cell: every digit, every letter, NULL empty.
    const QStringList cAllocs{"I=1, \"A\"=2", "line one\r\nline two", "", "서울 €, ½"};
    // Record 0 holds the titles, so record 1 belongs to the first text. Column 6 is cAllocs.
    for (int row = 1; row < csv.records.size(); ++row)
        QCOMPARE(csv.records[row][6], cAllocs[row - 1]);
    // The server rounds the float sums to 15 significant digits.
    QCOMPARE(csv.records[1][0], QStringLiteral("1234567890123460.00"));
    // This column keeps all 16 digits, while the difference in column 0 ends in 460 instead of
    // 456.
    QCOMPARE(csv.records[1][2], QStringLiteral("1234567890123456"));
    // The receiving side of the same allocation shows the amount with its sign reversed.
    QCOMPARE(csv.records[2][0], QStringLiteral("-1234567890123460.00"));
    QCOMPARE(csv.records[2][1], QString());     // allocated to, never from: NULL
    QCOMPARE(csv.records[2][2], QString());
    QCOMPARE(csv.records[3][0], QStringLiteral("-5.50"));
    QCOMPARE(csv.records[3][3], QStringLiteral("-4.25"));
}

// The same cells in a workbook: the amounts numbers (the 16-digit float too, which
// a double holds exactly), the texts whole, NULL empty.
void TestResults::workbookReadsBackAsShown()
{
    open(QStringLiteral("Awkward"));
    go();
    const QList<QStringList> cells = gridCells(*m_window->wwDBGrid1);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.xlsx"));
    auto proposed = std::make_shared<QString>();
    // The same dialog steps as for the CSV file: note the proposed name, replace it, accept.
    m_watcher->onNext<QFileDialog>([proposed, path](QFileDialog *dialog) {
        *proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    m_window->wwDBGrid1->findChild<QAction *>(QStringLiteral("actExportWorkbook"))->trigger();
    QCOMPARE(*proposed, QStringLiteral("Awkward-AR-Ü-01-unbalanced.xlsx"));

    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 2);   // the grid, then where it came from
    QCOMPARE(book.sheets.at(1).name, QStringLiteral("Source"));
    const ReadSheet &sheet = book.sheets.at(0);
    QCOMPARE(sheet.name, QStringLiteral("AR Ü-01"));
    // An address the sheet doesn't have yields a default cell, so a missing number fails on its
    // type or format instead of crashing the test.
    const auto cell = [&sheet](const char *address) {
        return sheet.cells.value(QLatin1String(address));
    };
    QCOMPARE(cell("A1").value.toString(), resultTitles.at(0));
    QCOMPARE(cell("A2").type, QStringLiteral("n"));
    QCOMPARE(cell("A2").format, QStringLiteral("#,##0.00"));
    // Whole numbers are exact in a double up to 2^53, about 9.007e15, so 1234567890123460 can be
    // compared without a tolerance.
    QCOMPARE(cell("A2").value.toDouble(), 1234567890123460.0);
    QCOMPARE(cell("C2").type, QStringLiteral("n"));
    QCOMPARE(cell("C2").format, QStringLiteral("General"));
    QCOMPARE(cell("C2").value.toDouble(), 1234567890123456.0);
    // Sheet row 1 holds the titles, so grid row 0 is sheet row 2 and the -5.5 of grid row 2 stands
    // in A4.
    QCOMPARE(cell("A4").value.toDouble(), -5.5);
    QCOMPARE(cell("D4").value.toDouble(), -4.25);
    // NULL must leave no cell at all, which is more than an empty text: B3 is a key in grid row 1,
    // G4 the cAllocs of grid row 2.
    QVERIFY(!sheet.cells.contains(QStringLiteral("B3")));   // NULL
    QVERIFY(!sheet.cells.contains(QStringLiteral("G4")));
    // A key is a number without digit grouping, unlike the amounts in column A.
    QCOMPARE(cell("B2").format, QStringLiteral("0"));
    QCOMPARE(cell("B2").value.toDouble(), cells[0][1].toDouble());
    const QStringList cAllocs{"I=1, \"A\"=2", "line one\r\nline two", "", "서울 €, ½"};
    for (int row = 0; row < cAllocs.size(); ++row) {
        const QString address = QStringLiteral("G%1").arg(row + 2);
        // G4 is absent, and its default value reads as the empty string the list expects.
        QCOMPARE(sheet.cells.value(address).value.toString(), cAllocs[row]);
    }
}

void TestResults::keysRunGo_data()
{
    QTest::addColumn<QString>("focus");    // object name of the focused control
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("runs");

    // The column is declared as int, and QtTest requires the streamed type to match it, hence the
    // casts from Qt::Key.
    QTest::newRow("F5 in the module box") << "cbModule" << int(Qt::Key_F5) << 1;
    QTest::newRow("F5 in the grid") << "wwDBGrid1" << int(Qt::Key_F5) << 1;
    QTest::newRow("Enter on GO") << "BitBtn1" << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad Enter on GO") << "BitBtn1" << int(Qt::Key_Enter) << 1;
    QTest::newRow("Space on GO") << "BitBtn1" << int(Qt::Key_Space) << 1;
    // Return in the grid belongs to the grid and must not start a run.
    QTest::newRow("Enter in the grid") << "wwDBGrid1" << int(Qt::Key_Return) << 0;
}

void TestResults::keysRunGo()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, runs);
    open(QStringLiteral("Acc"));
    // Qt gives keyboard focus only within the active window, so the window is activated before the
    // control is focused.
    m_window->activateWindow();
    auto *control = m_window->findChild<QWidget *>(focus);
    control->setFocus();
    // Focus may settle on a widget inside the control, which counts as well.
    QTRY_VERIFY(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
    // The key goes to whichever widget has the focus, as a real key press would, and not straight
    // to the control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_COMPARE(m_server.goBatches(), runs);
    QVERIFY(waitIdle(*m_window));
    if (runs > 0)
        QCOMPARE(m_server.server.batches().last(), DiscrepancyOracle::batch("10", "'AR'"));
}

void TestResults::typeAhead_data()
{
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("account");   // the current account afterwards

    // BAL01 Balanced Ltd, ONE01 One-sided Ltd, RND01 Rounding Ltd,
    // ZZN40 Small Sums Ltd, ZZZ99 Neighbour Ltd
    for (const bool listOpen : {false, true}) {
        // Each case runs on the closed box and in the open list, which must find the same account.
        // addRow() takes a printf-style format for the row's name.
        const char *where = listOpen ? "list" : "box";
        QTest::addRow("%s: code", where) << listOpen << "rnd" << "RND01";
        // Both ZZN40 and ZZZ99 start with Z; the first in list order wins.
        QTest::addRow("%s: first code", where) << listOpen << "Z" << "ZZN40";
        QTest::addRow("%s: name", where) << listOpen << "small" << "ZZN40";
        // "NEI" matches no code, only the name Neighbour Ltd in the last row, and ignores case.
        QTest::addRow("%s: name, later in the list", where) << listOpen << "NEI" << "ZZZ99";
        // Without a match the selection stays on BAL01, the first account.
        QTest::addRow("%s: no match stays", where) << listOpen << "q" << "BAL01";
    }
}

void TestResults::typeAhead()
{
    QFETCH(bool, listOpen);
    QFETCH(QString, typed);
    QFETCH(QString, account);
    open(QStringLiteral("Acc"));
    LookupCombo *box = m_window->wwDBLookupCombo1;
    box->setFocus();
    if (listOpen) {
        box->showPopup();
        // With the list open its view takes the keys, and Return confirms the highlighted row.
        // Posted events are then delivered, so that the choice has taken effect before it is
        // compared.
        QTest::keyClicks(box->view(), typed);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    } else {
        QTest::keyClicks(box, typed);
    }
    // The record and the text in the box must agree; the run below then proves that "GO" uses the
    // same account.
    QCOMPARE(currentCode(*m_window), account);
    QCOMPARE(box->currentText(), account);
    go();
    QVERIFY2(m_window->lblStatus->toolTip().startsWith(QStringLiteral("AR ") + account),
             qPrintable(m_window->lblStatus->toolTip()));
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
