/*
 * Drives connections, queries, batches and table models against a test server inside the same
 * process whose rows sit in SQLite, then checks both what the client returned and what the server
 * recorded. One server with the databases acc and big is filled once and shared; its faults,
 * encryption and log are reset before each test row, so counts of logins, batches and attentions
 * start at zero. Tests that stop a server or hold up a login start one of their own. In a typical
 * test paramsFor builds the parameter lines, a Connection takes them, and a Query over it connects
 * on demand when opened.
 */
#include "data/Batch.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "data/TableModel.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"
#include "tdsserver/BulkInsert.h"
#include "tdsserver/DiscrepancyOracle.h"
#include "tdsserver/TdsServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Holds an @, a semicolon and an unpaired brace, so a login succeeds only if the value is quoted
// properly in the connection string and read back whole.
const QString password = QStringLiteral("p@ss;wo{rd");
const int bigRows = 100000;

// Client, PostAR and Allocs are filled but not created here, so they must exist in a new database
// before this script runs. The clients go in out of account order, which makes sorting visible:
// C003, C005, C007. The 1e20 in Allocs is there for account 9, whose discrepancy statement fails
// with an overflow. In Notes, 3000 zero bytes become 3000 pairs "00" in hex, each replaced by two
// non-ASCII characters.
const char *schema = R"(
CREATE TABLE Amounts(id INT, label NVARCHAR(40), amount NUMERIC(18,2),
                     big NUMERIC(38,4), rate FLOAT, code VARCHAR(10));
CREATE TABLE "Städte"("Ελληνικά" NVARCHAR(40), "名前" NVARCHAR(40));
INSERT INTO "Städte" VALUES ('Ærøskøbing Çağrı Łódź', 'Αθήνα'), ('東京 かな 한국어', '𝄞 😀 𠜎');
INSERT INTO Client VALUES (7, 'C007', 'Seventh'), (3, 'C003', 'Third'), (5, 'C005', NULL);
CREATE TABLE Notes(id INT, amount NUMERIC(18,2), rate FLOAT, body VARCHAR);
INSERT INTO Notes VALUES
  (1, 12.5, 0.30000000000000004, replace(hex(zeroblob(3000)), '00', 'é€') || 'end'),
  (2, NULL, NULL, NULL),
  (3, -0.05, 1.5, 'short é€');
INSERT INTO PostAR VALUES (1, 'one'), (2, 'two');
INSERT INTO Allocs VALUES ('AR', 7, 1, 2, 10.0, 0), ('AR', 9, 1, 2, 1e20, 0);
)";

// NUMERIC values go in as UTF-8 blobs: SQLite would turn numeric text into REAL.
void fillAmounts(sqlite3 *db)
{
    const QVariant null;
    // Row positions matter: values() picks rows by index, and the model tests read fixed cells, so
    // new rows belong at the end and change the expected count of 7.
    const QList<QVariantList> rows = {
        {1, "plain", QByteArray("1234.50"), QByteArray("1.0000"), 0.5, "A1"},
        {2, "negative", QByteArray("-123.45"), QByteArray("-98765.4321"), -2.25, "B2"},
        {3, "below one", QByteArray("-0.05"), QByteArray("0.0001"), 0.30000000000000004, ""},
        {4, "rounded half away", QByteArray("-2.675"), QByteArray("12.34565"), 1e20, "C"},
        {5, "full width", QByteArray("9999999999999999.99"),
         QByteArray("-1234567890123456789012345678901234.5678"), 1e-5, "D"},
        {6, null, null, null, null, null},
        {null, "null key", QByteArray("0"), QByteArray("0"), 0.0, "E"},
    };
    sqlite3_stmt *insert = nullptr;
    // One prepared statement serves all rows; each pass binds all six parameters again, so nothing
    // carries over from the row before.
    sqlite3_prepare_v2(db, "INSERT INTO Amounts VALUES (?, ?, ?, ?, ?, ?)", -1, &insert,
                       nullptr);
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &v = row[i];
            // Null has to be tested first. An empty QVariant matches none of the types below and
            // would end in the text branch, stored as an empty string instead of NULL.
            if (v.isNull()) {
                // SQLite counts parameters from 1, the list from 0.
                sqlite3_bind_null(insert, i + 1);
            } else if (v.typeId() == QMetaType::Int) {
                sqlite3_bind_int(insert, i + 1, v.toInt());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(insert, i + 1, v.toDouble());
            } else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local buffer is gone
                // before sqlite3_step reads the parameter.
                sqlite3_bind_blob(insert, i + 1, bytes.constData(), int(bytes.size()),
                                  SQLITE_TRANSIENT);
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(insert);
        // Without the reset the statement could not take new bindings for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The order of the lines is relied on: connectFailures rewrites index 1, the SERVER line. The
// password goes in raw, because quoting is the job of whatever turns the list into a connection
// string.
QStringList paramsFor(quint16 port, const QString &pwd = password,
                      const QString &database = QStringLiteral("acc"))
{
    return {"DriverID=MSSQL",
            QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            "ApplicationName=Allocation Checker",
            "OSAuthent=No",
            "User_Name=tester",
            "Password=" + pwd,
            "MARS=yes",
            "DATABASE=" + database};
}

void setSql(Query &query, const QStringList &lines)
{
    query.clearSql();
    for (const QString &line : lines)
        query.addLine(line);
}

// Runs what and returns the DatabaseError it threw; fails the test when none came.
DatabaseError errorOf(const std::function<void()> &what)
{
    try {
        what();
    } catch (const DatabaseError &error) {
        return error;
    }
    // This marker equals none of the messages the tests expect, so the caller's comparison fails
    // and prints it. Exceptions of other types are not caught and reach the test itself.
    return DatabaseError(QStringLiteral("<no exception>"));
}

void fillBig(sqlite3 *db)
{
    // Uses only Client, which the server provides even in a database added without a script.
    tds::BulkInsert accounts(db, QStringLiteral("Client"),
                             {QStringLiteral("dclink"), QStringLiteral("account"),
                              QStringLiteral("name")});
    for (int i = 0; i < bigRows; ++i) {
        // dclink counts from 1 but the account number from 0: the first row is 1, A000000 and the
        // last 100000, A099999. The padding makes text order equal number order.
        accounts.add({i + 1, QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')),
                      QStringLiteral("Customer %1 Ωμέγα €").arg(i)});
    }
    accounts.commit();
}

} // namespace

// The data layer through the real stack: ODBC -> FreeTDS -> TCP -> test server.
class TestData : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before all tests, and init before each test row, by their reserved
    // names.
    void initTestCase();
    void init();

    void connectsWithConnectionString();
    void connectFailures_data();
    void connectFailures();
    void loginNeverAnswered();
    void serverReceivedOnlyOurBatch();
    void everythingEncrypted_data();
    void everythingEncrypted();
    void serverThatCannotEncryptRefused();

    void values_data();
    void values();
    void columnsDescribed();
    void nonAsciiBothWays();
    void hundredThousandRows();
    void longTextReadPiecewise();

    void twoQueriesOpenAndReopen();
    void fieldAccess();
    void statementErrorKeepsConnection();
    void droppedMidResultReconnects();
    void droppedWhileIdleRecoversQuietly_data();
    void droppedWhileIdleRecoversQuietly();

    void cancelFromAnotherThread();
    void cancelledBeforeStartSendsNothing();
    void resultBound_data();
    void resultBound();

    void eachResultOfOneBatch();
    void eachKeepsWhatCameBeforeAFailure();

    void modelShowsQuery();
    void modelVisibleColumns();

private:
    // Built on each call because the port is known only after the server has started.
    [[nodiscard]] QStringList params() const { return paramsFor(m_server.port()); }

    tds::TdsServer m_server;
};

void TestData::initTestCase()
{
    m_server.start();
    m_server.addLogin("tester", password);
    m_server.addDatabase("acc", QString::fromUtf8(schema));
    // Must follow addDatabase, whose script creates the Amounts table.
    fillAmounts(m_server.sqliteHandle("acc"));
    m_server.addDatabase("big");
    fillBig(m_server.sqliteHandle("big"));
}

// Resetting here instead of at the end of each test also covers a test that failed and returned
// early with a fault still set.
void TestData::init()
{
    m_server.setFaults({});
    m_server.setEncryption(tds::Encryption::Off);
    m_server.clearLog();
}

void TestData::connectsWithConnectionString()
{
    Connection connection;
    connection.setConnectionString(ConnectionString::produce(params()));
    // The parameters must equal what accept reads from the stored text, including the password
    // that needed quoting.
    QCOMPARE(connection.params(), ConnectionString::accept(connection.connectionString()));
    QVERIFY(!connection.connected());
    try {
        connection.connect();
    } catch (const DatabaseError &e) {
        // An exception that left the slot would not be reported with the message of the error, so
        // it is turned into a test failure here.
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(connection.connected());
    connection.connect();   // already connected: no second login
    QCOMPARE(m_server.logins().size(), 1);
    QVERIFY(m_server.batches().isEmpty());   // connecting sends no statement of ours,
    // only the driver's setting that keeps long values whole
    QCOMPARE(m_server.settingBatches(), QStringList{QStringLiteral("set textsize 2147483647 ")});
    connection.disconnect();
    QVERIFY(!connection.connected());
    // A second disconnect on a closed connection must be harmless.
    connection.disconnect();
}

void TestData::connectFailures_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("sqlState");

    // Port 0 is a marker in these rows: the test puts the shared server's port in its place.
    QTest::newRow("bad password")
        << paramsFor(0, "wrong-Pa55") << "Login failed for user 'tester'." << "42000";
    QTest::newRow("unknown database")
        << paramsFor(0, password, "Please select")
        << "Cannot open database \"Please select\" requested by the login. The login failed."
        << "42000";
    QStringList integrated = paramsFor(0);
    // Only this one setting changes. User name and password stay in the list, yet the attempt must
    // end in the Kerberos message, not in a login by password.
    integrated.replaceInStrings(QStringLiteral("OSAuthent=No"), QStringLiteral("OSAuthent=Yes"));
    QTest::newRow("Windows Authentication without a Kerberos ticket")
        << integrated
        << "Windows Authentication failed: this machine has no Kerberos ticket for the "
           "server's domain (or the server did not accept it). Obtain one with kinit "
           "user@DOMAIN (your Windows user name and the domain in capitals), or use a SQL "
           "Server login."
        << "01000";
    // Starting and stopping a server yields a port that was free a moment ago and where nothing
    // listens now.
    tds::TdsServer gone;
    const quint16 freePort = gone.start();
    gone.stop();
    QTest::newRow("nothing listening")
        << paramsFor(freePort)
        << QStringLiteral("Unable to connect: the server is unavailable or does not exist "
                          "(127.0.0.1, port %1)").arg(freePort)
        << "08S01";
}

void TestData::connectFailures()
{
    QFETCH(QStringList, params);
    QFETCH(QString, message);
    QFETCH(QString, sqlState);
    // The comma is part of the test: a real port such as 40000 also ends in 0, but not in ",0".
    if (params.at(1).endsWith(u",0"))
        params[1] = QStringLiteral("SERVER=127.0.0.1,%1").arg(m_server.port());

    Connection connection;
    connection.setParams(params);
    const DatabaseError error = errorOf([&] { connection.connect(); });
    // Only the first line is compared, so the message may go on with further detail below it.
    QCOMPARE(error.message().section(u'\n', 0, 0), message);
    QCOMPARE(error.sqlState(), sqlState);
    // The rejected password must not show up anywhere in the text, later lines included.
    QVERIFY(!error.message().contains(u"wrong-Pa55"));
    QVERIFY(!connection.connected());

    // The same object has to recover from a failed attempt. this-> is needed because the fetched
    // params hides the member function.
    connection.setParams(this->params());
    connection.connect();
    QVERIFY(connection.connected());
}

void TestData::loginNeverAnswered()
{
    // A server of its own, so that the delay does not touch the shared one, which answers the
    // second login below.
    tds::TdsServer silent;
    silent.start();
    silent.addLogin("tester", password);
    silent.addDatabase("acc");
    // The delay of 60 seconds is far beyond the timeout of 2 seconds set below, so only the
    // client's own limit can end the attempt.
    silent.setFaults({.loginDelayMs = 60000});

    Connection connection;
    connection.setParams(paramsFor(silent.port()));
    connection.setLoginTimeout(2);
    const DatabaseError error = errorOf([&] { connection.connect(); });
    QCOMPARE(error.message(), "Unable to connect: the server did not answer within 2 seconds");
    QCOMPARE(error.sqlState(), "HYT00");
    QVERIFY(!connection.connected());

    connection.setParams(params());
    connection.connect();
    QVERIFY(connection.connected());
}

void TestData::serverReceivedOnlyOurBatch()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    setSql(query, AccountList::sqlLines(0));
    // Lines are joined with CRLF and none follows the last one. The server's copy is compared with
    // this text further down, so nothing may be added on the way.
    QCOMPARE(query.sqlText(), "select dclink,account,name\r\nFrom Client\r\nOrder by Account");
    query.open();   // connects on demand and stays connected
    QVERIFY(connection.connected());
    query.close();
    query.open();

    const QList<tds::LoginRecord> logins = m_server.logins();
    // One login for two opens: closing a query does not close its connection.
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins[0].user, "tester");
    QCOMPARE(logins[0].application, "Allocation Checker");
    QCOMPARE(logins[0].database, "acc");
    QVERIFY(logins[0].succeeded);
    QVERIFY(!logins[0].integrated);
    // The list holds the same text twice, one for each open.
    QCOMPARE(m_server.batches(), QStringList(2, query.sqlText()));
}

void TestData::everythingEncrypted_data()
{
    QTest::addColumn<tds::Encryption>("setting");
    QTest::addColumn<tds::Encryption>("answered");
    // The client asks for encryption in each row, so a server set to Off still answers On.
    QTest::newRow("server off, as servers are") << tds::Encryption::Off << tds::Encryption::On;
    QTest::newRow("server on") << tds::Encryption::On << tds::Encryption::On;
    QTest::newRow("server requires encryption") << tds::Encryption::Required
                                                << tds::Encryption::Required;
}

// The typical road: login, account list, "GO", a fault; nothing of it in the clear.
void TestData::everythingEncrypted()
{
    QFETCH(tds::Encryption, setting);
    QFETCH(tds::Encryption, answered);
    m_server.setEncryption(setting);
    Connection connection;
    connection.setParams(params());
    Query accounts(connection);
    AccountList::load(accounts, 0);
    accounts.open();
    QCOMPARE(accounts.rowCount(), 3);
    // Rows are sorted by account, so index 2 is C007 with dclink 7, the client that has an entry
    // in Allocs.
    accounts.setCurrentRow(2);   // C007, whose allocation does not balance
    Query discrepancies(connection);
    DiscrepancyQuery::loadTemplate(discrepancies);
    DiscrepancyQuery::run(discrepancies, accounts, QStringLiteral("AR"));
    QCOMPARE(discrepancies.rowCount(), 2);
    Query broken(connection);
    broken.addLine("select dclink from NoSuchTable");
    // 208 is SQL Server's number for an invalid object name. The failed statement counts as a
    // request too, and its error text must travel encrypted like the rest.
    QCOMPARE(errorOf([&] { broken.open(); }).nativeError(), 208);
    connection.disconnect();

    // The server sees the disconnect in its own time, so the test polls until the record is marked
    // as ended before reading its totals.
    QTRY_VERIFY(m_server.connections().size() == 1 && m_server.connections()[0].ended);
    const tds::ConnectionRecord record = m_server.connections()[0];
    QCOMPARE(record.requested, tds::Encryption::On);
    QCOMPARE(record.answered, answered);
    QVERIFY(record.loginEncrypted);
    QCOMPARE(record.requestsEncrypted, 4);   // the driver's SET TEXTSIZE and our three
    // The counts above could be right while a stray request went out in clear; this one rules that
    // out.
    QCOMPARE(record.requestsInClear, 0);
    QCOMPARE(m_server.batches().size(), 3);
    QCOMPARE(m_server.settingBatches().size(), 1);
}

void TestData::serverThatCannotEncryptRefused()
{
    m_server.setEncryption(tds::Encryption::NotSupported);
    Connection connection;
    connection.setParams(params());
    const DatabaseError error = errorOf([&] { connection.connect(); });
    const QString expected = QStringLiteral("Unable to connect: the server does not support "
                                            "encryption (127.0.0.1, port %1). This program "
                                            "logs in and sends statements only over "
                                            "encrypted connections, so no login was sent.")
                                 .arg(m_server.port());
    // The message may go on after the expected start, and the macro prints the whole of it when
    // the start differs.
    QVERIFY2(error.message().startsWith(expected), qPrintable(error.message()));
    QCOMPARE(error.sqlState(), "08001");
    QVERIFY(!connection.connected());
    // The driver's connection and the question that followed it: a PRELOGIN each. A record
    // is complete only once its connection has ended.
    QTRY_VERIFY(m_server.connections().size() == 2 && m_server.connections()[0].ended
                && m_server.connections()[1].ended);
    for (const tds::ConnectionRecord &record : m_server.connections()) {
        QCOMPARE(record.requested, tds::Encryption::On);
        QCOMPARE(record.answered, tds::Encryption::NotSupported);
        // Nothing at all followed the PRELOGIN, so neither user name nor password went over the
        // wire.
        QCOMPARE(record.bytesAfterPrelogin, 0);
    }
    QVERIFY(m_server.logins().isEmpty());
}

void TestData::values_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariantList>("expected");
    QTest::addColumn<QStringList>("texts");

    const QVariant null;
    // Integers are expected as 64-bit values and decimals as strings, which keep digits a double
    // would lose. The test compares these types as well.
    QTest::newRow("plain") << 0
        << QVariantList{1LL, "plain", "1234.50", "1.0000", 0.5, "A1"}
        << QStringList{"1", "plain", "1234.50", "1.0000", "0.5", "A1"};
    QTest::newRow("negatives") << 1
        << QVariantList{2LL, "negative", "-123.45", "-98765.4321", -2.25, "B2"}
        << QStringList{"2", "negative", "-123.45", "-98765.4321", "-2.25", "B2"};
    // The empty code must come back as an empty string, not as NULL, although both display as
    // nothing.
    QTest::newRow("below one, float noise, empty string") << 2
        << QVariantList{3LL, "below one", "-0.05", "0.0001", 0.30000000000000004, ""}
        << QStringList{"3", "below one", "-0.05", "0.0001", "0.30000000000000004", ""};
    // Input -2.675 at scale 2 becomes -2.68, and 12.34565 at scale 4 becomes 12.3457. Rounding
    // half to even would give 12.3456, and going through a double would give -2.67, as the nearest
    // double to 2.675 lies just below it.
    QTest::newRow("rounded half away from zero, huge float") << 3
        << QVariantList{4LL, "rounded half away", "-2.68", "12.3457", 1e20, "C"}
        << QStringList{"4", "rounded half away", "-2.68", "12.3457", "100000000000000000000",
                       "C"};
    // The two decimals fill their columns: 18 digits with scale 2, and 38 digits with scale 4. The
    // float shows that small numbers are displayed without an exponent.
    QTest::newRow("full width") << 4
        << QVariantList{5LL, "full width", "9999999999999999.99",
                        "-1234567890123456789012345678901234.5678", 1e-5, "D"}
        << QStringList{"5", "full width", "9999999999999999.99",
                       "-1234567890123456789012345678901234.5678", "0.00001", "D"};
    QTest::newRow("NULL in every column") << 5
        << QVariantList{6LL, null, null, null, null, null}
        << QStringList{"6", "", "", "", "", ""};
    // A stored "0" gets the zeros of its column's scale, 0.00 and 0.0000, while the float zero
    // displays as plain 0.
    QTest::newRow("NULL integer") << 6
        << QVariantList{null, "null key", "0.00", "0.0000", 0.0, "E"}
        << QStringList{"", "null key", "0.00", "0.0000", "0", "E"};
}

void TestData::values()
{
    QFETCH(int, row);
    QFETCH(QVariantList, expected);
    QFETCH(QStringList, texts);

    Connection connection;
    connection.setParams(params());
    Query query(connection);
    query.addLine("select id, label, amount, big, rate, code from Amounts");
    query.open();
    QCOMPARE(query.rowCount(), 7);
    for (int column = 0; column < expected.size(); ++column) {
        const QVariant actual = query.value(row, column);
        const QueryColumn &info = query.columns().at(column);
        // Checked apart from the value, because a NULL and an empty string have the same display
        // text and the last comparison could not tell them apart.
        QVERIFY2(actual.isNull() == expected[column].isNull(), qPrintable(info.name));
        if (!actual.isNull()) {
            // QVariant treats an int 1 and a 64-bit 1 as equal, so the type has to be compared by
            // itself.
            QCOMPARE(actual.metaType(), expected[column].metaType());
            QCOMPARE(actual, expected[column]);
        }
        QCOMPARE(Query::displayText(actual, info.type), texts[column]);
    }
}

void TestData::columnsDescribed()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    query.addLine("select id, label, amount, big, rate, code from Amounts");
    query.open();
    QStringList names;
    QList<ColumnType> types;
    QList<int> scales;
    for (const QueryColumn &column : query.columns()) {
        names << column.name;
        types << column.type;
        scales << column.scale;
    }
    QCOMPARE(names, QStringList({"id", "label", "amount", "big", "rate", "code"}));
    QCOMPARE(types, QList<ColumnType>({ColumnType::Integer, ColumnType::Text,
                                       ColumnType::Decimal, ColumnType::Decimal,
                                       ColumnType::Float, ColumnType::Text}));
    // Only the decimal columns carry a scale; the others, the float included, report 0.
    QCOMPARE(scales, QList<int>({0, 0, 2, 4, 0, 0}));
    // Column names are found without regard to case, and an unknown name gives -1.
    QCOMPARE(query.columnIndex("RATE"), 4);
    QCOMPARE(query.columnIndex("nosuch"), -1);
}

void TestData::nonAsciiBothWays()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    query.addLine("select [Ελληνικά], [名前] from [Städte]");
    // The comment in the SQL puts characters beyond the 16-bit range into the request; in UTF-16
    // each of them takes two units.
    query.addLine("order by [Ελληνικά] -- 𝄞 😀");
    query.open();
    // Covers the way to the server; the column names and values below cover the way back.
    QCOMPARE(m_server.batches(), QStringList(query.sqlText()));
    QCOMPARE(query.columns().at(0).name, "Ελληνικά");
    QCOMPARE(query.columns().at(1).name, "名前");
    QCOMPARE(query.rowCount(), 2);
    QCOMPARE(query.value(0, 0).toString(), "Ærøskøbing Çağrı Łódź");
    QCOMPARE(query.value(0, 1).toString(), "Αθήνα");
    QCOMPARE(query.value(1, 0).toString(), "東京 かな 한국어");
    QCOMPARE(query.value(1, 1).toString(), "𝄞 😀 𠜎");
}

void TestData::hundredThousandRows()
{
    Connection connection;
    connection.setParams(paramsFor(m_server.port(), password, "big"));
    Query query(connection);
    setSql(query, AccountList::sqlLines(0));
    // The second open fills the memory the first one's rows left behind.
    for (int open = 0; open < 2; ++open) {
        query.close();
        query.open();
        QCOMPARE(query.rowCount(), bigRows);
        // Sorting by account returns the rows as they were inserted, thanks to the padded numbers,
        // so row i must hold dclink i + 1.
        for (int i = 0; i < bigRows; ++i) {
            if (query.value(i, 0).toLongLong() != i + 1
                || query.value(i, 1).toString()
                       != QStringLiteral("A%1").arg(i, 6, 10, QChar(u'0'))
                || query.value(i, 2).toString()
                       != QStringLiteral("Customer %1 Ωμέγα €").arg(i)) {
                // One test per row and a single failure message; a QCOMPARE per cell would run
                // 600,000 times over the two opens.
                QFAIL(qPrintable(QStringLiteral("open %1: row %2 differs").arg(open).arg(i)));
            }
        }
    }
}

// VARCHAR(8000) is too wide to bind: the whole result is read with SQLGetData.
void TestData::longTextReadPiecewise()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    query.addLine("select id, amount, rate, body from Notes");
    query.open();
    QCOMPARE(query.rowCount(), 3);
    QCOMPARE(query.columns().at(1).type, ColumnType::Decimal);
    QCOMPARE(query.columns().at(3).type, ColumnType::Text);

    const QString body = query.value(0, 3).toString();
    // 3000 repeats of two characters plus the three of "end" make 6003.
    QCOMPARE(body.size(), 6003);
    // In UTF-8 the two characters take 2 and 3 bytes, so a piece can end in the middle of one.
    // Comparing the whole text shows anything lost or doubled where pieces meet.
    QCOMPARE(body, QString("é€").repeated(3000) + "end");
    QCOMPARE(query.value(0, 1), QVariant("12.50"));
    QCOMPARE(query.value(0, 2), QVariant(0.30000000000000004));
    // NULL must also be recognised for each type when values are read this way, not through bound
    // buffers.
    for (int column = 1; column < 4; ++column)
        QVERIFY(query.value(1, column).isNull());
    QCOMPARE(query.value(1, 0), QVariant(2LL));
    QCOMPARE(query.value(2, 1), QVariant("-0.05"));
    QCOMPARE(query.value(2, 3), QVariant("short é€"));
}

void TestData::twoQueriesOpenAndReopen()
{
    Connection connection;
    connection.setParams(params());
    Query accounts(connection);
    setSql(accounts, AccountList::sqlLines(0));
    Query amounts(connection);
    amounts.addLine("select amount from Amounts");
    accounts.open();
    amounts.open();
    QVERIFY(accounts.isOpen() && amounts.isOpen());
    QCOMPARE(accounts.rowCount(), 3);
    QCOMPARE(amounts.rowCount(), 7);
    QCOMPARE(accounts.value(2, 1), QVariant("C007"));

    accounts.close();
    QVERIFY(!accounts.isOpen());
    QCOMPARE(accounts.rowCount(), 0);
    QCOMPARE(accounts.currentRow(), -1);
    accounts.setLine(1, "From Vendor");
    accounts.open();
    QCOMPARE(accounts.rowCount(), 0);
    QCOMPARE(accounts.currentRow(), -1);
    accounts.setLine(1, "From Client");
    accounts.open();
    QCOMPARE(accounts.rowCount(), 3);
    // The other query kept its rows while this one was closed and opened twice on the same
    // connection.
    QCOMPARE(amounts.value(1, 0), QVariant("-123.45"));
    QCOMPARE(m_server.logins().size(), 1);
}

void TestData::fieldAccess()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    setSql(query, AccountList::sqlLines(0));
    // Before the first open no columns are known, so even a correct name is reported as not found.
    QCOMPARE(errorOf([&] { (void)query.fieldValue("dclink"); }).message(),
             "Field 'dclink' not found");

    QSignalSpy moved(&query, &Query::currentRowChanged);
    query.open();
    QCOMPARE(query.currentRow(), 0);
    QCOMPARE(query.fieldValue("dclink"), QVariant(3LL));
    QCOMPARE(query.fieldAsText("DCLINK"), "3");
    query.setCurrentRow(1);
    QCOMPARE(query.fieldAsText("account"), "C005");
    QVERIFY(query.fieldValue("name").isNull());
    QCOMPARE(query.fieldAsText("name"), "");
    // One signal came from open, which made row 0 current, and one from setCurrentRow(1).
    QCOMPARE(moved.size(), 2);
    QCOMPARE(errorOf([&] { (void)query.fieldValue("balance"); }).message(),
             "Field 'balance' not found");

    query.setLine(1, "From Vendor");
    // Opened again without a close in between; the new, empty result replaces the old one.
    query.open();
    // The column exists but no row does, and the message tells this apart from an unknown field.
    QCOMPARE(errorOf([&] { (void)query.fieldAsText("dclink"); }).message(),
             "Field 'dclink' has no current record");
    // Valid indexes are 0 to 2, so 3 is the first one past the end.
    QCOMPARE(errorOf([&] { query.setLine(3, "x"); }).message(),
             "SQL line 3 does not exist (the query has 3)");
}

void TestData::statementErrorKeepsConnection()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    query.addLine("select dclink from NoSuchTable");
    const DatabaseError error = errorOf([&] { query.open(); });
    QCOMPARE(error.message(), "Invalid object name 'NoSuchTable'.");
    QCOMPARE(error.sqlState(), "42S02");
    QCOMPARE(error.nativeError(), 208);
    QVERIFY(!query.isOpen());
    // An error in the statement is no fault of the connection, so the corrected query below runs
    // without a second login.
    QVERIFY(connection.connected());

    query.setLine(0, "select dclink from Client");
    query.open();
    QCOMPARE(query.rowCount(), 3);
    QCOMPARE(m_server.logins().size(), 1);
}

// Rows had arrived: the failure is reported, not retried.
void TestData::droppedMidResultReconnects()
{
    Connection connection;
    connection.setParams(paramsFor(m_server.port(), password, "big"));
    Query query(connection);
    setSql(query, AccountList::sqlLines(0));
    // The server hangs up after 5,000 of 100,000 rows, well inside the result.
    m_server.setFaults({.closeAfterRows = 5000});
    const DatabaseError error = errorOf([&] { query.open(); });
    QCOMPARE(error.message(),
             "The connection to the server was lost: Unexpected EOF from the server");
    QVERIFY(!query.isOpen());
    QVERIFY(!connection.connected());
    QCOMPARE(m_server.logins().size(), 1);
    // A single batch proves that the statement was not sent again behind the caller's back.
    QCOMPARE(m_server.batches().size(), 1);

    m_server.setFaults({});
    query.open();
    QCOMPARE(query.rowCount(), bigRows);
    // The next open logs in afresh by itself; the test does not call connect.
    QCOMPARE(m_server.logins().size(), 2);
}

void TestData::droppedWhileIdleRecoversQuietly_data()
{
    QTest::addColumn<bool>("restarted");
    QTest::newRow("server restarted") << true;
    QTest::newRow("server gone") << false;
}

// Nothing of the batch arrived: the layer reconnects once and sends it again; the
// person sees a message only when that fails too.
void TestData::droppedWhileIdleRecoversQuietly()
{
    QFETCH(bool, restarted);
    tds::TdsServer server;
    const quint16 port = server.start();
    server.addLogin("tester", password);
    server.addDatabase("acc", "INSERT INTO Client VALUES (1, 'C001', 'One');");
    Connection connection;
    connection.setParams(paramsFor(port));
    Query query(connection);
    query.addLine("select dclink from Client");
    query.open();
    // Clears the first login and batch, so the counts below cover only what happens after the
    // stop.
    server.clearLog();

    server.stop();   // drops the connection
    if (restarted) {
        // The same port is needed because the connection's parameters name it. Logins and
        // databases are not added again, so the server must keep them while it is stopped.
        server.start(port);
        query.open();
        QCOMPARE(query.rowCount(), 1);
        QCOMPARE(server.logins().size(), 1);
        // Only one copy of the batch reached the restarted server.
        QCOMPARE(server.batches(), QStringList{"select dclink from Client"});
        QVERIFY(connection.connected());
        return;
    }
    const DatabaseError error = errorOf([&] { query.open(); });
    // The person is told why the new attempt to connect failed, not that the old connection was
    // lost.
    QCOMPARE(error.message(),
             QStringLiteral("Unable to connect: the server is unavailable or does not exist "
                            "(127.0.0.1, port %1)").arg(port));
    QVERIFY(!query.isOpen());
    QVERIFY(!connection.connected());

    // A failed recovery must not be final: once the server is back, the next open succeeds with
    // one login.
    server.start(port);
    query.open();
    QCOMPARE(query.rowCount(), 1);
    QCOMPARE(server.logins().size(), 1);
}

// A batch the server is slow to answer, stopped from another thread: the server
// gets an attention, the connection stays usable.
void TestData::cancelFromAnotherThread()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    query.addLine("select dclink from Client");
    // This request must leave no trace, or the open that follows would be cancelled.
    query.cancel();   // nothing runs: nothing to stop
    query.open();
    QCOMPARE(query.rowCount(), 3);

    m_server.setFaults({.batchDelayMs = 60000});
    std::optional<DatabaseError> error;
    // Atomic because the worker writes it while this thread polls it. It is set after the error
    // has been stored.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        error = errorOf([&] { query.open(); });
        done = true;
    });
    // The first open was batch 1. Waiting for batch 2 makes sure the statement is running, since a
    // cancel that comes too early has nothing to stop.
    QTRY_COMPARE(m_server.batches().size(), 2);
    query.cancel();
    // The limit of 30 seconds is half the server's delay, so finishing in time shows that the
    // cancel ended the wait, not the answer.
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    // The error may be read only after the join, when the worker can no longer write it.
    worker.join();
    QCOMPARE(error->message(), "The statement was cancelled.");
    QVERIFY(error->cancelled());
    QCOMPARE(m_server.attentions(), 1);
    QVERIFY(!query.isOpen());
    QVERIFY(connection.connected());

    m_server.setFaults({});
    query.open();
    QCOMPARE(query.rowCount(), 3);
    QCOMPARE(m_server.logins().size(), 1);
}

// A request that came first stops the batch before it is sent; the request sticks.
void TestData::cancelledBeforeStartSendsNothing()
{
    Connection connection;
    connection.setParams(params());
    Cancellation cancellation;
    cancellation.cancel();
    // No connect call comes first, yet the last batch runs on this handle, so asking for it has to
    // open the connection.
    const auto dbc = static_cast<SQLHDBC>(connection.odbcHandle());
    BlockPool pool;
    // The second run shows that the first did not use up the request.
    for (int run = 0; run < 2; ++run) {
        const DatabaseError error = errorOf(
            [&] { (void)Batch::run(dbc, "select dclink from Client", pool, &cancellation); });
        QVERIFY(error.cancelled());
    }
    QVERIFY(m_server.batches().isEmpty());
    // Without the cancellation the same handle and pool work as usual. Values are stored by
    // column, so the size of the first column is the number of rows.
    QCOMPARE(Batch::run(dbc, "select dclink from Client", pool).values.front().size(), 3);
}

void TestData::resultBound_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<int>("rows");          // -1: past the bound
    QTest::addColumn<QString>("message");   // a pattern of the whole message
    const QStringList accounts = AccountList::sqlLines(0);
    const QStringList notes = {"select id, amount, rate, body from Notes"};
    // The 64-bit type avoids overflow for larger bounds and matches the type of the bound column,
    // which QTest requires.
    const qint64 mebibyte = 1024 * 1024;
    // 100,000 accounts take some 10 MB.
    QTest::newRow("bound rows: within") << "big" << accounts << 64 * mebibyte << bigRows
                                        << QString();
    // The number of rows that fit is left open in the pattern: any count from 1 up, with commas as
    // thousands separators.
    QTest::newRow("bound rows: past")
        << "big" << accounts << mebibyte << -1
        << "The result is larger than this program holds: its first [1-9][0-9,]* rows took"
           " more than 1 MB, the most one result may take\\. The statement was stopped and"
           " its rows were dropped\\.";
    // The first row's text alone (6,003 characters) passes 8 KiB while it is read.
    QTest::newRow("rows read piecewise: within") << "acc" << notes << mebibyte << 3 << QString();
    // 8192 of 1,048,576 bytes is 0.0078125, shown as 0.00781. The bound is passed before one row
    // is complete, so the message speaks of the first row.
    QTest::newRow("rows read piecewise: past in the first value")
        << "acc" << notes << qint64(8192) << -1
        << "The result is larger than this program holds: its first row took more than"
           " 0\\.00781 MB, .*";
}

// A result past the connection's bound is stopped: the server gets an attention,
// nothing is kept, and the connection serves the next statement.
void TestData::resultBound()
{
    QFETCH(QString, database);
    QFETCH(QStringList, sql);
    QFETCH(qint64, bound);
    QFETCH(int, rows);
    QFETCH(QString, message);
    Connection connection;
    connection.setParams(paramsFor(m_server.port(), password, database));
    QCOMPARE(connection.resultBound(), Connection::defaultResultBound);
    // Set before the query is opened, so that it governs the first statement.
    connection.setResultBound(bound);
    Query query(connection);
    setSql(query, sql);
    if (rows >= 0) {
        query.open();
        QCOMPARE(query.rowCount(), rows);
        QCOMPARE(m_server.attentions(), 0);
        return;
    }
    const DatabaseError error = errorOf([&] { query.open(); });
    // The anchors make the pattern cover the whole message, not just a part of it.
    QVERIFY2(QRegularExpression("^" + message + "$").match(error.message()).hasMatch(),
             qPrintable(error.message()));
    // The statement is stopped with an attention, as a cancel would do, but the error must say
    // which of the two reasons it was.
    QVERIFY(error.tooLarge());
    QVERIFY(!error.cancelled());
    QVERIFY(!query.isOpen());
    QCOMPARE(query.rowCount(), 0);
    QCOMPARE(m_server.attentions(), 1);
    QVERIFY(connection.connected());

    connection.setResultBound(Connection::defaultResultBound);
    // The same statement succeeds on the same connection once the bound is raised: two batches,
    // but one login.
    query.open();
    QVERIFY(query.rowCount() > 0);
    QCOMPARE(m_server.logins().size(), 1);
    QCOMPARE(m_server.batches().size(), 2);
}

// The discrepancy query batched for several accounts: one result per account,
// each handed over whole, in batch order; the query's own rows stay.
void TestData::eachResultOfOneBatch()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    setSql(query, AccountList::sqlLines(0));
    query.open();
    // The batch is cut at CRLF because the query joins its lines with CRLF again, which restores
    // the text unchanged.
    setSql(query, tds::DiscrepancyOracle::batched({"7", "3", "7", "5"}, "'AR'").split("\r\n"));
    QList<int> rows;
    Cancellation cancellation;
    query.runEach(cancellation, [&](BatchResult &result) {
        QCOMPARE(result.columns.size(), 7);
        rows.append(int(result.values.front().size()));
    });
    // Account 7 is listed twice and gives its 2 rows both times, and accounts without a
    // discrepancy still hand over an empty result, so position alone ties results to accounts.
    QCOMPARE(rows, (QList<int>{2, 0, 2, 0}));
    QCOMPARE(query.rowCount(), 3);   // the account list, as it was
    QCOMPARE(m_server.batches().last(), query.sqlText());

    // take may end the batch; the connection stays usable.
    rows.clear();
    const DatabaseError error = errorOf([&] {
        query.runEach(cancellation, [&](BatchResult &result) {
            rows.append(int(result.values.front().size()));
            // Thrown from inside the callback, the error must reach the caller of runEach
            // unchanged, after one result instead of four.
            throw DatabaseError("enough");
        });
    });
    QCOMPARE(error.message(), "enough");
    QCOMPARE(rows, QList<int>{2});
    query.open();
    QCOMPARE(m_server.logins().size(), 1);
}

void TestData::eachKeepsWhatCameBeforeAFailure()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    // The driver reads the failure of the third statement while it finishes the
    // second result: that one is lost with the failure.
    setSql(query,
           tds::DiscrepancyOracle::batched({"7", "5", "9", "7"}, "'AR'").split("\r\n"));
    QList<int> rows;
    Cancellation cancellation;
    const DatabaseError error = errorOf([&] {
        query.runEach(cancellation, [&](BatchResult &result) {
            rows.append(int(result.values.front().size()));
        });
    });
    QVERIFY2(error.message().contains("Arithmetic overflow"), qPrintable(error.message()));
    // Of 7, 5, 9 and 7 only the first result was handed over: account 9 overflows and takes the
    // empty result of account 5 with it.
    QCOMPARE(rows, QList<int>{2});
    QVERIFY(connection.connected());
}

void TestData::modelShowsQuery()
{
    Connection connection;
    connection.setParams(params());
    Query query(connection);
    query.addLine("select id, label, amount, big, rate, code from Amounts");
    QueryModel model;
    // The model is attached before the query has a result, so it must start empty and fill itself
    // when the query opens.
    model.setQuery(&query);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    query.open();
    // One open causes exactly one reset, so a view rebuilds itself once.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 7);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), "amount");
    QCOMPARE(model.data(model.index(1, 2)).toString(), "-123.45");
    QCOMPARE(model.data(model.index(2, 4)).toString(), "0.30000000000000004");
    QCOMPARE(model.data(model.index(5, 1)).toString(), "");
    QCOMPARE(model.data(model.index(4, 3)).toString(),
             "-1234567890123456789012345678901234.5678");
    const auto alignment = [&](int column) {
        return Qt::Alignment(model.data(model.index(0, column), Qt::TextAlignmentRole).toInt());
    };
    // The integer, both decimals and the float align right. Testing the single flag leaves room
    // for a vertical flag beside it.
    for (int column : {0, 2, 3, 4})
        QVERIFY(alignment(column) & Qt::AlignRight);
    QVERIFY(!(alignment(1) & Qt::AlignRight));
    // What copy, export and sorting read: each column described, the exact values.
    const QueryColumn big = TableModel::columnOf(model, 3);
    QCOMPARE(big.name, "big");
    QCOMPARE(big.type, ColumnType::Decimal);
    QCOMPARE(big.scale, 4);
    // This role returns the value itself where the display role returns text, so numbers keep
    // their type and NULL can be told from an empty string.
    const auto value = [&model](int row, int column) {
        return model.index(row, column).data(TableModel::ValueRole);
    };
    QCOMPARE(value(4, 3), QVariant("-1234567890123456789012345678901234.5678"));
    QCOMPARE(value(1, 0), QVariant(qlonglong(2)));
    QVERIFY(value(5, 2).isNull());
    QCOMPARE(TableModel::textOf(model, 1, 2), "-123.45");

    query.close();
    // Closing must reset the model as well, or a view would go on asking for rows that are gone.
    QCOMPARE(reset.size(), 2);
    QCOMPARE(model.rowCount(), 0);
}

void TestData::modelVisibleColumns()
{
    Connection connection;
    connection.setParams(params());
    // On the heap, so that the query can be destroyed while the model still points to it.
    auto *query = new Query(connection);
    setSql(*query, AccountList::sqlLines(0));
    query->open();
    QueryModel model;
    model.setVisibleColumns({"account", "name"});
    // The query is open already, so the model must take over the present result without waiting
    // for a signal.
    model.setQuery(query);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), "account");
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), "name");
    // Columns are counted among the visible ones: 1 is name here, although it is column 2 of the
    // query.
    QCOMPARE(TableModel::columnOf(model, 1).name, "name");
    QCOMPARE(model.data(model.index(2, 0)).toString(), "C007");
    QCOMPARE(model.data(model.index(2, 1)).toString(), "Seventh");

    delete query;
    // The model has to let go of the destroyed query by itself; otherwise the next two calls would
    // use a dangling pointer.
    QCOMPARE(model.query(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
}

// No widgets are involved, even for the models, so a QCoreApplication is enough to run these tests
// without a display.
QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
