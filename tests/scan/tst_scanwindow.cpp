// The scan of every account in its window, offscreen, against the TDS test server
// on 127.0.0.1 with the demo database: what the grid shows against "GO", what
// the server received, Stop, a dropped link and Resume, closing mid-scan, the keys,
// the workbook of the result; and a check of several databases of the server and
// both modules in one run.

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DecimalTotal.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "data/TableModel.h"
#include "frmMain/AccountList.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/StatusLabel.h"
#include "frmMain/TformMain.h"
#include "scan/FindingsSession.h"
#include "scan/ScanModel.h"
#include "scan/PairChooser.h"
#include "scan/PairSummaryTable.h"
#include "scan/ScanSession.h"
#include "scan/ScanWindow.h"
#include "scan/ScanWorker.h"
#include "support/AllocationServer.h"
#include "support/DialogDriver.h"
#include "support/GoSteps.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "support/ReadWorkbook.h"
#include "support/SessionWait.h"
#include "tdsserver/DiscrepancyOracle.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace TestSupport;
using tds::DiscrepancyOracle;

namespace {

const QString demo = QStringLiteral("DemoAccounts");
constexpr int scanTimeoutMs = 120000;

// The rows of a grid: account, name and the cells, joined by "|".
QStringList shownRows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList shownRows(const ScanWindow &window)
{
    return shownRows(*window.grdResults->model());
}

} // namespace

class TestScanWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyAccountAsGoShowsIt_data();
    void everyAccountAsGoShowsIt();
    void stopKeepsTheCheckedBlocks();
    void droppedLinkThenResume();
    void serverErrorNamesTheBlock();
    void refusedLoginIsSaid();
    void closingStopsTheScanFirst();
    void unconfirmedStopIsGivenUp();
    void showInMainWindowRunsGo();
    void keyboardAlone();
    void keysStopAndClose_data();
    void keysStopAndClose();
    void workbookHoldsTheSummaryAndEveryCell();
    void severalDatabasesAndBothModules();
    void findingsReportStopsOrWrites();

private:
    [[nodiscard]] QString connectionString() const;
    // The accounts of module's list, and what "GO" shows for each of them, in
    // list order: account|name|cells.
    void expect(const QString &module, QList<Account> *accounts, QStringList *rows);
    ScanWindow *openScan(const QString &module, const QList<Account> &accounts);
    // Runs until the window's scan is over; false when it did not end in time.
    [[nodiscard]] bool scanEnds(const ScanWindow &window);

    AllocationServer m_server;
    QPointer<ScanWindow> m_window;
};

void TestScanWindow::initTestCase()
{
    for (const auto &[name, path] : {std::pair{demo, DEMO_SQL},
                                     std::pair{QStringLiteral("DemoTrading"), TRADING_SQL},
                                     std::pair{QStringLiteral("Payroll"), PAYROLL_SQL}}) {
        QFile script(QString::fromUtf8(path));
        QVERIFY2(script.open(QIODevice::ReadOnly), path);
        m_server.server.addDatabase(name, QString::fromUtf8(script.readAll()));
    }
}

void TestScanWindow::init()
{
    m_server.server.setFaults({});
    m_server.server.clearLog();
}

void TestScanWindow::cleanup()
{
    m_server.server.setFaults({});
    delete m_window;
}

QString TestScanWindow::connectionString() const
{
    return ConnectionString::produce(m_server.params(demo));
}

void TestScanWindow::expect(const QString &module, QList<Account> *accounts,
                            QStringList *rows)
{
    Connection connection;
    connection.setParams(m_server.params(demo));
    Query lookup(connection);
    Query q(connection);
    DiscrepancyQuery::loadTemplate(q);
    QueryModel shown;
    shown.setQuery(&q);
    QVERIFY(loadAccounts(lookup, module));
    *accounts = AccountList::accounts(lookup, module);
    for (int row = 0; row < lookup.rowCount(); ++row) {
        lookup.setCurrentRow(row);
        QVERIFY(go(q, lookup, module));
        const QString account = accounts->at(row).code + u'|' + accounts->at(row).name;
        for (const QString &cells : shownRows(shown))
            rows->append(account + u'|' + cells);
    }
    m_server.server.clearLog();
}

ScanWindow *TestScanWindow::openScan(const QString &module, const QList<Account> &accounts)
{
    m_window = new ScanWindow(connectionString(), module, accounts);
    m_window->show();
    return m_window;
}

bool TestScanWindow::scanEnds(const ScanWindow &window)
{
    return QTest::qWaitFor([&window] { return !window.running(); }, scanTimeoutMs);
}

void TestScanWindow::everyAccountAsGoShowsIt_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("accounts");
    // The accounts whose key ends in 1, six transactions each, and C0300's two.
    QTest::addColumn<int>("unbalanced");
    QTest::addColumn<int>("transactions");
    QTest::addColumn<QString>("outOfBalance");   // 250.00 + 250.00 + 0.01 + 0.01 each
    QTest::newRow("customers") << "AR" << 300 << 31 << 30 * 6 + 2 << "15,000.60";
    QTest::newRow("suppliers") << "AP" << 200 << 20 << 20 * 6 << "10,000.40";
}

// Every account of the module checked once, in batches that hold the template
// exactly per account; the grid lists what "GO" lists for each of them.
void TestScanWindow::everyAccountAsGoShowsIt()
{
    QFETCH(QString, module);
    QFETCH(int, accounts);
    QFETCH(int, unbalanced);
    QFETCH(int, transactions);
    QFETCH(QString, outOfBalance);
    QList<Account> list;
    QStringList expected;
    expect(module, &list, &expected);
    QCOMPARE(list.size(), accounts);

    ScanWindow *window = openScan(module, list);
    // Whole on the screen (the test screen is smaller than the window would like).
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    // Every button, and every command of the grid's menu, has a letter of its own.
    const auto lettersOf = [](const QStringList &texts) {
        QSet<QString> letters;
        for (const QString &text : texts) {
            const QString letter = QKeySequence::mnemonic(text).toString();
            if (letter.isEmpty() || letters.contains(letter))
                return QString(text);
            letters.insert(letter);
        }
        return QString();
    };
    QStringList buttons;
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (qobject_cast<const QPushButton *>(button) || qobject_cast<const QCheckBox *>(button))
            buttons << button->text();
    }
    QStringList commands;
    for (const QAction *action : window->grdResults->actions()) {
        if (!action->isSeparator())
            commands << action->text();
    }
    QCOMPARE(buttons.size(), 7);
    QCOMPARE(lettersOf(buttons), QString());
    QCOMPARE(commands.size(), 8);
    QCOMPARE(lettersOf(commands), QString());
    QCOMPARE(window->windowTitle(),
             QStringLiteral("All %1 accounts – DemoAccounts on 127.0.0.1,%2")
                 .arg(module)
                 .arg(m_server.port));
    QVERIFY(!window->btnResume->isEnabled());
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QVERIFY(window->running());
    QVERIFY(scanEnds(*window));
    QVERIFY2(window->lblStatus->text().startsWith(
                 QStringLiteral("All %1 accounts checked in ").arg(accounts)),
             qPrintable(window->lblStatus->text()));
    QCOMPARE(shownRows(*window), expected);
    // Differences that would sum to nothing with their signs.
    QCOMPARE(window->lblChecked->text(), QStringLiteral("%1 of %1").arg(accounts));
    QCOMPARE(window->lblUnbalanced->text(), QString::number(unbalanced));
    QCOMPARE(window->lblTransactions->text(), QString::number(transactions));
    QCOMPARE(window->lblTotal->text(), outOfBalance);
    QVERIFY(!window->btnResume->isEnabled());

    int next = 0;
    for (const QString &batch : m_server.server.batches()) {
        const int block = int(batch.count(QStringLiteral("\r\nSET @Dclink = ")));
        QStringList keys;
        for (int i = next; i < next + block && i < list.size(); ++i)
            keys << list[i].key;
        QCOMPARE(batch, DiscrepancyOracle::batched(keys, u'\'' + module + u'\''));
        next += block;
    }
    QCOMPARE(next, accounts);
    QCOMPARE(m_server.server.logins().size(), 1);
}

// Stop during a block the server is slow to answer: the blocks already checked
// stay, the running one is cancelled; Resume checks the rest, none twice.
void TestScanWindow::stopKeepsTheCheckedBlocks()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AR"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AR"), list);
    m_server.server.setFaults({.batchDelayMs = 2000});
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!shownRows(*window).isEmpty(), scanTimeoutMs);
    m_server.server.setFaults({.batchDelayMs = 60000});
    QTest::mouseClick(window->btnStop, Qt::LeftButton);
    QVERIFY(scanEnds(*window));
    const int checked = window->lblChecked->text().section(u' ', 0, 0).toInt();
    QVERIFY2(checked > 0 && checked < list.size(), qPrintable(window->lblChecked->text()));
    QCOMPARE(window->lblStatus->text(),
             QStringLiteral("Stopped after %1 of 300 accounts.").arg(checked));
    QCOMPARE(shownRows(*window), expected.mid(0, shownRows(*window).size()));
    QVERIFY(window->btnResume->isEnabled());
    QVERIFY(window->btnStart->isEnabled());
    QVERIFY(!window->btnStop->isEnabled());
    QTRY_VERIFY(m_server.server.attentions() >= 1);

    m_server.server.setFaults({});
    QTest::mouseClick(window->btnResume, Qt::LeftButton);
    QVERIFY(scanEnds(*window));
    QCOMPARE(shownRows(*window), expected);
    QCOMPARE(window->lblChecked->text(), "300 of 300");
}

// A link that breaks mid-scan stops it and names the block; Resume reconnects and
// goes on from that block's first account, so the result is whole and nothing twice.
void TestScanWindow::droppedLinkThenResume()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AR"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AR"), list);
    // The first block (C0001 to C0010) has six rows; every larger block more.
    m_server.server.setFaults({.closeAfterRows = 6});
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QVERIFY(scanEnds(*window));
    const QString status = window->lblStatus->text();
    QVERIFY2(status.startsWith("Checking accounts C0011 to C") && status.contains("failed: ")
                 && status.contains("connection") && status.contains("10 accounts before them")
                 && status.contains("Resume checks on from C0011."),
             qPrintable(status));
    QCOMPARE(window->lblChecked->text(), "10 of 300");
    QCOMPARE(shownRows(*window), expected.mid(0, 6));
    QVERIFY(window->btnResume->isEnabled());

    m_server.server.setFaults({});
    QTest::mouseClick(window->btnResume, Qt::LeftButton);
    QVERIFY(scanEnds(*window));
    QCOMPARE(shownRows(*window), expected);
    QCOMPARE(m_server.server.logins().size(), 2);
}

// A statement the server refuses mid-scan (here: the posting table is gone) stops it
// with the server's message and the block's accounts; the blocks before it stay.
void TestScanWindow::serverErrorNamesTheBlock()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AP"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AP"), list);
    m_server.server.setFaults({.batchDelayMs = 2000});
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!shownRows(*window).isEmpty(), scanTimeoutMs);
    m_server.server.exec(demo, QStringLiteral("ALTER TABLE PostAR RENAME TO Kept"));
    QVERIFY(scanEnds(*window));
    m_server.server.exec(demo, QStringLiteral("ALTER TABLE Kept RENAME TO PostAR"));
    const QString status = window->lblStatus->text();
    const int checked = window->lblChecked->text().section(u' ', 0, 0).toInt();
    QVERIFY2(status.startsWith(QStringLiteral("Checking accounts %1 to ")
                                   .arg(list[checked].code))
                 && status.contains("failed: Invalid object name 'dbo.PostAR'."),
             qPrintable(status));
    QCOMPARE(shownRows(*window), expected.mid(0, shownRows(*window).size()));

    m_server.server.setFaults({});
    QTest::mouseClick(window->btnResume, Qt::LeftButton);
    QVERIFY(scanEnds(*window));
    QCOMPARE(shownRows(*window), expected);
    QCOMPARE(m_server.server.logins().size(), 1);
}

void TestScanWindow::refusedLoginIsSaid()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AR"), &list, &expected);
    QStringList params = m_server.params(demo);
    params.replaceInStrings(QRegularExpression("^Password=.*"), "Password=wrong");
    m_window = new ScanWindow(ConnectionString::produce(params), "AR", list);
    m_window->show();
    QTest::mouseClick(m_window->btnStart, Qt::LeftButton);
    QVERIFY(scanEnds(*m_window));
    QCOMPARE(m_window->lblStatus->text(), QStringLiteral("Connecting to the server failed: Login"
                                                         " failed for user '%1'.")
                                              .arg(AllocationServer::user));
    QVERIFY(m_server.server.batches().isEmpty());
    QVERIFY(m_window->btnStart->isEnabled());
    QVERIFY(!m_window->btnResume->isEnabled());
}

void TestScanWindow::closingStopsTheScanFirst()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AP"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AP"), list);
    m_server.server.setFaults({.batchDelayMs = 60000});
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), scanTimeoutMs);   // closed once stopped
    QCOMPARE(m_server.server.attentions(), 1);
}

// A server that does not confirm the stop: the window gives the run up after a
// while and says so; the next run connects anew, and the run left behind ends
// with its connection once the server lets go of it.
void TestScanWindow::unconfirmedStopIsGivenUp()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AP"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AP"), list);
    window->findChild<ScanSession *>()->setGiveUpMs(100);
    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = true});
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(window->lblStatus->text(), QStringLiteral("Stopping…"));
    QVERIFY(scanEnds(*window));
    QVERIFY2(window->lblStatus->text().startsWith("Stopped after 0 of 200 accounts.\nThe server"
                                                  " did not confirm the stop in time"),
             qPrintable(window->lblStatus->text()));
    QCOMPARE(ScanWorker::alive(), 1);

    m_server.server.setFaults({});
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QVERIFY(scanEnds(*window));
    QCOMPARE(shownRows(*window), expected);
    QCOMPARE(m_server.server.logins().size(), 2);
    QCOMPARE(ScanWorker::alive(), 2);

    delete window;
    m_server.server.stop();   // lets go of the run left behind
    QTRY_COMPARE_WITH_TIMEOUT(ScanWorker::alive(), 0, scanTimeoutMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

// The main window opens the scan of the module its list holds (once); "Show in
// main window" on a row of it shows that account through "GO" there, switching
// the main window's list back to the scan's module when it holds the other one.
void TestScanWindow::showInMainWindowRunsGo()
{
    ModalWatcher watcher;
    TformMain main;
    showConnected(main, watcher, m_server.login(demo));
    QVERIFY(main.btnAllAccounts->isEnabled());
    QTest::mouseClick(main.btnAllAccounts, Qt::LeftButton);
    QTest::mouseClick(main.btnAllAccounts, Qt::LeftButton);
    const QList<ScanWindow *> scans = main.findChildren<ScanWindow *>();
    QCOMPARE(scans.size(), 1);
    ScanWindow *scan = scans.first();
    QCOMPARE(scan->module(), "AR");
    QVERIFY(scan->isVisible());
    QTest::mouseClick(scan->btnStart, Qt::LeftButton);
    QVERIFY(scanEnds(*scan));

    chooseModule(main, 1);   // the main window now lists the suppliers
    m_server.server.clearLog();
    const QAbstractItemModel *rows = scan->grdResults->model();
    int row = 0;
    while (row < rows->rowCount() && rows->index(row, 0).data() != "C0021")
        ++row;
    QVERIFY(row < rows->rowCount());
    scan->grdResults->setFocus();
    scan->grdResults->setCurrentIndex(rows->index(row, 3));
    QVERIFY(scan->actShowInMain->isEnabled());
    scan->actShowInMain->trigger();
    QVERIFY(waitIdle(main));

    QCOMPARE(main.cbModule->currentText(), "AR");
    QCOMPARE(main.session->qLookup->fieldAsText("account"), "C0021");
    QCOMPARE(m_server.server.batches(),
             (QStringList{AccountList::sqlLines(0).join("\r\n"),
                          DiscrepancyOracle::batch("21", "'AR'")}));
    QStringList scanned;
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->index(r, 0).data() == "C0021")
            scanned << shownRows(*rows)[r].section(u'|', 2);
    }
    QCOMPARE(shownRows(*main.wwDBGrid1->model()), scanned);
}

// Enter on the focused button runs "GO", opens the scan, starts, stops and
// resumes it; the focus stays on the button to press next, and Tab leaves the
// grids with rows in both directions.
void TestScanWindow::keyboardAlone()
{
    ModalWatcher watcher;
    TformMain main;
    showConnected(main, watcher, m_server.login(demo));
    const auto press = [](QWidget *window) {
        QWidget *focused = window->focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Return);
    };
    main.BitBtn1->setFocus();
    press(&main);
    QVERIFY(waitIdle(main));
    QCOMPARE(main.wwDBGrid1->model()->rowCount(), 6);   // C0001's transactions
    main.wwDBGrid1->setFocus();
    QTest::keyClick(main.wwDBGrid1, Qt::Key_Tab);
    QCOMPARE(main.focusWidget(), main.btnAllAccounts);
    main.wwDBGrid1->setFocus();
    QTest::keyClick(main.wwDBGrid1, Qt::Key_Backtab);
    QCOMPARE(main.focusWidget(), main.BitBtn1);

    main.btnAllAccounts->setFocus();
    press(&main);
    ScanWindow *scan = main.findChild<ScanWindow *>();
    QVERIFY(scan);
    QCOMPARE(scan->focusWidget(), scan->btnStart);
    m_server.server.setFaults({.batchDelayMs = 2000});
    const QString mainStatus = main.lblStatus->toolTip();
    press(scan);
    QVERIFY(scan->running());
    QCOMPARE(scan->focusWidget(), scan->btnStop);
    QTRY_VERIFY_WITH_TIMEOUT(scan->grdResults->model()->rowCount() > 0, scanTimeoutMs);
    QCOMPARE(main.lblStatus->toolTip(), mainStatus);   // the scan has figures of its own
    m_server.server.setFaults({.batchDelayMs = 60000});
    press(scan);
    QVERIFY(scanEnds(*scan));
    QCOMPARE(scan->focusWidget(), scan->btnResume);

    m_server.server.setFaults({});
    press(scan);
    QVERIFY(scan->running());
    QCOMPARE(scan->focusWidget(), scan->btnStop);
    QVERIFY(scanEnds(*scan));
    QCOMPARE(scan->lblChecked->text(), "300 of 300");
    QCOMPARE(scan->focusWidget(), scan->btnStart);
    scan->grdResults->setFocus();
    QTest::keyClick(scan->grdResults, Qt::Key_Tab);   // round to what to check, first
    QCOMPARE(scan->focusWidget(), scan->pairChooser->lstDatabases);
    scan->grdResults->setFocus();
    QTest::keyClick(scan->grdResults, Qt::Key_Backtab);
    QCOMPARE(scan->focusWidget(), scan->btnExportFindings);   // the check listed accounts
    QTest::keyClick(scan->btnExportFindings, Qt::Key_Backtab);
    QCOMPARE(scan->focusWidget(), scan->btnStart);

    // The summary of several pairs is left with Tab as the other grids are.
    scan->pairChooser->cbAP->setChecked(true);
    press(scan);
    QVERIFY(scan->grdPairs->isVisible());
    QVERIFY(scanEnds(*scan));
    scan->grdPairs->setFocus();
    scan->grdPairs->setCurrentCell(0, 0);
    QTest::keyClick(scan->grdPairs, Qt::Key_Tab);
    QCOMPARE(scan->focusWidget(), scan->grdResults);
    QTest::keyClick(scan->grdResults, Qt::Key_Backtab);
    QCOMPARE(scan->focusWidget(), scan->grdPairs);
    QTest::keyClick(scan->grdPairs, Qt::Key_Backtab);
    QCOMPARE(scan->focusWidget(), scan->btnExportFindings);   // Resume and Stop are off
    QTest::keyClick(scan->btnExportFindings, Qt::Key_Backtab);
    QCOMPARE(scan->focusWidget(), scan->btnStart);
}

void TestScanWindow::keysStopAndClose_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("confirms");   // the server confirms the stop
    QTest::addColumn<QKeySequence>("first");
    QTest::addColumn<QKeySequence>("second");   // none: the first closes
    const QKeySequence esc(Qt::Key_Escape);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    QTest::newRow("Esc, nothing runs") << false << true << esc << QKeySequence();
    QTest::newRow("Ctrl+W, nothing runs") << false << true << ctrlW << QKeySequence();
    QTest::newRow("Ctrl+W while running: stops, then closes")
        << true << true << ctrlW << QKeySequence();
    QTest::newRow("Esc stops, a second Esc while the stop is awaited closes")
        << true << false << esc << esc;
}

// Esc closes the window when nothing runs; while a check runs the first Esc stops
// it and a second closes; Ctrl+W closes, stopping first.
void TestScanWindow::keysStopAndClose()
{
    QFETCH(bool, running);
    QFETCH(bool, confirms);
    QFETCH(QKeySequence, first);
    QFETCH(QKeySequence, second);
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AP"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AP"), list);
    window->findChild<ScanSession *>()->setGiveUpMs(100);
    QVERIFY(QTest::qWaitForWindowActive(window));
    if (running) {
        m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = !confirms});
        QTest::mouseClick(window->btnStart, Qt::LeftButton);
        QTRY_COMPARE(m_server.server.batches().size(), 1);
    }
    QTest::keySequence(window, first);
    if (!second.isEmpty()) {
        QVERIFY(window->isVisible());
        QCOMPARE(window->lblStatus->text(), QStringLiteral("Stopping…"));
        QTest::keySequence(window, second);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), scanTimeoutMs);
    if (!running || confirms)
        return;
    m_server.server.stop();   // lets go of the run left behind
    QTRY_COMPARE_WITH_TIMEOUT(ScanWorker::alive(), 0, scanTimeoutMs);
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

// The workbook of a finished scan: the summary's figures and its accounts, largest
// out-of-balance total first; then every cell of the grid, typed by its column.
void TestScanWindow::workbookHoldsTheSummaryAndEveryCell()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AR"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AR"), list);
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QVERIFY(scanEnds(*window));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("scan.xlsx"));
    ModalWatcher watcher;
    watcher.onNext<QFileDialog>([path](QFileDialog *dialog) {
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    window->grdResults->findChild<QAction *>(QStringLiteral("actExportWorkbook"))->trigger();
    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 3);
    QCOMPARE(book.sheets.at(2).name, QStringLiteral("Source"));

    const ReadSheet &summary = book.sheets.at(0);
    QCOMPARE(summary.name, QStringLiteral("Summary"));
    const auto value = [&summary](const QString &cell) { return summary.cells.value(cell).value; };
    QCOMPARE(value("A1").toString(), QStringLiteral("Server"));
    QCOMPARE(value("B1").toString(), QStringLiteral("127.0.0.1,%1").arg(m_server.port));
    QCOMPARE(value("B2").toString(), demo);
    QCOMPARE(value("B3").toString(), QStringLiteral("AR"));
    QCOMPARE(value("B6").toDouble(), 300.0);
    QCOMPARE(value("B7").toDouble(), 300.0);
    QCOMPARE(value("B8").toDouble(), 31.0);    // 30 of six transactions, C0300 of two
    QCOMPARE(value("B9").toDouble(), 182.0);
    QCOMPARE(summary.cells.value("B10").format, QStringLiteral("#,##0.00"));
    QCOMPARE(value("B11").toString(), QStringLiteral("no, every account was checked"));
    QCOMPARE(value("A13").toString(), QStringLiteral("Account"));
    // Each demo account's differences sum to nothing; their absolute values do not.
    const QAbstractItemModel &grid = *window->grdResults->model();
    DecimalTotal outOfBalance;
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QString difference = grid.index(row, 2).data().toString();
        QVERIFY(outOfBalance.add(difference.startsWith(u'-') ? difference.mid(1) : difference));
    }
    QVERIFY(outOfBalance.text() != u"0.00");
    QCOMPARE(value("B10").toDouble(), outOfBalance.text().toDouble());
    double previous = value("D14").toDouble();
    double transactions = 0;
    for (int row = 14; row < 14 + 31; ++row) {
        const double total = value(QStringLiteral("D%1").arg(row)).toDouble();
        QVERIFY2(total <= previous, qPrintable(QString::number(row)));
        previous = total;
        transactions += value(QStringLiteral("C%1").arg(row)).toDouble();
    }
    QCOMPARE(transactions, 182.0);
    QVERIFY(!summary.cells.contains(QStringLiteral("A45")));

    const ReadSheet &detail = book.sheets.at(1);
    QCOMPARE(detail.name, QStringLiteral("All AR accounts"));
    QCOMPARE(detail.freeze, QStringLiteral("A2"));
    int numbers = 0;
    for (int column = 0; column < grid.columnCount(); ++column) {
        const QString letter(QChar(u'A' + column));
        const auto type = grid.headerData(column, Qt::Horizontal, TableModel::ColumnRole)
                              .value<QueryColumn>();
        QCOMPARE(detail.cells.value(letter + u'1').value.toString(),
                 grid.headerData(column, Qt::Horizontal).toString());
        const QString format = type.type == ColumnType::Decimal ? QStringLiteral("#,##0.00")
                               : type.type == ColumnType::Integer ? QStringLiteral("0")
                                                                  : QStringLiteral("General");
        const bool number = type.type == ColumnType::Decimal || type.type == ColumnType::Integer
                            || type.type == ColumnType::Float;
        for (int row = 0; row < grid.rowCount(); ++row) {
            const QString shown = grid.index(row, column).data().toString();
            const QString address = letter + QString::number(row + 2);
            const ReadCell cell = detail.cells.value(address);
            if (shown.isEmpty()) {
                QVERIFY2(!detail.cells.contains(address), qPrintable(address));
                continue;
            }
            QVERIFY2(cell.type == (number ? u"n" : u"s"), qPrintable(address));
            QVERIFY2(cell.format == format, qPrintable(address + u' ' + cell.format));
            if (number) {
                QVERIFY2(cell.value.toDouble() == shown.toDouble(), qPrintable(address));
                ++numbers;
            } else {
                QVERIFY2(cell.value.toString() == shown, qPrintable(address));
            }
        }
    }
    QVERIFY(numbers > 180);
    QVERIFY(!detail.cells.contains(QStringLiteral("A%1").arg(grid.rowCount() + 2)));
}

// The server's databases listed on master, two more ticked and AP too: every pair
// checked in turn, the grid led by database and module, a summary line per pair
// (the database that is not an accounting one skipped with the server's word);
// Enter on a row of any database asks for its allocations, and only a row of the
// main window's database can be shown there.
void TestScanWindow::severalDatabasesAndBothModules()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AR"), &list, &expected);
    ScanWindow *window = openScan("AR", list);
    QListWidget *databases = window->pairChooser->lstDatabases;
    QCOMPARE(databases->count(), 1);
    QTest::mouseClick(window->pairChooser->btnDatabases, Qt::LeftButton);
    QTRY_COMPARE(databases->count(), 7);
    QCOMPARE(m_server.server.logins().last().database, "master");
    QCOMPARE(m_server.server.batches(),
             QStringList{"select name from master.sys.sysdatabases\r\n"
                         "Where DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'\r\n"
                         "AND dbid > 4\r\norder by name"});
    QStringList ticked;
    for (int row = 0; row < databases->count(); ++row) {
        QListWidgetItem *item = databases->item(row);
        if (item->text() == "DemoTrading" || item->text() == "Payroll")
            item->setCheckState(Qt::Checked);
        if (item->checkState() == Qt::Checked)
            ticked << item->text();
    }
    QCOMPARE(ticked, (QStringList{demo, "DemoTrading", "Payroll"}));
    window->pairChooser->cbAP->setFocus();
    QTest::keyClick(window->pairChooser->cbAP, Qt::Key_Space);
    QVERIFY(window->pairChooser->cbAP->isChecked());
    m_server.server.clearLog();

    QSignalSpy allocations(window, &ScanWindow::allocationsChosen);
    QSignalSpy chosen(window, &ScanWindow::accountChosen);
    QList<int> bar;   // every value the one progress bar took
    connect(window->pbAccounts, &QProgressBar::valueChanged, window,
            [&bar](int value) { bar.append(value); });
    QStringList left;
    connect(window->findChild<ScanSession *>(), &ScanSession::figuresChanged, window,
            [&] { left.append(window->lblLeft->text()); });
    m_server.server.setFaults({.batchDelayMs = 20});
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QVERIFY(window->grdPairs->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("All AR and AP accounts – 3 databases on"
                                                   " 127.0.0.1,%1").arg(m_server.port));
    QVERIFY(scanEnds(*window));
    QVERIFY(std::is_sorted(bar.cbegin(), bar.cend()));
    // The summary takes the lines it needs, up to a third of the window.
    const int third = window->height() / 3;
    QVERIFY(window->grdPairs->height() <= third);
    QVERIFY(window->grdPairs->height()
            >= std::min(window->grdPairs->sizeHint().height(), third));
    QCOMPARE(window->pbAccounts->value(), window->pbAccounts->maximum());
    QVERIFY(std::any_of(left.cbegin(), left.cend(),
                        [](const QString &text) { return text.startsWith(u"about "); }));
    QCOMPARE(window->lblLeft->text(), QString());
    QVERIFY2(window->lblStatus->text().startsWith("All 6 pairs checked in ")
                 && window->lblStatus->text().endsWith(": 4 done, 2 skipped."),
             qPrintable(window->lblStatus->text()));
    // 30 + 20 demo accounts of six rows each and C0300 of two, 10 + 8 trading
    // accounts of two.
    QCOMPARE(window->lblTransactions->text(), "338");
    QCOMPARE(window->lblUnbalanced->text(), "69");
    const QAbstractItemModel *rows = window->grdResults->model();
    QCOMPARE(rows->rowCount(), 338);
    QCOMPARE(rows->headerData(0, Qt::Horizontal).toString(), "database");
    QCOMPARE(rows->headerData(1, Qt::Horizontal).toString(), "module");
    QCOMPARE(rows->headerData(2, Qt::Horizontal).toString(), "account");
    QStringList demoAR;
    for (const QString &row : shownRows(*rows)) {
        if (row.startsWith(demo + "|AR|"))
            demoAR << row.section(u'|', 2);
    }
    QCOMPARE(demoAR, expected);

    const PairSummaryTable *summary = window->grdPairs;
    QCOMPARE(summary->rowCount(), 6);
    const QStringList states = {"done", "done", "done", "done",
                                "skipped: not an accounting database",
                                "skipped: not an accounting database"};
    for (int row = 0; row < 6; ++row)
        QCOMPARE(summary->item(row, 7)->text(), states[row]);
    QCOMPARE(summary->item(2, 0)->text(), "DemoTrading");
    QCOMPARE(summary->item(2, 2)->text(), "80 of 80");
    QVERIFY2(summary->item(4, 7)->toolTip().contains("Client"),
             qPrintable(summary->item(4, 7)->toolTip()));
    QCOMPARE(window->pairSummaries().size(), 6);
    // The main window's list is not read again; each other pair's once.
    const QStringList batches = m_server.server.batches();
    QCOMPARE(batches.count(AccountList::sqlLines(0).join("\r\n")), 2);
    QCOMPARE(batches.count(AccountList::sqlLines(1).join("\r\n")), 3);

    const auto enterOn = [&](const QString &database, const QString &code) {
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 0).data() == database && rows->index(row, 2).data() == code) {
                window->grdResults->setFocus();
                window->grdResults->setCurrentIndex(rows->index(row, 4));
                QTest::keyClick(window->grdResults, Qt::Key_Return);
                return true;
            }
        }
        return false;
    };
    // Enter (as a double-click) means the allocations on a row of any database;
    // only a row of the main window's database can be shown there.
    QVERIFY(enterOn("DemoTrading", "U0007"));
    QCOMPARE(allocations.size(), 1);
    QCOMPARE(allocations.first().at(0), "DemoTrading");
    const auto account = allocations.first().at(1).value<Account>();
    QCOMPARE(QStringList({account.module, account.key}), (QStringList{"AP", "7"}));
    QVERIFY(!window->actShowInMain->isEnabled());
    window->actShowInMain->trigger();
    QVERIFY(enterOn(demo, "S0011"));
    QCOMPARE(allocations.size(), 2);
    QCOMPARE(allocations.last().at(0), demo);
    QVERIFY(chosen.isEmpty());
    QVERIFY(window->actShowInMain->isEnabled());
    window->actShowInMain->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first(), (QVariantList{"AP", "11"}));

    // Its workbook: a summary line for every pair, then the rows as the grid has them.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("server.xlsx"));
    ModalWatcher watcher;
    QString offered;
    watcher.onNext<QFileDialog>([path, &offered](QFileDialog *dialog) {
        offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    window->grdResults->findChild<QAction *>(QStringLiteral("actExportWorkbook"))->trigger();
    QCOMPARE(offered, QStringLiteral("127.0.0.1,%1-unbalanced.xlsx").arg(m_server.port));
    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 3);
    QCOMPARE(book.sheets[1].name, "All accounts");
    QCOMPARE(book.sheets[2].name, "Source");
    // The amounts are numbers, as in the workbook of one database.
    const ReadSheet &all = book.sheets[1];
    for (int column = 0; column < rows->columnCount(); ++column) {
        if (rows->headerData(column, Qt::Horizontal).toString() != u"Trandifference")
            continue;
        const QString letter(QChar(u'A' + column));
        QCOMPARE(all.cells.value(letter + u'1').value.toString(), "Trandifference");
        for (int row = 2; row < 2 + rows->rowCount(); ++row) {
            const ReadCell cell = all.cells.value(letter + QString::number(row));
            QVERIFY2(cell.type == u"n" && cell.format == u"#,##0.00",
                     qPrintable(letter + QString::number(row)));
        }
    }
    QStringList figures;
    for (const ReadCell &cell : book.sheets[0].cells)
        figures << cell.value.toString();
    QVERIFY(figures.contains("Stopped") && figures.contains("no, every pair was checked"));
    QVERIFY(!figures.contains("Still running"));
    QStringList pairStates;
    for (const ReadCell &cell : book.sheets[0].cells) {
        const QString text = cell.value.toString();
        if (text == "done" || text.startsWith("skipped: "))
            pairStates << text;
    }
    pairStates.sort();
    QCOMPARE(pairStates, (QStringList{"done", "done", "done", "done",
                                      "skipped: not an accounting database",
                                      "skipped: not an accounting database"}));
}

// "Export findings…" once a check has listed accounts: the report runs with its
// progress shown, Esc stops it and nothing is written; run to its end, it writes
// every listed account's transactions with their findings, then where they came
// from, under the name the dialog proposed or the one chosen.
void TestScanWindow::findingsReportStopsOrWrites()
{
    QList<Account> list;
    QStringList expected;
    expect(QStringLiteral("AR"), &list, &expected);
    ScanWindow *window = openScan(QStringLiteral("AR"), list);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(!window->btnExportFindings->isEnabled());
    QVERIFY(!window->actExportFindings->isEnabled());
    QTest::mouseClick(window->btnStart, Qt::LeftButton);
    QVERIFY(!window->btnExportFindings->isEnabled());
    QVERIFY(scanEnds(*window));
    QVERIFY(window->btnExportFindings->isEnabled());
    QVERIFY(window->actExportFindings->isEnabled());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("findings.xlsx"));
    QString offered;
    const auto exportTo = [&] {
        ModalWatcher watcher;
        watcher.onNext<QFileDialog>([path, &offered](QFileDialog *dialog) {
            offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        });
        QTest::mouseClick(window->btnExportFindings, Qt::LeftButton);
    };
    m_server.server.setFaults({.batchDelayMs = 100});
    exportTo();
    QCOMPARE(offered, QStringLiteral("DemoAccounts-AR-findings.xlsx"));
    QTRY_VERIFY_WITH_TIMEOUT(window->findings()->done() > 0, scanTimeoutMs);
    QCOMPARE(window->lblStatus->text(),
             QStringLiteral("Reading the findings: %1 of 31 accounts…")
                 .arg(window->findings()->done()));
    QVERIFY(!window->btnStart->isEnabled());
    QVERIFY(!window->btnExportFindings->isEnabled());
    QVERIFY(window->btnStop->isEnabled());
    window->activateWindow();   // the file dialog had it
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence(Qt::Key_Escape));
    QVERIFY(waitIdle(*window->findings(), scanTimeoutMs));
    QCOMPARE(window->findings()->state(), Session::State::Stopped);
    QVERIFY(window->isVisible());
    QVERIFY2(window->lblStatus->text().endsWith(QStringLiteral("; nothing was written.")),
             qPrintable(window->lblStatus->text()));
    QVERIFY(!QFile::exists(path));
    QVERIFY(window->btnExportFindings->isEnabled());

    m_server.server.setFaults({});
    exportTo();
    QVERIFY(waitIdle(*window->findings(), scanTimeoutMs));
    QCOMPARE(window->lblStatus->text(),
             QStringLiteral("The findings of 31 accounts were read. Written to %1.").arg(path));
    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 2);
    QCOMPARE(book.sheets[0].name, QStringLiteral("Findings"));
    QCOMPARE(book.sheets[1].name, QStringLiteral("Source"));
    // A row for each transaction the grid lists, each with its finding.
    const ScanModel &model = *window->findChild<ScanSession *>()->model();
    QStringList listed;
    for (int row = 0; row < model.rowCount(); ++row)
        listed << model.accountOfRow(row).code;
    QStringList reported;
    for (int row = 2; row < model.rowCount() + 2; ++row) {
        const auto value = [&book, row](char column) {
            return book.sheets[0].cells.value(QStringLiteral("%1%2").arg(QChar(column)).arg(row))
                .value;
        };
        reported << value('C').toString();
        QVERIFY(!value('E').isNull());
        QVERIFY(!value('K').toString().isEmpty());
    }
    QVERIFY(!book.sheets[0].cells.contains(QStringLiteral("A%1").arg(model.rowCount() + 2)));
    QCOMPARE(reported, listed);
}

QTEST_MAIN(TestScanWindow)
#include "tst_scanwindow.moc"
