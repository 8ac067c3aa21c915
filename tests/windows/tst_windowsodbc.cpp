// The Windows build's whole stack, run under Wine: the data layer and the main window
// through Windows' ODBC API (Wine hands it on to the FreeTDS driver) to TDS test
// servers the Linux side started on 127.0.0.1 with the demo database. Their ports come
// in the environment: ALLOC_TDS_PORT, a server that requires encryption, and
// ALLOC_TDS_SLOW_PORT, one that delays every reply (a statement to stop).

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/StatusLabel.h"
#include "frmMain/TformMain.h"
#include "support/DialogDriver.h"
#include "support/GoSteps.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

using namespace TestSupport;

namespace {

// The tests of the data layer log in through params() and those of the window through page(), and
// both take these three values, so every test means the same login and database.
const QString user = QStringLiteral("demo");
const QString password = QStringLiteral("demo");
const QString database = QStringLiteral("DemoAccounts");

// An unset variable or one that is no number gives 0, which initTestCase refuses as a port.
int portFrom(const char *name)
{
    return qEnvironmentVariableIntValue(name);
}

QStringList params(int port, const QString &pass = password)
{
    return {QStringLiteral("DriverID=MSSQL"),
            QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            QStringLiteral("ApplicationName=Allocation Checker"),
            QStringLiteral("OSAuthent=No"),
            QStringLiteral("User_Name=") + user,
            QStringLiteral("Password=") + pass,
            QStringLiteral("DATABASE=") + database};
}

// The same login as the values for the main window's login page. Fields not set here keep the
// defaults of PageValues.
PageValues page(int port)
{
    PageValues values;
    values.port = port;
    values.user = user;
    values.password = password;
    values.database = database;
    return values;
}

// The account list's name for account code, empty when it is not listed.
QString nameOf(const Query &lookup, const QString &code)
{
    // Columns are found by name, so the order in which the account list selects them does not
    // matter.
    const int account = lookup.columnIndex(QStringLiteral("account"));
    const int name = lookup.columnIndex(QStringLiteral("name"));
    for (int row = 0; row < lookup.rowCount(); ++row) {
        if (lookup.value(row, account).toString() == code)
            return lookup.value(row, name).toString();
    }
    // The names the tests expect are never empty, so a code that is not listed fails the
    // comparison in accountList.
    return {};
}

} // namespace

// Each test makes its own connection or window, so none depends on what another left open. They
// share just the two ports, which initTestCase reads once before the first test runs.
class TestWindowsOdbc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void connectsOverTls();
    void accountList_data();
    void accountList();
    void goListsTheDiscrepancies();
    void serverErrors_data();
    void serverErrors();
    void windowGo();
    void escStopsAHeldStatement();

private:
    int m_port = 0;
    int m_slowPort = 0;
};

// Qt Test runs none of the other tests when this one fails, so missing ports are reported once and
// not as a series of failed connections.
void TestWindowsOdbc::initTestCase()
{
    m_port = portFrom("ALLOC_TDS_PORT");
    m_slowPort = portFrom("ALLOC_TDS_SLOW_PORT");
    QVERIFY2(m_port > 0 && m_slowPort > 0,
             "ALLOC_TDS_PORT and ALLOC_TDS_SLOW_PORT name the test servers' ports");
}

// The server refuses a login that is not encrypted: connecting proves TLS.
void TestWindowsOdbc::connectsOverTls()
{
    Connection connection;
    connection.setParams(params(m_port));
    QVERIFY(succeeds([&] { connection.connect(); }));
    QVERIFY(connection.connected());
}

// The count is the module's whole list, 300 for AR and 200 for AP. The names come from several
// scripts that no single 8-bit code page holds, so one lost to a conversion on the way through
// ODBC shows up here.
void TestWindowsOdbc::accountList_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    const QString ar = QStringLiteral("AR");
    QTest::newRow("AR, Latin") << ar << 300 << QStringLiteral("C0001")
                               << QStringLiteral("Müller & Söhne");
    QTest::newRow("AR, Greek") << ar << 300 << QStringLiteral("C0002")
                               << QStringLiteral("Ζαχαρίου Α.Ε.");
    QTest::newRow("AR, Japanese") << ar << 300 << QStringLiteral("C0003")
                                  << QStringLiteral("山田商事株式会社");
    QTest::newRow("AR, Vietnamese") << ar << 300 << QStringLiteral("C0013")
                                    << QStringLiteral("Nguyễn Thị Hoa");
    QTest::newRow("AP, Chinese") << QStringLiteral("AP") << 200 << QStringLiteral("S0006")
                                 << QStringLiteral("上海五金制品厂");
}

void TestWindowsOdbc::accountList()
{
    QFETCH(QString, module);
    QFETCH(int, accounts);
    QFETCH(QString, code);
    QFETCH(QString, name);
    Connection connection;
    connection.setParams(params(m_port));
    // Nothing calls connect() here: the connection has only its parameters, and the query has to
    // bring it up when it loads.
    Query lookup(connection);
    QVERIFY(loadAccounts(lookup, module));
    QCOMPARE(lookup.rowCount(), accounts);
    QCOMPARE(nameOf(lookup, code), name);
}

// C0001's three unbalanced transactions, two rows each.
void TestWindowsOdbc::goListsTheDiscrepancies()
{
    Connection connection;
    connection.setParams(params(m_port));
    Query lookup(connection);
    Query q(connection);
    DiscrepancyQuery::loadTemplate(q);
    QVERIFY(loadAccounts(lookup, QStringLiteral("AR")));
    QVERIFY(pickAccount(lookup, 1));
    QVERIFY(go(q, lookup, QStringLiteral("AR")));
    QStringList titles;
    for (const auto &column : q.columns())
        titles << column.name;
    // The lists are compared by position, so the columns must come in the expected order as well
    // as with the expected names.
    QCOMPARE(titles, resultTitles);
    QCOMPARE(q.rowCount(), 6);
}

// The server's own message reaches the caller whole.
void TestWindowsOdbc::serverErrors_data()
{
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    // An empty statement marks the row where connecting itself has to fail. The other row logs in
    // with the right password and fails at the statement.
    QTest::newRow("login") << QStringLiteral("wrong") << QString()
                           << QStringLiteral("Login failed for user 'demo'.");
    QTest::newRow("statement") << password << QStringLiteral("select name from NoSuchTable")
                               << QStringLiteral("Invalid object name 'NoSuchTable'.");
}

void TestWindowsOdbc::serverErrors()
{
    QFETCH(QString, pass);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    Connection connection;
    connection.setParams(params(m_port, pass));
    Query q(connection);
    q.addLine(sql);
    try {
        if (sql.isEmpty())
            connection.connect();
        else
            q.open();
        // Reached only when neither call threw, which would otherwise pass unnoticed.
        QFAIL("no error");
    } catch (const DatabaseError &error) {
        // The message is searched for and not compared whole, since a driver may put text of its
        // own around the server's.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

void TestWindowsOdbc::windowGo()
{
    ModalWatcher watcher;
    // Asked for before the window exists, so that a message box at any point is closed and its
    // text kept, where it would otherwise hold up the test. None is expected, and the last check
    // prints the text if one came.
    const auto box = watcher.closeNextMessageBox();
    TformMain window;
    showConnected(window, watcher, page(m_port));
    chooseAccount(window, 0);   // C0001
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    // The rows may arrive after the click has returned, so the count is polled until it is 6 or
    // the time is up.
    QTRY_COMPARE(window.wwDBGrid1->model()->rowCount(), 6);
    QVERIFY2(!box->seen, qPrintable(box->text));
}

// Esc sends the server a cancel; the connection stays.
void TestWindowsOdbc::escStopsAHeldStatement()
{
    ModalWatcher watcher;
    const auto box = watcher.closeNextMessageBox();
    TformMain window;
    showConnected(window, watcher, page(m_slowPort));
    chooseAccount(window, 0);
    // Focus and shortcuts depend on the active window, so it has to be active before Esc is sent.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QString meanwhile;
    QTimer poll;
    // Esc is sent only once the status says the statement is running. Pressed earlier, it would
    // have nothing to stop.
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!window.lblStatus->toolTip().startsWith(QStringLiteral("Running")))
            return;
        // Stopped before the key is sent, so that Esc goes out once even if handling it lets
        // timers fire.
        poll.stop();
        meanwhile = window.lblStatus->toolTip();
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    // The poll starts before Go is pressed, so it is already ticking in whatever event loop runs
    // while the server holds its reply.
    poll.start(10);
    pressGo(window);

    // Matches a text such as "Running 0:03 — Esc stops". If the poll never saw a running
    // statement, the text is empty and this fails.
    QVERIFY2(QRegularExpression(QStringLiteral("^Running \\d+:\\d\\d \u2014 Esc stops$"))
                 .match(meanwhile)
                 .hasMatch(),
             qPrintable(meanwhile));
    QTRY_COMPARE(window.lblStatus->toolTip(), QStringLiteral("The statement was cancelled."));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 0);
    // Stopping the statement must not cost the login: the session's connection is still up
    // afterwards.
    QVERIFY(window.session->con.connected());
    QVERIFY2(!box->seen, qPrintable(box->text));
}

QTEST_MAIN(TestWindowsOdbc)
#include "tst_windowsodbc.moc"
