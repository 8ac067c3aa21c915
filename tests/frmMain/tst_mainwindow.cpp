// The main window: start-up through the connection prompt, the module and account
// boxes, offscreen against the TDS test server on 127.0.0.1.

#include "data/Query.h"
#include "data/QueryModel.h"
#include "DBConnect/TformDBConnect.h"
#include "FDUtils/PromptConnection.h"
#include "frmMain/AccountList.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/TformMain.h"
#include "support/AccountingServer.h"
#include "support/DialogDriver.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace TestSupport;

namespace {

// Index 0 is the customers' list, 1 the suppliers'. The tests compare these lines with the lookup
// query's text and, joined by CRLF, with the batch the server logs.
const QStringList clientLines = AccountList::sqlLines(0);
const QStringList vendorLines = AccountList::sqlLines(1);

// The accounts the lookup box offers, as "account name" per row.
QStringList offered(const TformMain &window)
{
    // Reads the box's model rather than the query, so a closed query shows up as an empty list.
    // Column 0 is the account and column 1 the name: "A001 Alpha Traders".
    QStringList rows;
    const QAbstractItemModel *model = window.wwDBLookupCombo1->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        rows << model->index(row, 0).data().toString() + QLatin1Char(' ')
                    + model->index(row, 1).data().toString();
    }
    return rows;
}

QString currentAccount(const TformMain &window)
{
    // A row below 0 means there is no current record, so no field is read and the answer is an
    // empty string.
    return window.session->qLookup->currentRow() < 0
               ? QString()
               : window.session->qLookup->fieldAsText(QStringLiteral("account"));
}

int batchesNaming(const tds::TdsServer &server, const QString &text)
{
    // A batch counts once however often it holds the text. The list is copied first so that both
    // iterators belong to the same object.
    const QStringList batches = server.batches();
    return int(std::count_if(batches.cbegin(), batches.cend(),
                             [&](const QString &batch) { return batch.contains(text); }));
}

} // namespace

// Runs the real main window against a test server that each test creates for itself, except where
// no connection is made. A ModalWatcher answers the dialogs and has to be told what to expect
// before the step that raises them, because a modal dialog would otherwise hold up the test. After
// start-up the tests compare three views of the same state: what the box offers, the session's
// queries, and the batches the server logged. As locals are destroyed in reverse, the window goes
// first, then the watcher, then the server.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void windowAndControls();
    void startUpListsCustomers();
    void moduleCloseUp_data();
    void moduleCloseUp();
    void typingReloadsNothing();
    void accountListFailure_data();
    void accountListFailure();
    void lookupShowsTheAccountGoUses();
    void closingThePromptEndsQuietly_data();
    void closingThePromptEndsQuietly();
};

void TestMainWindow::init()
{
    // This global outlives a test: the prompt leaves its choice here and the window connects with
    // it. QtTest calls init() before every test and data row, so none starts with the string of
    // the one before.
    SelectedConnectionString.clear();
}

void TestMainWindow::windowAndControls()
{
    // The window is never shown here, so no prompt comes up and everything below is the state the
    // constructor leaves.
    TformMain window;
    QCOMPARE(window.objectName(), QStringLiteral("formMain"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Corrupt Allocation finder"));
    QCOMPARE(window.size(), QSize(784, 561));
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
    // A font set in points would report -1 here, so this also proves that the size is given in
    // pixels, like the fixed geometry below.
    QCOMPARE(window.font().pixelSize(), 11);

    // Object name, place and text of each control. The names matter as much as the places, since
    // the controls are looked up by them. The grid's text is not compared, as a grid is neither
    // label, button nor combo box.
    const QList<std::tuple<const char *, QRect, QString>> controls = {
        {"Label1", {8, 8, 34, 13}, "Module"},
        {"Label2", {159, 5, 39, 13}, "Account"},
        {"cbModule", {8, 24, 145, 21}, "AR"},
        {"wwDBLookupCombo1", {159, 24, 273, 21}, ""},
        {"BitBtn1", {448, 8, 97, 37}, "GO"},
        {"wwDBGrid1", {8, 51, 768, 502}, ""},
        {"btnAllAccounts", {553, 8, 97, 37}, "All accounts…"}};
    for (const auto &[name, geometry, text] : controls) {
        const auto *control = window.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(control, name);
        if (const auto *label = qobject_cast<const QLabel *>(control)) {
            QCOMPARE(label->text(), text);
            // A label grows to its caption where the fallback font is wider.
            QCOMPARE(label->pos(), geometry.topLeft());
            QCOMPARE(label->height(), geometry.height());
            QVERIFY(label->width() >= geometry.width());
            QVERIFY(label->width() >= label->sizeHint().width());
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        if (const auto *button = qobject_cast<const QPushButton *>(control))
            QCOMPARE(button->text(), text);
        if (const auto *box = qobject_cast<const QComboBox *>(control))
            QCOMPARE(box->currentText(), text);
    }
    QVERIFY(window.cbModule->isEditable());
    QCOMPARE(window.cbModule->count(), 2);
    QCOMPARE(window.cbModule->itemText(0), QStringLiteral("AR"));
    QCOMPARE(window.cbModule->itemText(1), QStringLiteral("AP"));
    QCOMPARE(window.cbModule->currentIndex(), 0);
    QCOMPARE(window.wwDBGrid1->model(), window.ds);
    QCOMPARE(window.wwDBGrid1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The alignment also carries a vertical flag; the mask leaves only the horizontal part to
    // compare.
    QCOMPARE(window.wwDBGrid1->horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);

    // Before the window is shown the discrepancy query holds its template, with no account filled
    // in, and nothing is open or connected.
    QCOMPARE(window.session->q->sql(), DiscrepancyQuery::templateLines());
    QVERIFY(!window.session->q->isOpen());
    QVERIFY(!window.session->qLookup->isOpen());
    QVERIFY(!window.session->con.connected());

    // Follows the order Tab would take from the module box. Qt's focus chain is a ring through all
    // widgets of the window, so those that don't take Tab are passed over, as are those with a
    // focus proxy, such as the line edit inside an editable combo box. The walk stops at five
    // names; with fewer tab stops it would go round and repeat the first ones.
    QStringList chain;
    for (QWidget *widget = window.cbModule; chain.size() < 5;
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus && !widget->focusProxy())
            chain << widget->objectName();
    }
    QCOMPARE(chain, (QStringList{"cbModule", "wwDBLookupCombo1", "BitBtn1", "wwDBGrid1",
                                 "btnAllAccounts"}));
    QVERIFY(!window.btnAllAccounts->isEnabled());   // no account list yet

    // A larger window leaves every control but the grid where it was (the grid
    // grows with it: see the layout's test).
    window.resize(1000, 700);
    QCOMPARE(window.BitBtn1->geometry(), QRect(448, 8, 97, 37));
    QCOMPARE(window.cbModule->geometry(), QRect(8, 24, 145, 21));
}

void TestMainWindow::startUpListsCustomers()
{
    AccountingServer server;
    ModalWatcher watcher;
    // No box is expected. One that does appear is closed, so the test can't hang, and its text
    // becomes the failure message below.
    const auto box = watcher.closeNextMessageBox();
    TformMain window;
    showConnected(window, watcher, accountingLogin(server));

    QVERIFY2(!box->seen, qPrintable(box->text));
    // The window connects with the very string the prompt left in the global, not with one of its
    // own making.
    QCOMPARE(window.session->con.connectionString(), SelectedConnectionString);
    QCOMPARE(window.session->qLookup->sql(), clientLines);
    QCOMPARE(offered(window), (QStringList{"A001 Alpha Traders", "B002 Beta & Sons",
                                           "C003 Gamma Stores"}));
    QCOMPARE(window.wwDBLookupCombo1->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("account"));
    QCOMPARE(window.wwDBLookupCombo1->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("name"));
    // Start-up opens the account list only; the discrepancy query waits for "GO".
    QVERIFY(!window.session->q->isOpen());
    QVERIFY(window.btnAllAccounts->isEnabled());

    // One login proves the dialog's choice, one is the window's own connection.
    const QList<tds::LoginRecord> logins = server.server.logins();
    QCOMPARE(logins.size(), 2);
    for (const tds::LoginRecord &login : logins) {
        QVERIFY(login.succeeded);
        QCOMPARE(login.application, QStringLiteral("Allocation Checker"));
    }
    // Comparing the whole log, not just its last entry, shows that neither login sent a batch
    // besides the account list.
    QCOMPARE(server.server.batches(), QStringList{clientLines.join(QStringLiteral("\r\n"))});
}

void TestMainWindow::moduleCloseUp_data()
{
    QTest::addColumn<QList<int>>("picks");   // item indexes chosen one after another
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QStringList>("accounts");

    const QStringList vendors = {"V100 Acme Paper", "V200 Zed Supplies"};
    const QStringList clients = {"A001 Alpha Traders", "B002 Beta & Sons",
                                 "C003 Gamma Stores"};
    QTest::newRow("AP lists the suppliers") << QList<int>{1} << vendorLines << vendors;
    QTest::newRow("AR again lists the customers") << QList<int>{1, 0} << clientLines
                                                  << clients;
    // Picking the item that is already current changes no index, yet must query again: {1, 1} has
    // to give two batches.
    QTest::newRow("the same item reloads the same list") << QList<int>{1, 1} << vendorLines
                                                         << vendors;
}

void TestMainWindow::moduleCloseUp()
{
    QFETCH(QList<int>, picks);
    QFETCH(QStringList, sql);
    QFETCH(QStringList, accounts);

    AccountingServer server;
    ModalWatcher watcher;
    TformMain window;
    showConnected(window, watcher, accountingLogin(server));
    // Drops the start-up's own batch, so that the count below equals the number of picks.
    server.server.clearLog();

    for (const int index : picks)
        chooseModule(window, index);
    // One batch per pick: {1, 0} gives two, the last being the customers' list, and the box then
    // offers those customers.
    QCOMPARE(server.server.batches().size(), picks.size());
    QCOMPARE(server.server.batches().constLast(), sql.join(QStringLiteral("\r\n")));
    QCOMPARE(window.session->qLookup->sql(), sql);
    QCOMPARE(offered(window), accounts);
}

void TestMainWindow::typingReloadsNothing()
{
    AccountingServer server;
    ModalWatcher watcher;
    TformMain window;
    showConnected(window, watcher, accountingLogin(server));
    server.server.clearLog();

    // The box starts with "AR"; two Backspaces empty it before "AP" is typed. Keys sent to the
    // line edit change the text without opening or closing the list.
    QTest::keyClick(window.cbModule->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(window.cbModule->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(window.cbModule->lineEdit(), QStringLiteral("AP"));
    QTest::keyClick(window.cbModule->lineEdit(), Qt::Key_Return);
    // Delivers anything still posted, so that a reload put off to the event loop would be in the
    // log before it is compared.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(window.cbModule->currentText(), QStringLiteral("AP"));
    // Return must not add the typed text to the box as a third item.
    QCOMPARE(window.cbModule->count(), 2);
    QCOMPARE(server.server.batches(), QStringList());
    QCOMPARE(window.session->qLookup->sql(), clientLines);
}

void TestMainWindow::accountListFailure_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("module");

    // The customers are queried during start-up, so that failure needs no further step; the
    // suppliers' comes only when AP is chosen.
    QTest::newRow("customers missing at start") << "Client" << 0;
    QTest::newRow("suppliers missing on close-up") << "Vendor" << 1;
}

void TestMainWindow::accountListFailure()
{
    QFETCH(QString, table);
    QFETCH(int, module);

    AccountingServer server;
    const QString database = AccountingServer::database;
    // Renaming the table makes the window's SELECT fail with the server's own message while the
    // login still succeeds. It has to happen before the window connects, or the customers would
    // load.
    server.server.exec(database, QStringLiteral("ALTER TABLE %1 RENAME TO Kept").arg(table));
    ModalWatcher watcher;
    const auto box = watcher.closeNextMessageBox();
    TformMain window;
    showConnected(window, watcher, accountingLogin(server));
    // For module 0 the failure has already been shown. Choosing AR here would fail a second time,
    // and the watcher is told to close only one box.
    if (module != 0)
        chooseModule(window, module);

    QVERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("Invalid object name '%1'.").arg(table));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY(window.isVisible());
    // In the "Vendor" row the customers were loaded before the failure, so an empty box also
    // proves that the old list is not left standing under the new module.
    QVERIFY(!window.session->qLookup->isOpen());
    QVERIFY(!window.btnAllAccounts->isEnabled());
    QCOMPARE(offered(window), QStringList());
    QCOMPARE(window.wwDBLookupCombo1->currentText(), QString());

    // With the table back, the same window and connection must recover on the next choice: 3
    // customers or 2 suppliers, the first of them current.
    server.server.exec(database, QStringLiteral("ALTER TABLE Kept RENAME TO %1").arg(table));
    chooseModule(window, module);
    QVERIFY(window.session->qLookup->isOpen());
    QCOMPARE(window.session->qLookup->rowCount(), module == 0 ? 3 : 2);
    QCOMPARE(window.wwDBLookupCombo1->currentText(), module == 0 ? "A001" : "V100");
}

// The account in the box is always the current record "GO" reads, also right
// after a reload re-points the list.
void TestMainWindow::lookupShowsTheAccountGoUses()
{
    AccountingServer server;
    ModalWatcher watcher;
    TformMain window;
    showConnected(window, watcher, accountingLogin(server));
    QCOMPARE(window.wwDBLookupCombo1->currentText(), QStringLiteral("A001"));
    QCOMPARE(currentAccount(window), QStringLiteral("A001"));

    chooseAccount(window, 2);
    QCOMPARE(window.wwDBLookupCombo1->currentText(), QStringLiteral("C003"));
    QCOMPARE(currentAccount(window), QStringLiteral("C003"));
    QCOMPARE(window.session->qLookup->fieldAsText(QStringLiteral("dclink")),
             QStringLiteral("3"));
    QTest::keyClick(window.wwDBLookupCombo1, Qt::Key_Up);   // on the closed box
    QCOMPARE(currentAccount(window), QStringLiteral("B002"));
    QCOMPARE(window.wwDBLookupCombo1->currentText(), QStringLiteral("B002"));

    // A new list makes its first record current, whichever row was chosen in the old one.
    chooseModule(window, 1);
    QCOMPARE(window.wwDBLookupCombo1->currentText(), QStringLiteral("V100"));
    QCOMPARE(currentAccount(window), QStringLiteral("V100"));

    server.server.clearLog();
    const auto box = watcher.closeNextMessageBox();
    window.BitBtn1->click();
    QVERIFY(waitIdle(window));
    QVERIFY2(!box->seen, qPrintable(box->text));
    // V100 has the key 5. The line break in the searched text keeps a key such as 50 from
    // matching.
    QCOMPARE(batchesNaming(server.server, QStringLiteral("DECLARE @Dclink INT = 5\r\n")), 1);
}

void TestMainWindow::closingThePromptEndsQuietly_data()
{
    QTest::addColumn<bool>("closeBox");

    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestMainWindow::closingThePromptEndsQuietly()
{
    QFETCH(bool, closeBox);

    ModalWatcher watcher;
    const auto box = watcher.closeNextMessageBox();
    // Registered before show(), so that the answer is waiting when the prompt appears.
    watcher.onNext<TformDBConnect>([closeBox](TformDBConnect *dialog) {
        // close() returns a bool and click() nothing; the cast gives both branches of the
        // conditional the type void.
        closeBox ? void(dialog->close()) : dialog->btnCancel->click();
    });
    TformMain window;
    window.show();
    QVERIFY(!window.session->qLookup->isOpen());
    QVERIFY(window.session->con.params().isEmpty() || !window.session->con.connected());

    // The window asked the application to end: its message loop ends at once,
    // with status 0. (The timer only turns a missing request into a failure.)
    QTimer missingQuit;
    missingQuit.setSingleShot(true);
    connect(&missingQuit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    missingQuit.start(10000);
    // In Qt a direct quit() before the loop runs has no effect, so the request has to reach this
    // exec() through the event queue. Without it the timer ends the loop after 10 seconds with
    // status 1.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY2(!box->seen, qPrintable(box->text));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
