// The two lists of the "SQL Connection" dialog, driven by double-clicks and the
// drop-down keys offscreen:
// the server box asks a loopback SSRP responder (never the network), the database
// box asks the TDS test server through the real stack.

#include "data/Connection.h"
#include "DBConnect/DBConnectSession.h"
#include "DBConnect/TformDBConnect.h"
#include "FDUtils/DiscoverySession.h"
#include "FDUtils/PromptConnection.h"
#include "support/AccountingServer.h"
#include "support/DialogDriver.h"
#include "support/ModalWatcher.h"
#include "support/SessionWait.h"
#include "tdsserver/ssrp/SsrpResponder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

using namespace TestSupport;
using tds::SsrpInstance;
using tds::SsrpResponder;

namespace {

// Keeps the rows in box order, so comparing the result checks order and duplicates as well as
// names; an empty box gives an empty list.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// As a mouse does it: the double-click counts once the button is up again. Returns
// once what it started has ended.
void doubleClick(TformDBConnect &dialog, QComboBox *box)
{
    // The events go to the line edit inside the editable box, the part under the mouse where the
    // text stands.
    QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
    QTest::mouseRelease(box->lineEdit(), Qt::LeftButton);
    // The server box works through discovery and the database box through the session; waiting for
    // both lets one helper serve either box. A wait that fails is recorded and leaves this helper.
    QVERIFY(waitIdle(*dialog.session));
    QVERIFY(waitIdle(*dialog.discovery));
}

// Gives the raw bytes of one reply, so that a row can damage them before the responder sends them.
QByteArray replyOf(const QList<SsrpInstance> &instances)
{
    return SsrpResponder::encodeReply(instances);
}

SsrpInstance instance(const char *server, const char *name)
{
    return {QString::fromLatin1(server), QString::fromLatin1(name)};
}

} // namespace

// The two servers live for the whole run, while each test shows its own dialog through
// showDialog() and cleanup() destroys it. Tests read the servers' logs to see what the dialog
// sent, so init() has to empty those logs first.
class TestDialogLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serverList_data();
    void serverList();
    void serverListAfresh();
    void serverListFailure();
    void discoveryShowsItsWait();

    void databaseList_data();
    void databaseList();
    void databaseListFailure();
    void okAfterListSendsNoDatabase();
    void dropDownKeysListAsADoubleClick_data();
    void dropDownKeysListAsADoubleClick();

private:
    // A shown dialog whose discovery asks m_responder only.
    void showDialog(bool includeSystem = false);

    // Started once in initTestCase(); showDialog() reads its port, so it must be running by then.
    SsrpResponder m_responder;
    AccountingServer m_accounting;
    // Turns null by itself if the dialog is deleted on closing, so cleanup() cannot delete it
    // twice and a test can ask whether it still exists.
    QPointer<TformDBConnect> m_dialog;
};

void TestDialogLists::initTestCase()
{
    m_responder.start();
    m_accounting.server.addDatabase(QStringLiteral("Budget"));
    // Offline on purpose: neither expected list in databaseList_data() holds Archive, so a listing
    // that ignored the state would fail both rows.
    m_accounting.server.addDatabase(QStringLiteral("Archive"), {},
                                    tds::DatabaseState::Offline);
}

// Runs before each test and each data row. The empty instance list is also what
// discoveryShowsItsWait() relies on, since it expects that nobody answers.
void TestDialogLists::init()
{
    m_responder.setInstances({});
    m_responder.clearRequests();
    m_accounting.server.clearLog();
}

void TestDialogLists::cleanup()
{
    // Deleting a null pointer does nothing, so this also holds when the dialog is already gone.
    delete m_dialog;
    // Objects handed to deleteLater() would otherwise wait for an event loop and could live on
    // into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDialogLists::showDialog(bool includeSystem)
{
    m_dialog = new TformDBConnect;
    // Set before the dialog is shown and before a test can start a search, so no request goes to
    // another address.
    m_dialog->discovery->targets = {{QHostAddress(QHostAddress::LocalHost),
                                     m_responder.port()}};
    // The expected tooltips quote this value as "1 s", so changing it means changing serverList()
    // and discoveryShowsItsWait() too.
    m_dialog->discovery->waitMs = 1000;   // ample for a loopback answer on a busy machine
    m_dialog->IncludeSystem = includeSystem;
    m_dialog->show();
    runUntilIdle();
}

void TestDialogLists::serverList_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nobody answers") << QList<QByteArray>{} << QStringList{};
    // MSSQLSERVER is the name of the default instance, which is listed by its host alone: DBHOST,
    // not DBHOST\MSSQLSERVER.
    QTest::newRow("one default instance")
        << QList<QByteArray>{replyOf({instance("DBHOST", "MSSQLSERVER")})}
        << QStringList{"DBHOST"};
    // The first reply gives A\ONE and A\TWO. The second has lost its last 4 bytes and is dropped
    // whole, so THREE never shows. The third adds the default instance of B, while its a\one
    // counts as A\ONE again because case is ignored. Three rows remain.
    QTest::newRow("named instances across replies, bad ones skipped")
        << QList<QByteArray>{replyOf({instance("A", "ONE"), instance("A", "TWO")}),
                             replyOf({instance("B", "THREE")}).chopped(4),
                             replyOf({instance("B", "MSSQLSERVER"), instance("a", "one")})}
        << QStringList{"A\\ONE", "A\\TWO", "B"};
}

void TestDialogLists::serverList()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QStringList, expected);
    m_responder.setReplies(replies);
    showDialog();
    QComboBox *box = m_dialog->cbbServername;
    // Typed before the search, to show that filling the list leaves the user's text alone.
    box->setEditText(QStringLiteral("typed-server"));

    doubleClick(*m_dialog, box);

    // Exactly one request of a single byte goes out, though the gesture is made of several mouse
    // events.
    QCOMPARE(m_responder.requests(), QList<QByteArray>{"\x03"});
    QCOMPARE(itemsOf(box), expected);
    QCOMPARE(box->currentText(), QStringLiteral("typed-server"));
    QCOMPARE(box->view()->isVisible(), !expected.isEmpty());   // an empty list cannot drop
    // An empty list says so instead.
    QCOMPARE(QToolTip::isVisible(), expected.isEmpty());
    if (expected.isEmpty()) {
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("No SQL Server answered within 1 s; type the server's name"));
    }
    // The override cursor belongs to the whole application; one left behind would stay on every
    // window.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The popup and the tooltip are closed here because QToolTip is shared by the application: one
    // still visible would falsify the next row's check.
    box->hidePopup();
    QToolTip::hideText();
}

// A second search replaces the rows of the first instead of adding to them.
void TestDialogLists::serverListAfresh()
{
    showDialog();
    QComboBox *box = m_dialog->cbbServername;
    m_responder.setInstances({instance("OLD", "ONE"), instance("OLD", "TWO")});
    doubleClick(*m_dialog, box);
    box->hidePopup();
    QCOMPARE(itemsOf(box), (QStringList{"OLD\\ONE", "OLD\\TWO"}));

    m_responder.setInstances({instance("NEW", "MSSQLSERVER")});
    doubleClick(*m_dialog, box);
    // Closes the list again, so that nothing is left dropped down when the test ends.
    box->hidePopup();
    QCOMPARE(itemsOf(box), QStringList{"NEW"});
    // One request for each double-click. As init() cleared the log before the dialog was shown,
    // this also proves that showing it sends none.
    QCOMPARE(m_responder.requestCount(), 2);
}

void TestDialogLists::serverListFailure()
{
    showDialog();
    QComboBox *box = m_dialog->cbbServername;
    box->setEditText(QStringLiteral("typed-server"));
    // The discovery socket speaks IPv4: a request to ::1 fails to go out.
    m_dialog->discovery->targets = {{QHostAddress(QHostAddress::LocalHostIPv6), 1434}};
    ModalWatcher watcher;   // its requests end with the test
    // Must be armed before the double-click: the message box is modal, and without something to
    // close it the test would hang.
    const auto seen = watcher.closeNextMessageBox();

    doubleClick(*m_dialog, box);

    QVERIFY(seen->seen);
    // Only the start is compared, because the rest is the reason for the failure, which can differ
    // between systems.
    QVERIFY2(seen->text.startsWith(
                 QStringLiteral("Cannot send the server discovery request to ::1:1434: ")),
             qPrintable(seen->text));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(itemsOf(box), QStringList{});
    // A failed search costs the user nothing: the typed name stays and the dialog remains open.
    QCOMPARE(box->currentText(), QStringLiteral("typed-server"));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// The server box says what it waits for; Esc on the tooltip closes the tooltip,
// not the dialog, and a second Esc cancels the dialog.
void TestDialogLists::discoveryShowsItsWait()
{
    showDialog();
    QComboBox *box = m_dialog->cbbServername;
    // Sends the events itself, since doubleClick() returns only after the search has ended, too
    // late to see the first tooltip.
    QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
    QTest::mouseRelease(box->lineEdit(), Qt::LeftButton);
    QVERIFY(m_dialog->discovery->running());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Looking for SQL Servers\u2026"));
    QVERIFY(waitIdle(*m_dialog->discovery));
    QCOMPARE(QToolTip::text(),
             QStringLiteral("No SQL Server answered within 1 s; type the server's name"));

    QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
    QTRY_VERIFY(!QToolTip::isVisible());   // it fades out
    QVERIFY(m_dialog->isVisible());
    QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
    // The pointer is tested first because closing may already have deleted the dialog.
    QVERIFY(!m_dialog || !m_dialog->isVisible());
}

void TestDialogLists::databaseList_data()
{
    QTest::addColumn<bool>("includeSystem");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("user databases") << false << QStringList{"Accounts", "Budget"};
    // The system databases are merged into the sorted list; Archive stays out here as well, since
    // IncludeSystem does not lift the online condition.
    QTest::newRow("system databases too")
        << true << QStringList{"Accounts", "Budget", "master", "model", "msdb", "tempdb"};
}

void TestDialogLists::databaseList()
{
    QFETCH(bool, includeSystem);
    QFETCH(QStringList, expected);
    showDialog(includeSystem);
    PageValues values = accountingLogin(m_accounting);
    // Stands in the box as a placeholder and must not be used as a database name: the login
    // checked below goes to master.
    values.database = QStringLiteral("Please select");
    fillMssqlPage(*m_dialog, values);
    ModalWatcher watcher;   // its requests end with the test
    // No message box is expected. The watcher is armed so that an unexpected one is closed and its
    // text reported, instead of blocking the test.
    const auto seen = watcher.closeNextMessageBox();

    doubleClick(*m_dialog, m_dialog->cbbDbNames);

    QVERIFY2(!seen->seen, qPrintable(seen->text));
    QCOMPARE(itemsOf(m_dialog->cbbDbNames), expected);
    // Unlike the server box, this one loses its text once the list has arrived, so the placeholder
    // is gone.
    QCOMPARE(m_dialog->cbbDbNames->currentText(), QString());
    QVERIFY(m_dialog->cbbDbNames->view()->isVisible());
    m_dialog->cbbDbNames->hidePopup();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The custom port reached the server, which was asked from master.
    QCOMPARE(m_accounting.server.logins().size(), 1);
    QCOMPARE(m_accounting.server.logins().first().database, QStringLiteral("master"));
    // The listing leaves its connection open on the session.
    QVERIFY(m_dialog->session->con.connected());
    QVERIFY(m_dialog->session->con.params().contains(
        QStringLiteral("SERVER=[127.0.0.1,%1]").arg(m_accounting.port)));
}

void TestDialogLists::databaseListFailure()
{
    showDialog();
    PageValues values = accountingLogin(m_accounting);
    values.password = QStringLiteral("wrong");
    values.database = QStringLiteral("Please select");
    fillMssqlPage(*m_dialog, values);
    m_dialog->cbbDbNames->addItem(QStringLiteral("Earlier"));
    // Adding the first item to an empty combo box makes it current and overwrites the text, so the
    // placeholder is set after it.
    m_dialog->cbbDbNames->setEditText(QStringLiteral("Please select"));
    ModalWatcher watcher;   // its requests end with the test
    const auto seen = watcher.closeNextMessageBox();

    doubleClick(*m_dialog, m_dialog->cbbDbNames);

    QVERIFY(seen->seen);
    // The first line is the dialog's own, the second the server's answer to the wrong password.
    QCOMPARE(seen->text, QStringLiteral("Cannot Retrieve Database names\r\n"
                                        "Login failed for user 'checker'."));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(m_dialog->cbbDbNames->currentText(), QStringLiteral("Please select"));
    // The earlier list is kept when a new one cannot be fetched.
    QCOMPARE(itemsOf(m_dialog->cbbDbNames), QStringList{"Earlier"});
    QVERIFY(m_dialog->isVisible());
    QVERIFY(!m_dialog->session->con.connected());
    // The login was refused, so no query may have reached the server.
    QCOMPARE(m_accounting.server.batches(), QStringList{});
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// Listing empties the database box, so pressing OK straight afterwards connects without a database
// name.
void TestDialogLists::okAfterListSendsNoDatabase()
{
    showDialog();
    fillMssqlPage(*m_dialog, accountingLogin(m_accounting));
    doubleClick(*m_dialog, m_dialog->cbbDbNames);
    m_dialog->cbbDbNames->hidePopup();
    QCOMPARE(m_dialog->cbbDbNames->currentText(), QString());
    // Shared beyond the dialog, so it is cleared to make sure that the value checked later comes
    // from this OK.
    SelectedConnectionString.clear();
    // Drops the login made by the listing; the single login counted below is then the one made by
    // OK.
    m_accounting.server.clearLog();
    // Neither Accepted (1) nor Rejected (0), so it shows that the dialog has not finished yet.
    int closedWith = -1;
    QStringList params;
    // The parameters are copied while the dialog is finishing, because it and its session may be
    // gone once the test goes on.
    connect(m_dialog, &QDialog::finished, this, [&](int result) {
        closedWith = result;
        params = m_dialog->session->con.params();
    });

    m_dialog->btnOK->click();

    // "DATABASE=" with nothing after it: the string leaves the empty pair out, and
    // the server opens the login's default database.
    QTRY_COMPARE(closedWith, int(QDialog::Accepted));
    QCOMPARE(params.last(), QStringLiteral("DATABASE="));
    QVERIFY2(!SelectedConnectionString.isEmpty()
                 && !SelectedConnectionString.contains(QStringLiteral("DATABASE")),
             qPrintable(SelectedConnectionString));
    QCOMPARE(m_accounting.server.logins().size(), 1);
    QCOMPARE(m_accounting.server.logins().first().database, QString());
    QVERIFY(m_accounting.server.logins().first().succeeded);
}

void TestDialogLists::dropDownKeysListAsADoubleClick_data()
{
    QTest::addColumn<bool>("databases");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("servers, F4") << false << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("servers, Alt+Down") << false << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("databases, F4") << true << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("databases, Alt+Down") << true << int(Qt::Key_Down) << int(Qt::AltModifier);
}

// F4 and Alt+Down on a box fill its list as a double-click does, then drop it down.
void TestDialogLists::dropDownKeysListAsADoubleClick()
{
    QFETCH(bool, databases);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Set for the database rows too: the responder could answer there, so their count of 0
    // requests shows that it was not asked.
    m_responder.setInstances({instance("DBHOST", "MSSQLSERVER")});
    showDialog();
    fillMssqlPage(*m_dialog, accountingLogin(m_accounting));
    QComboBox *box = databases ? m_dialog->cbbDbNames : m_dialog->cbbServername;
    box->setFocus();
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(waitIdle(*m_dialog->session));
    QVERIFY(waitIdle(*m_dialog->discovery));
    const QStringList expected = databases ? QStringList{"Accounts", "Budget"}
                                           : QStringList{"DBHOST"};
    QCOMPARE(itemsOf(box), expected);
    QVERIFY(box->view()->isVisible());
    box->hidePopup();
    // One request for the server box means that the key starts the search once, not again when the
    // list drops down.
    QCOMPARE(m_responder.requestCount(), databases ? 0 : 1);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestDialogLists)
#include "tst_dialoglists.moc"
