/*
 * Runs GetDatabaseNames() against a TDS test server and checks the text it returns, the login it
 * makes and the exact SQL it sends. Each test builds parameters with listingParams(), hands them
 * to a Connection and then asks for the names, which opens that connection. One server serves the
 * whole run, so init() must undo the database states and the log left by the row before. On
 * failure the call has to throw a DatabaseError, leave the connection closed and send no SQL.
 */
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "DBConnect/ConnectionParams.h"
#include "FDUtils/DatabaseNames.h"
#include "tdsserver/TdsServer.h"

#include <QTest>

using tds::DatabaseState;

namespace {

const QString user = QStringLiteral("checker");
// A semicolon separates the pairs of a connection string, so a successful login also shows that
// the password arrives whole.
const QString password = QStringLiteral("S3cret;pw");

// Compared character by character with what the server received, line ends included. The ids 1 to
// 4 belong to master, tempdb, model and msdb, so "dbid > 4" leaves the user databases.
const QString batchWithoutSystem = QStringLiteral(
    "select name from master.sys.sysdatabases\r\n"
    "Where DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'\r\n"
    "AND dbid > 4\r\n"
    "order by name");
const QString batchWithSystem = QStringLiteral(
    "select name from master.sys.sysdatabases\r\n"
    "Where DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'\r\n"
    "order by name");

} // namespace

class TestDatabaseNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listsOnlineDatabases_data();
    void listsOnlineDatabases();
    void failureThrowsDriverMessage_data();
    void failureThrowsDriverMessage();

private:
    // The database box's parameter list: custom port, so "[127.0.0.1,PORT]".
    QStringList listingParams(quint16 port, const QString &pass) const;

    tds::TdsServer m_server;
};

void TestDatabaseNames::initTestCase()
{
    m_server.start();
    m_server.addLogin(user, password);
    // Added out of order: the list is sorted by the server.
    m_server.addDatabase(QStringLiteral("Zeta"));
    m_server.addDatabase(QStringLiteral("Accounts"));
    m_server.addDatabase(QStringLiteral("Demo"));
}

void TestDatabaseNames::init()
{
    // States outlast a row. Demo, taken offline by "offline left out", would otherwise be missing
    // from the next row, which expects it.
    for (const char *name : {"Zeta", "Accounts", "Demo"})
        m_server.setDatabaseState(QString::fromLatin1(name), DatabaseState::Online);
    m_server.clearLog();
}

// Goes through BuildListingParams() instead of writing the list by hand, so the tests cover the
// parameters it really produces.
QStringList TestDatabaseNames::listingParams(quint16 port, const QString &pass) const
{
    MssqlPageInputs page;
    page.server = QStringLiteral("127.0.0.1");
    page.customPort = true;
    page.portText = QString::number(port);
    page.user = user;
    page.password = pass;
    return BuildListingParams(page, QStringLiteral("Allocation Checker"));
}

void TestDatabaseNames::listsOnlineDatabases_data()
{
    QTest::addColumn<bool>("includeSystem");
    QTest::addColumn<QString>("notOnline");   // user databases put in this state
    // Held as an int and cast back to DatabaseState in the test; it has no effect where notOnline
    // is empty.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("expected");

    const int offline = int(DatabaseState::Offline);
    const int restoring = int(DatabaseState::Restoring);
    // Each name ends with a line break, the last one too.
    QTest::newRow("user databases by name") << false << QString() << offline
                                            << "Accounts\r\nDemo\r\nZeta\r\n";
    // System names are sorted among the others, which puts master between Demo and Zeta.
    QTest::newRow("system databases too")
        << true << QString() << offline
        << "Accounts\r\nDemo\r\nmaster\r\nmodel\r\nmsdb\r\ntempdb\r\nZeta\r\n";
    QTest::newRow("offline left out") << false << "Demo" << offline << "Accounts\r\nZeta\r\n";
    QTest::newRow("restoring left out, system databases too")
        << true << "Accounts,Zeta" << restoring
        << "Demo\r\nmaster\r\nmodel\r\nmsdb\r\ntempdb\r\n";
    QTest::newRow("recovering and suspect left out")
        << false << "Accounts,Demo" << int(DatabaseState::Suspect) << "Zeta\r\n";
    // With nothing to list, the result is an empty string and not an error.
    QTest::newRow("no user database online")
        << false << "Accounts,Demo,Zeta" << int(DatabaseState::Recovering) << QString();
}

void TestDatabaseNames::listsOnlineDatabases()
{
    QFETCH(bool, includeSystem);
    QFETCH(QString, notOnline);
    QFETCH(int, state);
    QFETCH(QString, expected);
    // Without SkipEmptyParts an empty notOnline would split into one empty name, and the loop
    // would set the state of a database called "".
    for (const QString &name : notOnline.split(u',', Qt::SkipEmptyParts))
        m_server.setDatabaseState(name, DatabaseState(state));

    const QStringList params = listingParams(m_server.port(), password);
    QVERIFY(params.contains(QStringLiteral("SERVER=[127.0.0.1,%1]").arg(m_server.port())));
    Connection connection;
    connection.setParams(params);
    QString names;
    try {
        names = GetDatabaseNames(connection, includeSystem);
    } catch (const DatabaseError &error) {
        // Reports the driver's message, which an exception escaping from the test would not show.
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(names, expected);
    QVERIFY(connection.connected());   // left open for the caller

    // One call makes one login, and it opens master whatever databases are online.
    QCOMPARE(m_server.logins().size(), 1);
    QCOMPARE(m_server.logins().first().database, QStringLiteral("master"));
    QCOMPARE(m_server.batches(),
             QStringList{includeSystem ? batchWithSystem : batchWithoutSystem});
}

void TestDatabaseNames::failureThrowsDriverMessage_data()
{
    QTest::addColumn<bool>("serverListens");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("message");   // what the message holds

    QTest::newRow("wrong password") << true << "wrong"
                                    << QStringLiteral("Login failed for user '%1'.").arg(user);
    // Every string contains the empty one, so this row only asks for a message that is not empty;
    // its wording is left to the driver.
    QTest::newRow("nobody listening") << false << password << QString();
}

void TestDatabaseNames::failureThrowsDriverMessage()
{
    QFETCH(bool, serverListens);
    QFETCH(QString, pass);
    QFETCH(QString, message);

    tds::TdsServer closed;
    // Starting a second server and stopping it again yields a port on which nobody listens any
    // more. In the password row it is never started.
    const quint16 port = serverListens ? m_server.port() : closed.start();
    closed.stop();
    Connection connection;
    connection.setParams(listingParams(port, pass));
    // Limits how long the attempt on the dead port can hold up the run.
    connection.setLoginTimeout(5);
    try {
        (void)GetDatabaseNames(connection, false);
        // Reached only if the call returns normally, which is the failure here.
        QFAIL("no exception");
    } catch (const DatabaseError &error) {
        QVERIFY2(!error.message().isEmpty(), "empty message");
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QVERIFY(!connection.connected());
    // Neither a refused login nor a missing server may let a query through.
    QCOMPARE(m_server.batches(), QStringList{});
}

// No widgets are involved, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestDatabaseNames)
#include "tst_databasenames.moc"
