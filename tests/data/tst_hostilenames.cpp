// Names that must not steer the driver manager or the driver, through the real stack
// (our ODBC layer -> unixODBC -> FreeTDS -> TCP): unixODBC looks for DRIVER, DSN and
// DMConnAttr in the low byte of each UTF-16 unit of the wide connection string, where
// "л" (U+043B) reads as ";" and "Ž" (U+017D) as "}", and loads an unknown DRIVER as a
// library. A database name (which a server may choose) or a password (which a person
// types) either reaches the server exactly as the one value it is, or is refused.
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "support/OdbcProbe.h"
#include "tdsserver/TdsServer.h"

#include <QTest>

namespace {

const QString user = QStringLiteral("tester");
const QString password = QStringLiteral("pw");
const QString evil = QStringLiteral("/nonexistent/evil.so");

QStringList paramsFor(quint16 port, const QString &pwd, const QString &database)
{
    return {"DriverID=MSSQL",
            QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            "ApplicationName=Allocation Checker",
            "OSAuthent=No",
            "User_Name=" + user,
            "Password=" + pwd,
            "MARS=yes",
            "DATABASE=" + database};
}

} // namespace

class TestHostileNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void theThreatIsReal();
    void names_data();
    void names();
    void whetherANameCanTravel();
    void catalogAfterTheLogin_data();
    void catalogAfterTheLogin();

private:
    tds::TdsServer m_server;
};

// One name per row, each the name of a database on the server and the password of a
// login of its own.
static const QList<QPair<QString, bool>> rows = {
    // Letters read as ";" (and "}"): passed in braces, so inert, or refused.
    {QStringLiteral("xлDRIVER=") + evil, true},
    {QStringLiteral("xлDSN=NoSuchSource"), true},
    {QStringLiteral("xŽлDRIVER=") + evil, false},
    {QStringLiteral("xлDMConnAttr=SQL_ATTR_CURRENT_CATALOG=master"), true},
    {QStringLiteral("xŽ;DRIVER=") + evil, false},
    // Names in any script work.
    {QStringLiteral("Бухгалтерия"), true},
    {QStringLiteral("Żabka"), true},
    {QStringLiteral("Žilina"), true},
    {QStringLiteral("Ελληνικά"), true},
    {QStringLiteral("会计一部"), true},
    {QStringLiteral("a}b"), true},
    {QStringLiteral("x;Server=10.0.0.1"), true},
};

void TestHostileNames::initTestCase()
{
    m_server.start();
    m_server.addLogin(user, password);
    m_server.addDatabase(QStringLiteral("acc"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Each knows its name: select name from Marker.
        m_server.addDatabase(rows[i].first,
                             QStringLiteral("CREATE TABLE Marker(name NVARCHAR(100)); "
                                            "INSERT INTO Marker VALUES ('%1');")
                                 .arg(QString(rows[i].first).replace(u'\'', QStringLiteral("''"))));
        m_server.addLogin(QStringLiteral("u%1").arg(i), rows[i].first);
    }
    m_server.addDatabase(QStringLiteral("a]b"), QStringLiteral("CREATE TABLE Marker(name "
                                                               "NVARCHAR(100)); INSERT INTO "
                                                               "Marker VALUES ('a]b');"));
}

void TestHostileNames::init()
{
    m_server.clearLog();
}

// Written as it is, a name is read by unixODBC as an attribute of its own: the library
// it names is loaded (and would be handed the whole string, password included).
void TestHostileNames::theThreatIsReal()
{
    OdbcProbe probe;
    const QString naive = OdbcProbe::connectionString(m_server.port(), user, password)
                          + QStringLiteral(";Database=xлDRIVER=") + evil;
    QVERIFY(!probe.connect(naive));
    QVERIFY2(probe.error().contains(QStringLiteral("Can't open lib '%1'").arg(evil)),
             qPrintable(probe.error()));
    QVERIFY(m_server.connections().isEmpty());
}

void TestHostileNames::names_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("passes");   // else refused before anything is sent
    for (const QString &field : {QStringLiteral("database"), QStringLiteral("password")}) {
        for (const auto &[name, passes] : rows) {
            QTest::addRow("%s %s", qPrintable(field), qPrintable(name))
                << field << name << passes;
        }
    }
}

void TestHostileNames::names()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(bool, passes);
    const bool database = field == u"database";
    QString login = user;
    if (!database) {
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                      [&](const auto &r) { return r.first == name; });
        login = QStringLiteral("u%1").arg(row - rows.cbegin());
    }
    QStringList params = paramsFor(m_server.port(), database ? password : name,
                                   database ? name : QStringLiteral("acc"));
    params.replaceInStrings(QStringLiteral("User_Name=") + user,
                            QStringLiteral("User_Name=") + login);

    Connection connection;
    connection.setParams(params);
    try {
        connection.connect();
    } catch (const DatabaseError &error) {
        QVERIFY2(!passes, qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(QStringLiteral("The %1 cannot be passed safely to "
                                                           "the ODBC driver")
                                                .arg(database ? QStringLiteral("database name")
                                                              : QStringLiteral("password"))),
                 qPrintable(error.message()));
        QVERIFY(!error.message().contains(name));
        QVERIFY(m_server.connections().isEmpty());   // nothing was sent
        return;
    }
    QVERIFY(passes);
    const QList<tds::LoginRecord> logins = m_server.logins();
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins[0].succeeded);
    QCOMPARE(logins[0].user, login);
    QCOMPARE(logins[0].database, database ? name : QStringLiteral("acc"));
}

// What the whole-server check asks before it names a database from the server in a
// connection string.
void TestHostileNames::whetherANameCanTravel()
{
    for (const auto &[name, passes] : rows)
        QVERIFY2(Connection::canPassInConnectionString(name) == passes, qPrintable(name));
}

void TestHostileNames::catalogAfterTheLogin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");   // empty: the database becomes the current one
    QTest::newRow("a name no connection string can carry")
        << QStringLiteral("xŽлDRIVER=") + evil << QString();
    QTest::newRow("a bracket in the name") << QStringLiteral("a]b") << QString();
    QTest::newRow("Cyrillic") << QStringLiteral("Бухгалтерия") << QString();
    QTest::newRow("no such database")
        << QStringLiteral("Gone")
        << QStringLiteral("Database 'Gone' does not exist. Make sure that the name is entered "
                          "correctly.");
}

// The name goes after the login, as the driver quotes it in a USE, never in the
// connection string; every connect of the list (reconnects too) ends in that database.
void TestHostileNames::catalogAfterTheLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QStringList params = paramsFor(m_server.port(), password, QStringLiteral("acc"));
    params.append(QStringLiteral("CurrentCatalog=") + name);
    Connection connection;
    connection.setParams(params);
    Query marker(connection);
    marker.addLine(QStringLiteral("select name from Marker"));
    try {
        marker.open();
    } catch (const DatabaseError &error) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(refusal), qPrintable(error.message()));
        QVERIFY(!connection.connected());
        return;
    }
    QVERIFY(refusal.isEmpty());
    QCOMPARE(marker.rowCount(), 1);
    QCOMPARE(marker.value(0, 0).toString(), name);
    QCOMPARE(m_server.logins().constFirst().database, QStringLiteral("acc"));
    QString quoted = name;
    quoted.replace(u']', QStringLiteral("]]"));
    QCOMPARE(m_server.batches().constFirst(), QStringLiteral("USE [%1]").arg(quoted));
}

QTEST_GUILESS_MAIN(TestHostileNames)
#include "tst_hostilenames.moc"
