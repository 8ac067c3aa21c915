// The allocations window offscreen against the TDS test server: what it shows
// agrees with "GO", it opens from the main grid and the scan grid, Esc and
// closing stop a statement the server holds, Esc and Ctrl+W close it, a server
// error shows in it, it says why each transaction is out of balance.

#include "allocations/AllocationsWindow.h"
#include "allocations/AllocationsWorker.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Query.h"
#include "data/TableModel.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/TformMain.h"
#include "scan/ScanWindow.h"
#include "support/AllocationServer.h"
#include "support/DialogDriver.h"
#include "support/GoSteps.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "support/ReadWorkbook.h"
#include "tdsserver/AllocationsOracle.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

using namespace TestSupport;

namespace {

const QString demo = QStringLiteral("DemoAccounts");
// The limit for a read, a stop or a worker to end. Held batches last at least 60,000 ms, so a
// window that waited for the server would miss it.
constexpr int endTimeoutMs = 30000;

// Finds columns by title, so the tests don't depend on where a column stands. Values come in the
// order of titles; a title the grid lacks adds nothing, which makes the list shorter than the one
// it is compared with.
QStringList cells(const QTableView &grid, int row, const QStringList &titles)
{
    const QAbstractItemModel *model = grid.model();
    QStringList values;
    for (const QString &title : titles) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                values.append(model->index(row, column).data().toString());
        }
    }
    return values;
}

// Includes hidden windows, so one that was opened but not yet shown, or was closed without being
// deleted, is counted as well.
QList<AllocationsWindow *> allocationWindows()
{
    QList<AllocationsWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<AllocationsWindow *>(widget))
            windows.append(window);
    }
    return windows;
}

} // namespace

// Windows that a test keeps to its end are locals. Those that delete themselves on closing are
// created with new and watched through a QPointer, which turns null when they go.
class TestAllocationsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void agreesWithGo_data();
    void agreesWithGo();
    void opensFromTheMainGrid();
    void opensFromTheScanGrid();
    void escStopsAHeldStatement();
    void closingStopsFirst();
    void keysClose_data();
    void keysClose();
    void serverErrorShowsInTheWindow();
    void findingsShown();
    void workbookHoldsTheThreeTables();

private:
    [[nodiscard]] QString connectionString(const QString &database) const;
    [[nodiscard]] static bool ends(const AllocationsWindow &window);

    AllocationServer m_server;
};

void TestAllocationsWindow::initTestCase()
{
    QFile script(QStringLiteral(DEMO_SQL));
    // A failure here ends the run before any test function, as they need the demo's data.
    QVERIFY2(script.open(QIODevice::ReadOnly), DEMO_SQL);
    m_server.server.addDatabase(demo, QString::fromUtf8(script.readAll()));
}

void TestAllocationsWindow::init()
{
    // The server is shared, and several tests wait for the first batch in its log; an old entry
    // would let them go on too early.
    m_server.server.setFaults({});
    m_server.server.clearLog();
}

void TestAllocationsWindow::cleanup()
{
    m_server.server.setFaults({});
    // A test's local windows are gone by now, so this deletes the ones that were opened by other
    // code or left by a failed test. It has to come before the wait, because a window still
    // reading keeps its worker alive.
    qDeleteAll(allocationWindows());
    QTRY_COMPARE_WITH_TIMEOUT(AllocationsWorker::alive(), 0, endTimeoutMs);
}

QString TestAllocationsWindow::connectionString(const QString &database) const
{
    return ConnectionString::produce(m_server.params(database));
}

bool TestAllocationsWindow::ends(const AllocationsWindow &window)
{
    // Keeps the event loop running while it waits, since the window's labels, grids and running
    // state change through events. True means the read is over, whether it finished, failed or was
    // stopped.
    QDeadlineTimer deadline(endTimeoutMs);
    while (window.running() && !deadline.hasExpired())
        QTest::qWait(10);
    return !window.running();
}

void TestAllocationsWindow::agreesWithGo_data()
{
    QTest::addColumn<QString>("module");
    QTest::newRow("customers") << "AR";
    QTest::newRow("suppliers") << "AP";
}

// For every unbalanced transaction of the demo's accounts whose key ends in 1, the
// window shows GO's row: its sums, difference and posted cAllocs; an empty
// iFromRecID where nothing was allocated from it. Its allocation rows name it.
void TestAllocationsWindow::agreesWithGo()
{
    QFETCH(QString, module);
    Connection connection;
    connection.setParams(m_server.params(demo));
    Query lookup(connection);
    Query q(connection);
    DiscrepancyQuery::loadTemplate(q);
    QVERIFY(loadAccounts(lookup, module));
    // Built from the same lookup rows that GO picks from, so both sides speak of the same account.
    const QList<Account> accounts = AccountList::accounts(lookup, module);
    for (int dclink = 1; dclink <= lookup.rowCount(); dclink += 10) {
        QVERIFY(pickAccount(lookup, dclink));
        QVERIFY(go(q, lookup, module));
        // Accounts are numbered from 1 and the list from 0: account 11 is entry 10.
        const Account &account = accounts.at(dclink - 1);
        AllocationsWindow window(connectionString(demo), account);
        window.show();
        QVERIFY(ends(window));
        // The prefix stops at the semicolon, so the test doesn't depend on what the status says
        // after the totals.
        QVERIFY2(window.lblStatus->text().startsWith(
                     "6 unbalanced transactions, out of balance by 500.02 in all;"),
                 qPrintable(window.lblStatus->text()));
        const QTableView &grid = *window.grdTransactions;
        QCOMPARE(grid.model()->rowCount(), q.rowCount());
        for (int row = 0; row < q.rowCount(); ++row) {
            QStringList goRow;
            for (int column = 0; column < q.columns().size(); ++column)
                goRow.append(Query::displayText(q.value(row, column), q.columns()[column].type));
            // GO's titles with the second, iFromRecID, replaced: the window puts the key under
            // TransactionID, and has one even where GO's cell is empty.
            QStringList titles = resultTitles;
            titles[1] = QStringLiteral("TransactionID");
            QStringList shown = cells(grid, row, titles);
            const QString key = cells(grid, row, {"TransactionID"}).first();
            // Brings the window's row to GO's form before comparing: without an amount allocated
            // from it, GO shows no key.
            if (shown[2].isEmpty())   // AllocatedTo: nothing allocated from it
                shown[1].clear();
            else
                shown[1] = key;
            QCOMPARE(shown, goRow);

            // Making a row current fills the lower grid, so its model is looked at after this
            // call.
            grid.selectionModel()->setCurrentIndex(grid.model()->index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect);
            const QTableView &rows = *window.grdAllocations;
            QVERIFY(rows.model()->rowCount() > 0);
            for (int at = 0; at < rows.model()->rowCount(); ++at) {
                // The transaction may stand on either side of an allocation, so finding its key on
                // one of them is enough.
                const QStringList sides = cells(rows, at, {"iFromRecID", "iToRecID"});
                QVERIFY2(sides.contains(key), qPrintable(sides.join(u' ')));
            }
        }
    }
}

// Double-click on a row of C0001's result: its allocations window with the row's
// transaction selected; a row with an empty iFromRecID selects the transaction
// nothing was allocated from; one window per account.
void TestAllocationsWindow::opensFromTheMainGrid()
{
    ModalWatcher watcher;
    TformMain main;
    showConnected(main, watcher, m_server.login(demo));
    pressGo(main);
    QCOMPARE(main.wwDBGrid1->model()->rowCount(), 6);
    // Rows are told apart by whether this column is null and not by fixed row numbers.
    const int fromColumn = main.session->q->columnIndex(QStringLiteral("iFromRecID"));
    int empty = -1;
    int keyed = -1;
    // The conditional picks which variable receives the row number, so each ends up with the last
    // row of its kind. In C0001 the empty one belongs to transaction 28, from which nothing was
    // allocated.
    for (int row = 0; row < main.session->q->rowCount(); ++row)
        (main.session->q->value(row, fromColumn).isNull() ? empty : keyed) = row;
    QVERIFY(empty >= 0 && keyed >= 0);

    QTableView *grid = main.wwDBGrid1;
    const QModelIndex keyedIndex = grid->model()->index(keyed, 1);
    // A double-click as the system delivers it: press, release, double-click.
    const QPoint at = grid->visualRect(keyedIndex).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(allocationWindows().size(), 1);
    AllocationsWindow *window = allocationWindows().first();
    QCOMPARE(window->windowTitle(), "Allocations – AR C0001 Müller & Söhne – DemoAccounts");
    QVERIFY(ends(*window));
    // Compared after the read has ended, because the window opens before it has any row to select.
    const QString key = main.session->q->value(keyed, fromColumn).toString();
    QCOMPARE(cells(*window->grdTransactions, window->grdTransactions->currentIndex().row(),
                   {"TransactionID"}),
             QStringList{key});
    // Takes the label up to its first colon, leaving out what follows the transaction's number.
    QCOMPARE(window->lblAllocations->text().section(u':', 0, 0),
             "Allocation rows of transaction " + key);
    QVERIFY(window->grdAllocations->model()->rowCount() > 0);

    // Enter on the row with no iFromRecID, through the context menu's action too.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(empty, 0));
    // The row has no key to pass on, so the window has to find the transaction by its empty
    // AllocatedTo.
    QTest::keyClick(grid, Qt::Key_Return);
    // Still one: the open window of this account is used again and just moves its selection.
    QCOMPARE(allocationWindows().size(), 1);
    const int selected = window->grdTransactions->currentIndex().row();
    QCOMPARE(cells(*window->grdTransactions, selected, {"AllocatedTo"}), QStringList{""});
    // The other half of the check: something was allocated to this transaction, so it isn't simply
    // an empty row.
    QVERIFY(!cells(*window->grdTransactions, selected, {"AllocatedFrom"}).first().isEmpty());

    grid->setCurrentIndex(grid->model()->index(keyed, 0));
    auto *action = grid->findChild<QAction *>(QStringLiteral("actShowAllocations"));
    QVERIFY(action);
    // The grid's context menu follows the order of its actions, so being first puts this one on
    // top.
    QCOMPARE(grid->actions().first(), action);
    QCOMPARE(action->text(), "Show &allocations…");
    // Acts on the current row, which is why the current index is set first.
    action->trigger();
    QCOMPARE(allocationWindows().size(), 1);
    QCOMPARE(cells(*window->grdTransactions, window->grdTransactions->currentIndex().row(),
                   {"TransactionID"}),
             QStringList{key});
    // Counts the allocations batch by its text, because GO's own statements are in the log as
    // well. The window was asked for three times, but the account was read once.
    QCOMPARE(m_server.server.batches().count(
                 tds::AllocationsOracle::batch(QStringLiteral("1"), QStringLiteral("'AR'"))),
             1);   // one window, read once
}

// "Show allocations…" on a scan row names that row's account and transaction.
void TestAllocationsWindow::opensFromTheScanGrid()
{
    Connection connection;
    connection.setParams(m_server.params(demo));
    Query lookup(connection);
    QVERIFY(loadAccounts(lookup, QStringLiteral("AP")));
    // Limits the scan to the first 20 suppliers; two of them are out of balance, with six
    // transactions each, which gives the 12 rows below.
    ScanWindow scan(connectionString(demo), QStringLiteral("AP"),
                    AccountList::accounts(lookup, QStringLiteral("AP")).mid(0, 20));
    scan.show();
    QTest::mouseClick(scan.btnStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!scan.running(), endTimeoutMs);
    QCOMPARE(scan.grdResults->model()->rowCount(), 12);   // S0001 and S0011
    QList<std::pair<Account, std::optional<qint64>>> chosen;
    // The slot runs within trigger(), in the same thread, so the list can be checked right after
    // it. The test receives the choice itself, and no allocations window is needed.
    connect(&scan, &ScanWindow::allocationsChosen, this,
            [&](const QString &database, const Account &account,
                std::optional<qint64> key) {
                QCOMPARE(database, demo);
                chosen.append({account, key});
            });
    // With six rows an account, row 7 lies beyond the first six. The expected account and key are
    // read from the grid and not assumed.
    scan.grdResults->setCurrentIndex(scan.grdResults->model()->index(7, 0));
    const QStringList row = cells(*scan.grdResults, 7, {"account", "iFromRecID"});
    auto *action = scan.grdResults->findChild<QAction *>(QStringLiteral("actShowAllocations"));
    QVERIFY(action);
    action->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0].first.module, "AP");
    QCOMPARE(chosen[0].first.code, row[0]);
    // An unset key corresponds to an empty iFromRecID cell, so rows of both kinds would pass this
    // comparison.
    QCOMPARE(chosen[0].second ? QString::number(*chosen[0].second) : QString(), row[1]);
}

void TestAllocationsWindow::escStopsAHeldStatement()
{
    // Holds the batch for longer than endTimeoutMs, so the read can end in time by being stopped
    // and not by being answered.
    m_server.server.setFaults({.batchDelayMs = 60000});
    AllocationsWindow window(connectionString(demo), {"AR", "1", "C0001", "Müller & Söhne"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.lblStatus->text().startsWith("Reading the allocations of AR C0001"));
    // No second read can be asked for while one is under way; the button comes back once the stop
    // is complete.
    QVERIFY(!window.btnRefresh->isEnabled());
    // Esc is pressed after the server has received the batch, so that the stop has to be sent to
    // the server.
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    QTest::keyClick(&window, Qt::Key_Escape);
    // Read right after the key press: the window says it is stopping before the server has
    // confirmed anything.
    QCOMPARE(window.lblStatus->text(), "Stopping…");
    QVERIFY(ends(window));
    QVERIFY2(window.lblStatus->text().startsWith("Stopped; nothing is shown."),
             qPrintable(window.lblStatus->text()));
    QCOMPARE(m_server.server.attentions(), 1);
    QVERIFY(window.btnRefresh->isEnabled());

    m_server.server.setFaults({});
    QTest::keyClick(&window, Qt::Key_F5);
    // F5 starts the read at once, so running() is already true here and ends() can't return early
    // on the old state.
    QVERIFY(window.running());
    QVERIFY(ends(window));
    QCOMPARE(window.grdTransactions->model()->rowCount(), 6);
}

void TestAllocationsWindow::closingStopsFirst()
{
    m_server.server.setFaults({.batchDelayMs = 60000});
    // The window deletes itself after closing, so a plain pointer would dangle by the end of this
    // test.
    QPointer<AllocationsWindow> window =
        new AllocationsWindow(connectionString(demo), {"AP", "11", "S0011", "Supplier"});
    window->show();
    // Whole on the screen (the test screen is smaller than the window would like).
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    // close() is refused while the read runs: the window remembers the wish, stays visible and
    // closes by itself when the stop is confirmed.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), endTimeoutMs);   // closed once stopped
    QCOMPARE(m_server.server.attentions(), 1);
}

void TestAllocationsWindow::keysClose_data()
{
    QTest::addColumn<bool>("held");   // the server holds the statement and ignores a stop
    QTest::addColumn<QKeySequence>("first");
    QTest::addColumn<QKeySequence>("second");   // none: the first closes
    const QKeySequence esc(Qt::Key_Escape);
    // The held column decides two things: whether the test waits for the rows or just for the
    // batch to arrive, and whether the server has to be restarted afterwards.
    QTest::newRow("Esc once the rows are read") << false << esc << QKeySequence();
    QTest::newRow("Ctrl+W once the rows are read")
        << false << QKeySequence(Qt::CTRL | Qt::Key_W) << QKeySequence();
    // The second key is what separates Esc from Ctrl+W: the first Esc stops and leaves the window
    // open, while Ctrl+W stops and closes in one step.
    QTest::newRow("Esc stops a held statement, a second Esc closes") << true << esc << esc;
    QTest::newRow("Ctrl+W stops a held statement and closes")
        << true << QKeySequence(Qt::CTRL | Qt::Key_W) << QKeySequence();
}

// Esc stops a read under way and closes the window when nothing is read; Ctrl+W
// closes, stopping first. A stop the server does not confirm is given up.
void TestAllocationsWindow::keysClose()
{
    QFETCH(bool, held);
    QFETCH(QKeySequence, first);
    QFETCH(QKeySequence, second);
    if (held)
        m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = true});
    QPointer<AllocationsWindow> window =
        new AllocationsWindow(connectionString(demo), {"AR", "1", "C0001", "Müller & Söhne"});
    // The session is a child object of the window. Shortening its limit before the window is shown
    // lets the unconfirmed stops end after 100 ms.
    window->findChild<Session *>()->setGiveUpMs(100);
    window->show();
    // Shortcuts reach the active window, so the keys would be lost if they were sent earlier.
    QVERIFY(QTest::qWaitForWindowActive(window));
    if (held)
        QTRY_COMPARE(m_server.server.batches().size(), 1);
    else
        QVERIFY(ends(*window));
    QTest::keySequence(window, first);
    // The second key follows while the stop is still pending, which the "Stopping…" text confirms.
    if (!second.isEmpty()) {
        QCOMPARE(window->lblStatus->text(), "Stopping…");
        QTest::keySequence(window, second);
    }
    // In the held cases the server doesn't confirm, so the window goes once the limit has passed;
    // in the others it closes straight away.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), endTimeoutMs);
    if (!held)
        return;
    // The worker outlives the window and would keep cleanup waiting; stopping the server ends its
    // connection. The server then returns on the same port for the next data row.
    m_server.server.stop();   // lets go of the statement left behind
    QTRY_COMPARE_WITH_TIMEOUT(AllocationsWorker::alive(), 0, endTimeoutMs);
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

void TestAllocationsWindow::serverErrorShowsInTheWindow()
{
    AllocationsWindow window(connectionString(QStringLiteral("NoPostAR")),
                             {"AR", "10", "BAL01", "Balanced Ltd"});
    window.show();
    QVERIFY(ends(window));
    QCOMPARE(window.lblStatus->text(), "Reading the allocations failed: Invalid object name"
                                       " 'dbo.PostAR'.\nF5 reads again.");
    // The error belongs in the status label; a message box would block the user and, here, the
    // test.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(window.grdTransactions->model()->rowCount(), 0);
}

// Each transaction's findings stand beside its key, joined, and whole above its
// allocation rows when it is selected; a cell the grid cuts shows its whole text
// as a tooltip, one shown whole none.
void TestAllocationsWindow::findingsShown()
{
    AllocationsWindow window(connectionString(demo), {"AR", "1", "C0001", "Müller & Söhne"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(ends(window));
    QTableView *grid = window.grdTransactions;
    const QAbstractItemModel &model = *grid->model();
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), "TransactionID");
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), "Finding");
    QCOMPARE(model.rowCount(), 6);
    int twoFindings = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString key = model.index(row, 0).data().toString();
        // TextRole gives the whole text, independent of how the cell is painted or cut.
        const QString finding = model.index(row, 1).data(TableModel::TextRole).toString();
        QVERIFY2(finding.contains(key), qPrintable(finding));   // every one names it
        // Selecting the row fills lblFindings, which is read on the next line.
        grid->selectRow(row);
        QStringList lines = window.lblFindings->text().split(u'\n');
        QCOMPARE(lines.takeFirst(), "Why transaction " + key + " is out of balance:");
        for (QString &line : lines) {
            // After the heading comes one line per finding, each starting with a bullet and a
            // space; these two characters are removed to get back the plain finding.
            QVERIFY2(line.startsWith(u"\u2022 "), qPrintable(line));
            line.remove(0, 2);
        }
        // The cell joins the same findings with " | ", so 29 reads "250.00 allocated from 29 to
        // 28; nothing from 28 back to 29 | 39 is not a posted transaction".
        QCOMPARE(lines.join(" | "), finding);
        if (key == u"29") {
            twoFindings = row;
            QCOMPARE(lines, (QStringList{"250.00 allocated from 29 to 28; nothing from 28 back"
                                         " to 29",
                                         "39 is not a posted transaction"}));
        }
    }
    // Makes sure 29 was met in the loop; otherwise its check would have been skipped without
    // notice, and there would be no row for the tooltip test.
    QVERIFY(twoFindings >= 0);

    // Sends the tooltip event straight to the viewport, so neither the real mouse position nor the
    // hover delay matters.
    const auto toolTipAt = [grid](const QModelIndex &index) {
        const QPoint at = grid->visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
    };
    const QModelIndex cell = model.index(twoFindings, 1);
    // About ten characters wide, far less than the finding, so the cell has to be cut.
    grid->setColumnWidth(1, grid->fontMetrics().averageCharWidth() * 10);
    toolTipAt(cell);
    QTRY_COMPARE(QToolTip::text(), cell.data(TableModel::TextRole).toString());
    grid->resizeColumnToContents(1);
    toolTipAt(cell);
    // Waits because a tooltip may take a moment to disappear after it is told to.
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The window's workbook: the transactions as the upper grid shows them, every
// allocation row and every posted row read, numbers typed, and where they came
// from. Each grid's export is offered under a name that says what it holds.
void TestAllocationsWindow::workbookHoldsTheThreeTables()
{
    AllocationsWindow window(connectionString(demo),
                             {.module = "AR", .key = "1", .code = "C0001", .name = {}});
    window.show();
    QVERIFY(ends(window));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("allocations.xlsx"));
    ModalWatcher watcher;
    QString offered;
    // Registered before the action is triggered: the dialog is modal, so trigger() doesn't return
    // until this handler has answered it. The offered name is read before selectFile replaces it.
    watcher.onNext<QFileDialog>([path, &offered](QFileDialog *dialog) {
        offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, while it is public in QDialog, so the call goes
        // through the base class and still reaches the override.
        static_cast<QDialog *>(dialog)->accept();
    });
    window.grdAllocations->findChild<QAction *>(QStringLiteral("actExportWorkbook"))->trigger();
    // Contains the transaction, because the lower grid shows the rows of one: 28, selected without
    // the test choosing a row. The upper grid's name has none, as it covers the account.
    QCOMPARE(offered, "DemoAccounts-AR-C0001-28-allocations.xlsx");
    watcher.onNext<QFileDialog>([&offered](QFileDialog *dialog) {
        offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        // The offered name is all that is wanted here, so nothing is written.
        static_cast<QDialog *>(dialog)->reject();
    });
    window.grdTransactions->findChild<QAction *>(QStringLiteral("actExportCsv"))->trigger();
    QCOMPARE(offered, "DemoAccounts-AR-C0001-transactions.csv");
    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QStringList names;
    for (const ReadSheet &sheet : book.sheets)
        names << sheet.name;
    QCOMPARE(names, (QStringList{"Transactions", "Allocation rows", "Posted rows", "Source"}));
    const QAbstractItemModel &transactions = *window.grdTransactions->model();
    const ReadSheet &first = book.sheets.first();
    QCOMPARE(first.cells.value("A1").value.toString(),
             transactions.headerData(0, Qt::Horizontal).toString());
    // Takes the number after the column letter and keeps the highest: with "A1" to "B7" that is 7,
    // which makes 6 rows below the titles. It reads addresses with a single letter; "AA7" would
    // give 0 and not raise the result.
    const auto lastRow = [](const ReadSheet &sheet) {
        int last = 0;
        for (const QString &address : sheet.cells.keys())
            last = qMax(last, address.mid(1).toInt());
        return last - 1;   // below the titles
    };
    QCOMPARE(lastRow(first), transactions.rowCount());
    // "n" is the workbook's type for a number; a key written as text would look the same but not
    // sort or add up as one.
    QCOMPARE(first.cells.value("A2").type, "n");   // TransactionID, a number
    QCOMPARE(first.cells.value("B1").value.toString(), "Finding");
    QVERIFY(first.cells.value("B2").value.toString().startsWith("250.00 allocated from 29"));
    // A lower bound, since these sheets cover the whole account and a transaction can have several
    // allocation rows.
    QVERIFY(lastRow(book.sheets[1]) >= transactions.rowCount());
    QVERIFY(lastRow(book.sheets[2]) >= transactions.rowCount());
}

// Widgets need a QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(TestAllocationsWindow)
#include "tst_allocationswindow.moc"
