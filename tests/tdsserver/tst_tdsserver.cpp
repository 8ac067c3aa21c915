/*
 * Tests the TDS server from the outside, with one server object shared by the whole class.
 * initTestCase() fills its databases from the scripts below and starts it on a free port; init()
 * puts faults, limits, encryption and the log back before each test. Most tests connect through
 * ODBC with OdbcProbe, and those that depend on exact bytes or timing use RawTdsClient, then
 * compare the reply or the server's own records. A few need no connection and check number, type,
 * date and option parsing or the log limit directly.
 */
#include "frmMain/AccountList.h"
#include "support/OdbcProbe.h"
#include "tdsserver/BulkInsert.h"
#include "tdsserver/DiscrepancyOracle.h"
#include "tdsserver/Numeric.h"
#include "tdsserver/RawTdsClient.h"
#include "tdsserver/ServerOptions.h"
#include "tdsserver/ServerState.h"
#include "tdsserver/SqliteColumns.h"
#include "tdsserver/TdsServer.h"
#include "tdsserver/TdsTokens.h"
#include "tdsserver/TdsWire.h"
#include "tdsserver/Temporal.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <thread>

#include <sql.h>
#include <sqlext.h>

using tds::DiscrepancyOracle;
using tds::Encryption;
using tds::TdsServer;

namespace {

// The scripts run in SQLite. Client and Vendor are filled but not created here, so addDatabase()
// has to provide them first. A leading TEXT in a declared type gives the column text affinity: the
// 38 digits stay exact, where a plain NUMERIC column would turn them into a floating-point number.
// The Client rows are inserted as 3, 1, 2 so that a missing sort shows. Endless counts an unending
// recursion, so a select from it computes until something interrupts it.
const QString accountsScript = QStringLiteral(
    "INSERT INTO Client VALUES (3, 'C003', 'Ölmühle GmbH');"
    "INSERT INTO Client VALUES (1, 'C001', 'Αθηνά Παπαδοπούλου');"
    "INSERT INTO Client VALUES (2, 'c002', '山田 𠮷 太郎');"
    "INSERT INTO Vendor VALUES (7, 'V1', 'Supplier ''One''');"
    "CREATE TABLE Types(i INT, n NVARCHAR(20), v VARCHAR(10), d TEXT NUMERIC(38,4),"
    "                   m DECIMAL(18,2), f FLOAT);"
    "INSERT INTO Types VALUES (1, 'één', 'café', '1234567890123456789012345678901234.5678',"
    "                          '-98765.43', 0.1);"
    "INSERT INTO Types VALUES (2, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO Types VALUES (3, '', '', '-0.0001', '0.005', -1e300);"
    "CREATE TABLE Widths(p9 NUMERIC(9,2), p19 TEXT NUMERIC(19,4), p28 TEXT DECIMAL(28,0),"
    "                    p38 TEXT NUMERIC(38,38));"
    "INSERT INTO Widths VALUES ('-9999999.99', '999999999999999.9999',"
    "  '9999999999999999999999999999', '-0.99999999999999999999999999999999999999');"
    "CREATE TABLE Bad(n TEXT NUMERIC(5,2), t TEXT NUMERIC(5,2));"
    "INSERT INTO Bad VALUES ('12345.6', 'twelve');"
    // 2,000 rows of 4,000 characters: a reply (16 MB) larger than the sockets can hold.
    "CREATE TABLE Wide(v NVARCHAR(4000));"
    "INSERT INTO Wide WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c"
    "                                         WHERE i < 2000)"
    "  SELECT replace(hex(zeroblob(2000)), '0', 'w') FROM c;"
    "CREATE VIEW Endless AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c)"
    "  SELECT count(*) AS n FROM c;"
    // Values their declared types cannot take, one a column.
    "CREATE TABLE Unfit(d DATE, dt DATETIME, g UNIQUEIDENTIFIER, ti TINYINT, m MONEY,"
    "                   dto DATETIMEOFFSET);"
    "INSERT INTO Unfit VALUES ('2026-02-30', '1752-12-31', 'not a guid', 256,"
    "                          '922337203685478', '0001-01-01 00:00 +01:00');"
    // 10,000 characters, more than a client gets whole without SET TEXTSIZE.
    "CREATE TABLE Long(v [NVARCHAR(MAX)], t NTEXT);"
    "INSERT INTO Long SELECT v, v FROM (SELECT replace(hex(zeroblob(5000)), '0', 'é') AS v);");

// Transactions of account 10 (see the discrepancy test for what each shows).
const QString allocationsScript = QStringLiteral(
    "INSERT INTO PostAR VALUES (1, 'a1'), (2, 'a2'), (3, 'a3'), (4, 'a4'), (5, 'a5'),"
    "                          (6, 'a6'), (7, 'a7'), (8, 'a8');"
    "INSERT INTO Allocs VALUES ('AR', 10, 1, 2, 100.0, 50.0), ('AR', 10, 2, 1, 100.0, 50.0),"
    "  ('AR', 10, 3, 99, 25.5, 12.75),"
    "  ('AR', 10, 4, 5, 10.004, 1.0), ('AR', 10, 5, 4, 10.001, 1.0),"
    "  ('AR', 10, 6, 7, 0.125, 2.0), ('AR', 10, 7, 6, 0.12, NULL),"
    "  ('AR', 10, 98, 8, 7.25, 3.5),"
    "  ('AP', 10, 1, 3, 500.0, 1.0), ('AR', 11, 1, 3, 500.0, 1.0),"
    "  ('AR', 12, 1, 2, 5.0, 1.0), ('AR', 12, 2, 1, 5.0, 1.0),"
    "  ('AR', 13, 1, 2, 1e20, 0);");

QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// The account list of the customers (0) or the suppliers (1) as the program sends it.
QString accountListSql(int moduleIndex)
{
    return crlf(AccountList::sqlLines(moduleIndex));
}

// The error numbers of a raw reply's ERROR tokens (token 0xAA, length, number).
QList<int> errorNumbers(const QByteArray &reply)
{
    // The scan looks for the byte AA and does not follow token boundaries, so its result is right
    // only for replies in which AA appears just as this token.
    QList<int> numbers;
    // The number starts at offset 3 and takes four bytes, so a token cut off before offset 7 is
    // not read.
    for (qsizetype at = reply.indexOf('\xAA'); at >= 0 && at + 7 <= reply.size();
         at = reply.indexOf('\xAA', at + 1)) {
        // Low byte first: 14 48 00 gives 0x4814, which is 18452. The fourth byte is left out, as
        // the numbers expected here fit in three.
        numbers.append(int(quint8(reply[at + 3])) | (int(quint8(reply[at + 4])) << 8)
                       | (int(quint8(reply[at + 5])) << 16));
    }
    return numbers;
}

} // namespace

// Qt Test runs these slots in the order of their declaration, and all of them share m_server. What
// init() does not reset, above all the set of databases, carries over from one test to the next.
class TestTdsServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void accountList_data();
    void accountList();
    void genericSelectTypes();
    void numericWidths();
    void numericText_data();
    void numericText();
    void declaredTypes_data();
    void declaredTypes();
    void moments_data();
    void moments();
    void longValuesFollowTheTextSize_data();
    void longValuesFollowTheTextSize();
    void serverOptions_data();
    void serverOptions();
    void programServesUntilTerminated();
    void statementErrors_data();
    void statementErrors();
    void loginErrors_data();
    void loginErrors();
    void loginRecord();
    void badDatabaseSetUpThrows();
    void integratedLoginRefused();
    void statementLogKeepsBatchesExactly();
    void statementLogIsBounded();
    void doneTokensNameTheirStatement_data();
    void doneTokensNameTheirStatement();
    void setInFrontOfAStatement_data();
    void setInFrontOfAStatement();
    void selectOfConstants_data();
    void selectOfConstants();
    void databaseList_data();
    void databaseList();
    void discrepancy_data();
    void discrepancy();
    // Has to stay behind databaseList(): it adds an online database, which would otherwise turn up
    // in that test's exact list of names.
    void discrepancyKeepsTheTypeOfcAllocs();
    void batchedDiscrepancy();
    void batchedDiscrepancyErrors_data();
    void batchedDiscrepancyErrors();
    void latencyDelaysEveryReply();
    void rpcIsRefused();
    void encryption_data();
    void encryption();
    void loginInTheClearRefused();
    void attentionLeavesTheConnectionUsable_data();
    void attentionLeavesTheConnectionUsable();
    void attentionEndsTheReplyBeforeItsAcknowledgement_data();
    void attentionEndsTheReplyBeforeItsAcknowledgement();
    void queryTimeoutIsAcknowledged_data();
    void queryTimeoutIsAcknowledged();
    void droppedConnectionFailsTheFetch();
    void slowLoginTimesOut();
    void protocolFaultsClose_data();
    void protocolFaultsClose();
    void tooLargeMessageIsRefused();
    void idleClientIsClosed_data();
    void idleClientIsClosed();
    void manyClientsAtOnce();
    void stopDropsConnections();

private:
    // Hides QObject::connect() inside this class. On failure it returns false and probe.error()
    // holds the reason. The defaults fit the login and the database that initTestCase() sets up.
    bool connect(OdbcProbe &probe, const QString &user = QStringLiteral("tester"),
                 const QString &password = QStringLiteral("secret"),
                 const QString &database = QStringLiteral("acc"));

    TdsServer m_server;
    // The port start() picked. stopDropsConnections() uses it again to bring the server back in
    // the same place.
    quint16 m_port = 0;
};

void TestTdsServer::initTestCase()
{
    m_server.addLogin(QStringLiteral("tester"), QStringLiteral("secret"), QStringLiteral("acc"));
    m_server.addDatabase(QStringLiteral("acc"), accountsScript);
    // The capital letter matters to databaseList(): sorted by character code, Beta would come
    // before acc.
    m_server.addDatabase(QStringLiteral("Beta"), {}, tds::DatabaseState::Online);
    m_server.addDatabase(QStringLiteral("alloc"), allocationsScript);
    // Without these tables the account list and the discrepancy query each fail with error 208,
    // which statementErrors() expects.
    m_server.addDatabase(QStringLiteral("bare"), QStringLiteral(
        "DROP TABLE Client; DROP TABLE Allocs;"));
    // Has the allocations but not the posted transactions, so that the discrepancy query gets past
    // its first table and fails on the second.
    m_server.addDatabase(QStringLiteral("noPostAR"), QStringLiteral("DROP TABLE PostAR;"));
    // A login that asks for this database or the next one must fail, and databaseList() must leave
    // both out.
    m_server.addDatabase(QStringLiteral("archive"), {}, tds::DatabaseState::Offline);
    m_server.addDatabase(QStringLiteral("restoring"), {}, tds::DatabaseState::Restoring);
    m_server.addDatabase(QStringLiteral("big"));
    // Fills the table straight through the SQLite handle. 20,000 rows make a reply that is still
    // on its way when a client cancels it or the server drops the connection.
    tds::BulkInsert accounts(m_server.sqliteHandle(QStringLiteral("big")),
                             QStringLiteral("Client"),
                             {QStringLiteral("dclink"), QStringLiteral("account"),
                              QStringLiteral("name")});
    // Zero padding, from A000000 to A019999, makes the order by account the same as the order by
    // number. attentionLeavesTheConnectionUsable() relies on that when it expects 19999 in the
    // last row.
    for (int i = 0; i < 20000; ++i)
        accounts.add({i, QStringLiteral("A%1").arg(i, 6, 10, QChar(u'0')),
                      QStringLiteral("Account number %1").arg(i)});
    accounts.commit();
    m_port = m_server.start();
    QVERIFY(m_port != 0);
}

// Qt Test calls this before each data row as well as each plain test. Tests that expect exactly
// one login, batch or attention count from here, and a fault left behind by a failed test does not
// spoil the next one.
void TestTdsServer::init()
{
    m_server.setFaults({});
    m_server.setLimits({});
    m_server.setEncryption(Encryption::Off);
    m_server.clearLog();
}

bool TestTdsServer::connect(OdbcProbe &probe, const QString &user, const QString &password,
                            const QString &database)
{
    return probe.connect(OdbcProbe::connectionString(m_port, user, password, database));
}

void TestTdsServer::accountList_data()
{
    QTest::addColumn<int>("moduleIndex");
    QTest::addColumn<QList<QVariantList>>("expected");
    // The table holds the rows as 3, 1, 2. By character code c002 would come last, after C003, so
    // this order shows both that the rows are sorted and that case is ignored.
    QTest::newRow("customers, ordered by account ignoring case, names outside the BMP")
        << 0
        << QList<QVariantList>{
               {1, QStringLiteral("C001"), QStringLiteral("Αθηνά Παπαδοπούλου")},
               {2, QStringLiteral("c002"), QStringLiteral("山田 𠮷 太郎")},
               {3, QStringLiteral("C003"), QStringLiteral("Ölmühle GmbH")}};
    // The doubled quotes in the script are one quote in the stored name.
    QTest::newRow("suppliers") << 1
                               << QList<QVariantList>{
                                      {7, QStringLiteral("V1"), QStringLiteral("Supplier 'One'")}};
}

void TestTdsServer::accountList()
{
    QFETCH(int, moduleIndex);
    QFETCH(QList<QVariantList>, expected);
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    const QString sql = accountListSql(moduleIndex);
    QVERIFY2(probe.exec(sql), qPrintable(probe.error()));

    const auto columns = probe.columns();
    QCOMPARE(columns.size(), 3);
    QCOMPARE(columns[0].name, QStringLiteral("dclink"));
    QCOMPARE(columns[0].sqlType, SQL_INTEGER);
    QCOMPARE(columns[1].sqlType, SQL_WVARCHAR);
    QCOMPARE(columns[2].name, QStringLiteral("name"));
    QCOMPARE(columns[2].sqlType, SQL_WVARCHAR);
    QCOMPARE(probe.rows().size(), expected.size());
    // Values are compared by content and not as variants, because the driver's integer type need
    // not be the one used in the expected list.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QVariantList row = probe.rows()[i];
        QCOMPARE(row[0].toLongLong(), expected[i][0].toLongLong());
        QCOMPARE(row[1].toString(), expected[i][1].toString());
        QCOMPARE(row[2].toString(), expected[i][2].toString());
    }
    // The log must hold the text as sent, with its CRLF line ends, and nothing besides it.
    QCOMPARE(m_server.batches(), QStringList{sql});
}

// Row 1 holds ordinary values, row 2 NULLs and row 3 empty strings and small or huge numbers.
// Together they check that the declared SQLite types reach the client as SQL Server types with the
// right size and scale.
void TestTdsServer::genericSelectTypes()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    QVERIFY2(probe.exec(QStringLiteral("select i, n, v, d, m, f from Types order by i")),
             qPrintable(probe.error()));
    const auto columns = probe.columns();
    QCOMPARE(columns.size(), 6);
    QCOMPARE(columns[1].sqlType, SQL_WVARCHAR);
    // Counted in characters, as declared, although a character takes two bytes on the wire.
    QCOMPARE(columns[1].size, 20u);
    QCOMPARE(columns[2].sqlType, SQL_VARCHAR);
    QCOMPARE(columns[3].sqlType, SQL_NUMERIC);
    QCOMPARE(columns[3].size, 38u);
    QCOMPARE(columns[3].decimalDigits, 4);
    QCOMPARE(columns[4].sqlType, SQL_NUMERIC);
    QCOMPARE(columns[4].decimalDigits, 2);
    QCOMPARE(columns[5].sqlType, SQL_DOUBLE);   // how the driver reports FLOAT

    const auto rows = probe.rows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("één"));
    QCOMPARE(rows[0][2].toString(), QStringLiteral("café"));
    // 34 digits before the point and 4 after it. A value that passed through a double anywhere
    // would keep only about 16 of them.
    QCOMPARE(rows[0][3].toString(), QStringLiteral("1234567890123456789012345678901234.5678"));
    QCOMPARE(rows[0][4].toString(), QStringLiteral("-98765.43"));
    QCOMPARE(rows[0][5].toDouble(), 0.1);
    // Starts at 1 because column 0 is the row's key, which is not NULL.
    for (int c = 1; c < 6; ++c)
        QVERIFY2(rows[1][c].isNull(), qPrintable(QString::number(c)));
    QCOMPARE(rows[2][1].toString(), QString());
    // toString() is empty for NULL as well, so this is the check that tells an empty string from a
    // missing value.
    QVERIFY(!rows[2][1].isNull());
    QCOMPARE(rows[2][2].toString(), QString());
    QCOMPARE(rows[2][3].toString(), QStringLiteral("-0.0001"));
    // Stored as 0.005 in a DECIMAL(18,2) column: the half is rounded away from zero.
    QCOMPARE(rows[2][4].toString(), QStringLiteral("0.01"));
    QCOMPARE(rows[2][5].toDouble(), -1e300);
}


// The precisions 9, 19, 28 and 38 are the largest ones for the four storage sizes of NUMERIC: 5,
// 9, 13 and 17 bytes. Columns filled with nines would show a size chosen too small or a carry lost
// between its parts.
void TestTdsServer::numericWidths()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    QVERIFY2(probe.exec(QStringLiteral("select * from Widths")), qPrintable(probe.error()));
    const QStringList expected = {QStringLiteral("-9999999.99"),
                                  QStringLiteral("999999999999999.9999"),
                                  QStringLiteral("9999999999999999999999999999"),
                                  QStringLiteral("-0.99999999999999999999999999999999999999")};
    QCOMPARE(probe.rows().size(), 1);
    for (int c = 0; c < expected.size(); ++c) {
        QCOMPARE(probe.columns()[c].sqlType, SQL_NUMERIC);
        QCOMPARE(probe.rows()[0][c].toString(), expected[c]);
    }
}

void TestTdsServer::numericText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");   // read instead of text when not NaN
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("expected");   // empty: no value
    // NaN marks the rows that go through the text parser; the others convert the double.
    const double none = qQNaN();
    QTest::newRow("extra digits round half away from zero")
        << QStringLiteral("-2.675") << none << 2 << QStringLiteral("-2.68");
    // Only the digits decide: 2.6749 is below 2.675, so it must not be rounded twice, first to
    // 2.675 and then to 2.68.
    QTest::newRow("below half rounds toward zero")
        << QStringLiteral("2.6749") << none << 2 << QStringLiteral("2.67");
    QTest::newRow("exponent") << QStringLiteral("1.5e3") << none << 2
                              << QStringLiteral("1500.00");
    // Blanks around the number are accepted, and the missing decimals are filled with zeros.
    QTest::newRow("fewer digits than the scale") << QStringLiteral(" 7 ") << none << 4
                                                 << QStringLiteral("7.0000");
    // One digit more than the largest precision, 38, so there is no value at all and not a
    // shortened one.
    QTest::newRow("39 digits") << QString(39, u'9') << none << 0 << QString();
    QTest::newRow("not a number") << QStringLiteral("12a") << none << 2 << QString();
    // As a double 1.005 is slightly less than 1.005, and rounding its exact value would give 1.00.
    // Taken to 15 significant digits it is 1.005 again, which rounds to 1.01.
    QTest::newRow("float just below a half cent, by its 15 digits")
        << QString() << 1.005 << 2 << QStringLiteral("1.01");
    // -0.125 is exact as a double, so this is a true half. Rounding half to even would give -0.12.
    QTest::newRow("negative float half cent") << QString() << -0.125 << 2
                                              << QStringLiteral("-0.13");
    // The sum is 0.30000000000000004; the surplus lies beyond 15 digits and must not reach the
    // result.
    QTest::newRow("float sum noise") << QString() << 0.1 + 0.2 << 2 << QStringLiteral("0.30");
    QTest::newRow("infinity") << QString() << qInf() << 2 << QString();
}

void TestTdsServer::numericText()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(int, scale);
    QFETCH(QString, expected);
    const auto value = qIsNaN(number) ? tds::numeric::parse(text, scale)
                                      : tds::numeric::fromDouble(number, scale);
    // Checked first, so that a missing value fails here and the text is compared only when there
    // is one.
    QCOMPARE(value.has_value(), !expected.isEmpty());
    if (value)
        QCOMPARE(tds::numeric::toText(*value, scale), expected);
}

void TestTdsServer::declaredTypes_data()
{
    using tds::SqlType;
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("scale");   // or the precision of a NUMERIC, times 100
    // The declared type serves as the row's name too, so it has to be unique and spelled as the
    // test wants it parsed.
    const auto row = [](const char *declared, SqlType type, int length = 0, int scale = 0) {
        QTest::newRow(declared) << QString::fromLatin1(declared) << int(type) << length
                                << scale;
    };
    row("INTEGER", SqlType::Int);
    row("bigint", SqlType::BigInt);
    row("BIT", SqlType::Bit);
    // REAL is SQLite's eight-byte number and becomes FLOAT. The four-byte type is reached through
    // a FLOAT of at most 24 bits, as in the next row.
    row("REAL", SqlType::Float);
    row("FLOAT(24)", SqlType::Real);
    row("FLOAT(53)", SqlType::Float);
    // When a second type follows TEXT, the second one counts: TEXT only makes SQLite keep the
    // digits as written.
    row("TEXT MONEY", SqlType::Money);
    // 3810 stands for precision 38 and scale 10, by 38 * 100 + 10.
    row("TEXT DECIMAL(38, 10)", SqlType::Decimal, 0, 3810);
    // Without arguments a NUMERIC has 18 digits and no decimals, hence 1800.
    row("NUMERIC", SqlType::Numeric, 0, 1800);
    row("DATETIME2", SqlType::DateTime2, 0, 7);
    row("DATETIME2(3)", SqlType::DateTime2, 0, 3);
    row("TIME(0)", SqlType::Time, 0, 0);
    // A scale above 7 is cut to 7, the finest these types have.
    row("DATETIMEOFFSET(9)", SqlType::DateTimeOffset, 0, 7);
    // TEXT alone is read as SQLite's own type and becomes NVARCHAR(4000). The next row needs the
    // word twice to get SQL Server's TEXT.
    row("TEXT", SqlType::NVarChar, 4000);
    row("TEXT TEXT", SqlType::Text);
    row("NTEXT", SqlType::NText);
    row("NVARCHAR(MAX)", SqlType::NVarChar, tds::Column::maxLength);
    row("varchar(max)", SqlType::VarChar, tds::Column::maxLength);
    // A missing length means the longest non-MAX one for VARCHAR but a single character for CHAR.
    row("VARCHAR", SqlType::VarChar, 8000);
    row("CHAR", SqlType::Char, 1);
    row("NCHAR(10)", SqlType::NChar, 10);
    // CHAR has no MAX form, so the argument is ignored and the length is the default of 1.
    row("CHAR(MAX)", SqlType::Char, 1);
    // A length beyond what NVARCHAR allows is cut to 4000 and does not turn into MAX.
    row("NVARCHAR(9000)", SqlType::NVarChar, 4000);
    row("VARBINARY(MAX)", SqlType::VarBinary, tds::Column::maxLength);
    row("BINARY(16)", SqlType::Binary, 16);
    row("UNIQUEIDENTIFIER", SqlType::UniqueIdentifier);
    row("XML", SqlType::Xml);
    // BLOB ends up like plain TEXT, as NVARCHAR(4000).
    row("BLOB", SqlType::NVarChar, 4000);
}

void TestTdsServer::declaredTypes()
{
    QFETCH(QString, declared);
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(int, scale);
    const tds::Column column = tds::sqlitecolumns::fromDeclaredType("c", declared, false);
    QCOMPARE(int(column.type), type);
    QCOMPARE(column.length, length);
    // Exact numbers carry two figures, so both are packed into the one expected column; for the
    // other types the scale stands alone.
    const bool exact = column.type == tds::SqlType::Numeric
                       || column.type == tds::SqlType::Decimal;
    QCOMPARE(exact ? column.precision * 100 + column.scale : column.scale, scale);
}

// A fitted moment as text: "yyyy-mm-dd hh:mm:ss.fffffff +hh:mm".
static QString momentText(const tds::temporal::Moment &m)
{
    using namespace tds::temporal;
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(m.days, &year, &month, &day);
    // Ticks count the time of day only, in units of 100 ns; the date is kept apart in days.
    const qint64 seconds = m.ticks / ticksPerSecond;
    // The sign is printed on its own, so the parts have to be positive: -330 minutes becomes 330,
    // then 5 and 30, printed as -05:30.
    const int offset = qAbs(m.offsetMinutes);
    return QString::asprintf("%04d-%02d-%02d %02lld:%02lld:%02lld.%07lld %c%02d:%02d", year,
                             month, day, seconds / 3600, seconds / 60 % 60, seconds % 60,
                             m.ticks % ticksPerSecond, m.offsetMinutes < 0 ? '-' : '+',
                             offset / 60, offset % 60);
}

void TestTdsServer::moments_data()
{
    using tds::SqlType;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("expected");   // empty: no value of the type
    const auto row = [](const char *name, const char *text, SqlType type, int scale,
                        const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << int(type) << scale
                            << QString::fromLatin1(expected);
    };
    // DATETIME counts in 1/300 s. 0.994 s is 298.2 units, rounded to 298, which is .99333.
    row("datetime: .994 rounds to .993", "2026-11-02 14:05:09.994", SqlType::DateTime, 0,
        "2026-11-02 14:05:09.9933333 +00:00");
    // 0.995 s is 298.5 units; the half goes up to 299, which is .99667. The expected text cuts the
    // last digit instead of rounding it.
    row("datetime: .995 rounds to .997", "2026-11-02 14:05:09.995", SqlType::DateTime, 0,
        "2026-11-02 14:05:09.9966666 +00:00");
    // 0.999 s is 299.7 units and becomes a full second, which has to carry through minute, hour,
    // day, month and year.
    row("datetime: .999 rounds into the next day", "2026-12-31T23:59:59.999",
        SqlType::DateTime, 0, "2027-01-01 00:00:00.0000000 +00:00");
    row("datetime: before 1753", "1752-12-31", SqlType::DateTime, 0, "");
    // The same rounding would lead into the year 10000, so the range must be checked after
    // rounding and not only before.
    row("datetime: its last value rounds beyond 9999", "9999-12-31 23:59:59.999",
        SqlType::DateTime, 0, "");
    // SMALLDATETIME first rounds to 1/300 s: 29.998 s is 8999.4 units, so 8999, which stays below
    // half a minute.
    row("smalldatetime: 29.998 s rounds down", "2000-02-29 10:00:29.998",
        SqlType::SmallDateTime, 0, "2000-02-29 10:00:00.0000000 +00:00");
    // 29.999 s is 8999.7 units and becomes 9000, exactly 30 s, which rounds up to the next minute.
    row("smalldatetime: 29.999 s rounds up", "2000-02-29 10:00:29.999",
        SqlType::SmallDateTime, 0, "2000-02-29 10:01:00.0000000 +00:00");
    row("smalldatetime: after 2079-06-06", "2079-06-07", SqlType::SmallDateTime, 0, "");
    row("datetime2(7) keeps 100 ns", "0001-01-01 00:00:00.0000001", SqlType::DateTime2, 7,
        "0001-01-01 00:00:00.0000001 +00:00");
    row("datetime2(2) rounds half up", "2026-01-01 00:00:00.125", SqlType::DateTime2, 2,
        "2026-01-01 00:00:00.1300000 +00:00");
    // The clock time stays as written; it is not converted to UTC.
    row("datetime2 drops an offset", "2026-01-01 10:00 +05:00", SqlType::DateTime2, 0,
        "2026-01-01 10:00:00.0000000 +00:00");
    // Rounds to 24:00:00, which a TIME cannot hold, so it starts again at zero. The date must not
    // move on, as it would for a DATETIME.
    row("time(0) wraps at midnight", "23:59:59.5", SqlType::Time, 0,
        "0001-01-01 00:00:00.0000000 +00:00");
    // The time is cut off and not rounded, even 100 ns before midnight.
    row("date from a date and time", "2024-02-29 23:59:59.9999999", SqlType::Date, 0,
        "2024-02-29 00:00:00.0000000 +00:00");
    row("datetimeoffset keeps its offset", "2026-11-02 14:05:09.1234567-05:30",
        SqlType::DateTimeOffset, 7, "2026-11-02 14:05:09.1234567 -05:30");
    // One minute ahead of UTC means 23:59 of the day before, which lies before the first date
    // allowed.
    row("datetimeoffset: UTC before year 1", "0001-01-01 00:00 +00:01",
        SqlType::DateTimeOffset, 7, "");
    row("no 30 February", "2026-02-30", SqlType::Date, 0, "");
    // More than seven decimals are refused, not rounded.
    row("eight decimals", "00:00:00.12345678", SqlType::Time, 7, "");
    // 14:00 is the largest offset; one minute more has no value.
    row("an offset beyond 14 hours", "2026-01-01 00:00 +14:01", SqlType::DateTimeOffset, 7,
        "");
    row("not a date", "yesterday", SqlType::Date, 0, "");
}

void TestTdsServer::moments()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, scale);
    QFETCH(QString, expected);
    tds::Column column;
    column.type = tds::SqlType(type);
    column.scale = scale;
    const auto read = tds::temporal::parse(text);
    // An empty expectation covers both ways to fail: text that is not a moment at all, and a
    // moment that does not fit the column's type.
    const auto kept = read ? tds::temporal::fitted(*read, column) : std::nullopt;
    QCOMPARE(kept ? momentText(*kept) : QString(), expected);
}

void TestTdsServer::longValuesFollowTheTextSize_data()
{
    QTest::addColumn<QString>("option");   // of the connection string
    QTest::addColumn<QString>("sets");     // in front of the statement
    QTest::addColumn<int>("characters");
    // The default limit counts bytes: 4096 bytes are 2048 UTF-16 characters.
    QTest::newRow("4 KB when the client sets nothing") << QString() << QString() << 2048;
    QTest::newRow("whole with TextSize") << QStringLiteral("TextSize=2147483647;") << QString()
                                         << 10000;
    // 1001 bytes hold 500 whole characters; the odd byte is dropped, as half a character would be
    // unreadable.
    QTest::newRow("SET TEXTSIZE in the batch, odd bytes cut to a character")
        << QString() << QStringLiteral("SET TEXTSIZE 1001 ") << 500;
    // The connection has already asked for the largest size, so this shows that 0 goes back to the
    // default and does not mean unlimited or empty.
    QTest::newRow("SET TEXTSIZE 0: the default") << QStringLiteral("TextSize=2147483647;")
                                                 << QStringLiteral("SET TEXTSIZE 0 ") << 2048;
}

// Through FreeTDS: its TextSize option sends the SET TEXTSIZE that keeps long values
// whole, and without it the client gets what SQL Server sends by default.
void TestTdsServer::longValuesFollowTheTextSize()
{
    QFETCH(QString, option);
    QFETCH(QString, sets);
    QFETCH(int, characters);
    OdbcProbe probe;
    const QString text = OdbcProbe::connectionString(m_port, QStringLiteral("tester"),
                                                     QStringLiteral("secret"),
                                                     QStringLiteral("acc"))
                         + option;
    QVERIFY2(probe.connect(text), qPrintable(probe.error()));
    // v is an NVARCHAR(MAX) and t an NTEXT with the same content. They are sent in different
    // forms, and the limit has to hold for both.
    QVERIFY2(probe.exec(sets + QStringLiteral("select v, t from Long")),
             qPrintable(probe.error()));
    QCOMPARE(probe.rows().size(), 1);
    const QString whole(10000, QChar(u'é'));
    QCOMPARE(probe.rows()[0][0].toString(), whole.first(characters));
    QCOMPARE(probe.rows()[0][1].toString(), whole.first(characters));
}

void TestTdsServer::serverOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::newRow("none") << QStringList{} << true;
    // --no-reply-cache stands in the middle because it takes no value: a parser that expected one
    // would swallow the --login behind it.
    QTest::newRow("everything")
        << QStringList{QStringLiteral("--port"), QStringLiteral("1433"),
                       QStringLiteral("--latency"), QStringLiteral("20"),
                       QStringLiteral("--encryption"), QStringLiteral("not-supported"),
                       QStringLiteral("--no-reply-cache"),
                       QStringLiteral("--login"), QStringLiteral("sa:pw:demo"),
                       QStringLiteral("--login"), QStringLiteral("ro:pw"),
                       QStringLiteral("--database"), QStringLiteral("demo:/tmp/demo.sql"),
                       QStringLiteral("--database"), QStringLiteral("empty"),
                       QStringLiteral("--max-message"), QStringLiteral("65536"),
                       QStringLiteral("--idle-timeout"), QStringLiteral("30")}
        << true;
    // Zero is refused, since no message could ever be received.
    QTest::newRow("no message fits") << QStringList{QStringLiteral("--max-message"),
                                                    QStringLiteral("0")}
                                     << false;
    // Numbers have to be plain digits; a unit behind them is an error and is not dropped.
    QTest::newRow("idle timeout in minutes") << QStringList{QStringLiteral("--idle-timeout"),
                                                            QStringLiteral("5m")}
                                             << false;
    // One more than a 16-bit port can hold, and it would wrap to 0 if it were simply converted.
    QTest::newRow("port out of range") << QStringList{QStringLiteral("--port"),
                                                      QStringLiteral("65536")}
                                       << false;
    QTest::newRow("login without password") << QStringList{QStringLiteral("--login"),
                                                           QStringLiteral("sa")}
                                            << false;
    QTest::newRow("value missing") << QStringList{QStringLiteral("--database")} << false;
    QTest::newRow("latency not a number") << QStringList{QStringLiteral("--latency"),
                                                         QStringLiteral("20ms")}
                                          << false;
    QTest::newRow("unknown encryption") << QStringList{QStringLiteral("--encryption"),
                                                       QStringLiteral("yes")}
                                        << false;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--verbose"),
                                                   QStringLiteral("1")}
                                    << false;
}

void TestTdsServer::serverOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QString error;
    const auto options = tds::ServerOptions::parse(arguments, &error);
    QCOMPARE(options.has_value(), valid);
    // The error text is set exactly when there are no options, so a caller may rely on either
    // sign.
    QCOMPARE(error.isEmpty(), valid);
    // Picks out the row without arguments, to check the defaults.
    if (options && arguments.isEmpty()) {
        QCOMPARE(options->limits.maxMessageBytes, 16 * 1024 * 1024);
        QCOMPARE(options->limits.idleTimeoutMs, 0);
    }
    // Of the valid rows only "everything" has more than two arguments, and the values below are
    // the ones it passes.
    if (options && arguments.size() > 2) {
        QCOMPARE(options->port, 1433);
        QCOMPARE(options->latencyMs, 20);
        QCOMPARE(options->encryption, Encryption::NotSupported);
        QVERIFY(!options->reuseReplies);
        QCOMPARE(options->logins.size(), 2);
        QCOMPARE(options->logins[0].defaultDatabase, QStringLiteral("demo"));
        // The parser leaves a missing default database empty; choosing master for it is up to the
        // caller.
        QCOMPARE(options->logins[1].defaultDatabase, QString());
        QCOMPARE(options->databases[0].scriptFile, QStringLiteral("/tmp/demo.sql"));
        QCOMPARE(options->databases[1].name, QStringLiteral("empty"));
        QCOMPARE(options->limits.maxMessageBytes, 65536);
        // Given in seconds on the command line, kept in milliseconds.
        QCOMPARE(options->limits.idleTimeoutMs, 30000);
    }
}

// Runs the real program as a child process: it must announce its port, serve a database loaded
// from a script file, report a closed connection and end cleanly on a signal.
void TestTdsServer::programServesUntilTerminated()
{
    QTemporaryFile script;
    QVERIFY(script.open());
    script.write("INSERT INTO Vendor VALUES (4, 'V4', 'From the script');");
    // Closing writes the buffered text to disk before the program reads it. The file itself stays
    // until the object is destroyed at the end of the test.
    script.close();
    QProcess program;
    // The program is expected next to the test's own executable, so both have to be built into one
    // directory.
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tdsserver"),
                  {QStringLiteral("--login"), QStringLiteral("demo:demo:shop"),
                   QStringLiteral("--database"), QStringLiteral("shop:") + script.fileName()});
    QVERIFY(program.waitForReadyRead(10000));
    const QString line = QString::fromUtf8(program.readLine());
    // The port is not known in advance, so the line has to match exactly and the number is taken
    // from it.
    static const QRegularExpression pattern(
        QStringLiteral("^TDS test server listening on 127\\.0\\.0\\.1:(\\d+)\\n$"));
    const auto match = pattern.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    OdbcProbe probe;
    QVERIFY2(probe.connect(OdbcProbe::connectionString(quint16(match.captured(1).toUInt()),
                                                       QStringLiteral("demo"),
                                                       QStringLiteral("demo"))),
             qPrintable(probe.error()));
    QVERIFY2(probe.exec(accountListSql(1)), qPrintable(probe.error()));
    QCOMPARE(probe.rows().size(), 1);
    QCOMPARE(probe.rows()[0][2].toString(), QStringLiteral("From the script"));
    // The program says why each connection closed.
    probe.disconnect();
    // Each read empties the pipe, and the expression below is evaluated again and again while
    // waiting, so the pieces are collected or an early one would be lost.
    QByteArray said;
    QTRY_VERIFY((said += program.readAllStandardError())
                    .contains("connection 1 closed: the client closed the connection\n"));
    // Sends SIGTERM, which the program takes with sigwait().
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    std::fputs((said + program.readAllStandardError()).constData(), stderr);   // sanitizer reports
    // A normal exit shows that the signal was waited for; by its default action it would have
    // killed the process.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// Each row runs one statement that must fail with SQL Server's own error number. The message is
// compared by a characteristic part only, as the driver adds text around it.
void TestTdsServer::statementErrors_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    const QString acc = QStringLiteral("acc");
    QTest::newRow("account list without the table")
        << QStringLiteral("bare") << accountListSql(0) << 208
        << QStringLiteral("Invalid object name 'Client'.");
    // The first column exists, so the error has to name the second one and not the statement as a
    // whole.
    QTest::newRow("unknown column") << acc << QStringLiteral("select dclink, nope from Client")
                                    << 207 << QStringLiteral("Invalid column name 'nope'.");
    QTest::newRow("start-up call of another client")
        << acc << QStringLiteral("sp_datatype_info_100 11") << 2812
        << QStringLiteral("Could not find stored procedure 'sp_datatype_info_100'.");
    // NUMERIC(5,2) leaves three digits before the point, and 12345.6 has five. The stored type is
    // text, hence nvarchar in the message.
    QTest::newRow("number wider than its column")
        << acc << QStringLiteral("select n from Bad") << 8115
        << QStringLiteral("Arithmetic overflow error converting nvarchar to data type numeric.");
    QTest::newRow("text in a number column")
        << acc << QStringLiteral("select t from Bad") << 8114
        << QStringLiteral("Error converting data type nvarchar to numeric.");
    QTest::newRow("no such date") << acc << QStringLiteral("select d from Unfit") << 241
                                  << QStringLiteral("Conversion failed when converting date");
    QTest::newRow("date outside the datetime range")
        << acc << QStringLiteral("select dt from Unfit") << 242
        << QStringLiteral("resulted in an out-of-range value.");
    // Midnight on the first day of year 1, one hour ahead of UTC, is 23:00 on the day before.
    QTest::newRow("datetimeoffset whose UTC time is out of range")
        << acc << QStringLiteral("select dto from Unfit") << 242
        << QStringLiteral("resulted in an out-of-range value.");
    QTest::newRow("not a uniqueidentifier") << acc << QStringLiteral("select g from Unfit")
                                            << 8169 << QStringLiteral("to uniqueidentifier.");
    // 256 is the first value that no longer fits, since a TINYINT has no sign.
    QTest::newRow("tinyint beyond 255")
        << acc << QStringLiteral("select ti from Unfit") << 8115
        << QStringLiteral("Arithmetic overflow error converting expression to data type "
                          "tinyint.");
    // MONEY ends at 922337203685477.5807; the stored number is just above that.
    QTest::newRow("money beyond its range")
        << acc << QStringLiteral("select m from Unfit") << 8115
        << QStringLiteral("to data type money.");
    // The server answers a fixed set of statements; a write is a syntax error to it, reported at
    // its first word.
    QTest::newRow("a write") << acc << QStringLiteral("update Client set name = 'x'") << 102
                             << QStringLiteral("Incorrect syntax near 'update'.");
    // The same holds for a clause that the generic select does not know: the error names the word
    // at which reading stopped.
    QTest::newRow("select with a where clause")
        << acc << QStringLiteral("select * from Client where dclink = 1") << 102
        << QStringLiteral("Incorrect syntax near 'where'.");
    // An empty key leaves nothing in front of the comma, which is where the error is reported.
    QTest::newRow("discrepancy query without an account key")
        << QStringLiteral("alloc") << DiscrepancyOracle::batch({}, "'AR'") << 102
        << QStringLiteral("Incorrect syntax near ','.");
    // The literal lacks its closing quote, so it swallows the rest of the batch, and the error is
    // 105 and not a plain syntax error.
    QTest::newRow("discrepancy query with an unclosed module literal")
        << QStringLiteral("alloc") << DiscrepancyOracle::batch("10", "'AR")
        << 105 << QStringLiteral("Unclosed quotation mark");
    // The server recognises the discrepancy query by its text, so a single changed column name has
    // to be noticed. Otherwise it would answer a query that the client did not send.
    QString changed = DiscrepancyOracle::batch("10", "'AR'");
    changed.replace(QStringLiteral("GROUP BY CTE_allocs.iToRecID"),
                    QStringLiteral("GROUP BY CTE_allocs.iFromRecID"));
    QTest::newRow("discrepancy query with a changed template line")
        << QStringLiteral("alloc") << changed << 102
        << QStringLiteral("Incorrect syntax near 'GROUP BY CTE_allocs.iFromRecID)'.");
    QTest::newRow("discrepancy query without the allocation function")
        << QStringLiteral("bare") << DiscrepancyOracle::batch("10", "'AR'")
        << 208 << QStringLiteral("Invalid object name 'dbo._efnAllocsARAP'.");
    // The allocations are there, so the query fails on its other table, and the message must name
    // that one.
    QTest::newRow("discrepancy query without PostAR")
        << QStringLiteral("noPostAR")
        << DiscrepancyOracle::batch("10", "'AR'") << 208
        << QStringLiteral("Invalid object name 'dbo.PostAR'.");
}

void TestTdsServer::statementErrors()
{
    QFETCH(QString, database);
    QFETCH(QString, sql);
    QFETCH(int, number);
    QFETCH(QString, message);
    OdbcProbe probe;
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"), database),
             qPrintable(probe.error()));
    QVERIFY(!probe.exec(sql));
    // The driver may add entries of its own, so the number only has to be among them.
    QVERIFY2(probe.nativeErrors().contains(number), qPrintable(probe.error()));
    QVERIFY2(probe.error().contains(message), qPrintable(probe.error()));
    // The connection stays usable after an error.
    QVERIFY2(probe.exec(QStringLiteral("select name from master.sys.sysdatabases where "
                                       "DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE' "
                                       "order by name")),
             qPrintable(probe.error()));
}

void TestTdsServer::loginErrors_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("refuse");
    // All of these must be reported. A database that cannot be opened gives two errors, 4060 for
    // the database and 18456 for the login.
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("message");
    const QString tester = QStringLiteral("tester");
    const QString secret = QStringLiteral("secret");
    const QString failed = QStringLiteral("Login failed for user 'tester'.");
    // Differs from the right password by one capital letter: passwords are compared with regard to
    // case.
    QTest::newRow("wrong password") << tester << QStringLiteral("Secret") << QString() << false
                                    << QList<int>{18456} << failed;
    QTest::newRow("unknown user") << QStringLiteral("nobody") << secret << QString() << false
                                  << QList<int>{18456}
                                  << QStringLiteral("Login failed for user 'nobody'.");
    QTest::newRow("unknown database")
        << tester << secret << QStringLiteral("nosuch") << false << QList<int>{4060, 18456}
        << QStringLiteral("Cannot open database \"nosuch\" requested by the login. "
                          "The login failed.");
    QTest::newRow("offline database") << tester << secret << QStringLiteral("archive") << false
                                      << QList<int>{4060, 18456}
                                      << QStringLiteral("Cannot open database \"archive\"");
    QTest::newRow("restoring database")
        << tester << secret << QStringLiteral("restoring") << false << QList<int>{4060, 18456}
        << QStringLiteral("Cannot open database \"restoring\"");
    // The credentials are right and the refusal comes from the fault alone, yet the client sees
    // the same error as for a wrong password.
    QTest::newRow("every login refused") << tester << secret << QString() << true
                                         << QList<int>{18456} << failed;
}

void TestTdsServer::loginErrors()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(bool, refuse);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, message);
    tds::Faults faults;
    faults.refuseLogins = refuse;
    m_server.setFaults(faults);
    OdbcProbe probe;
    QVERIFY(!connect(probe, user, password, database));
    for (int number : numbers)
        QVERIFY2(probe.nativeErrors().contains(number), qPrintable(probe.error()));
    QVERIFY2(probe.error().contains(message), qPrintable(probe.error()));
    // Exactly one entry: a refused login is recorded too, and the driver must not have tried a
    // second time.
    QCOMPARE(m_server.logins().size(), 1);
    QCOMPARE(m_server.logins().first().user, user);
    QVERIFY(!m_server.logins().first().succeeded);
}

void TestTdsServer::loginRecord()
{
    OdbcProbe probe;
    // No database: the login's default one. A trailing NUL after the password, as
    // some clients pass it, is not part of the password.
    QString text = OdbcProbe::connectionString(m_port, QStringLiteral("tester"), {}, {});
    // The helper writes an empty PWD entry. It is taken out so that the real one can stand last,
    // where the NUL can follow it.
    text.replace(QStringLiteral("PWD=;"), QString());
    text += QStringLiteral("APP=Allocation Checker;PWD=secret");
    text.append(QChar(0));
    QVERIFY2(probe.connect(text), qPrintable(probe.error()));
    QVERIFY2(probe.exec(accountListSql(1)), qPrintable(probe.error()));
    // Only the acc database has this supplier, so the row proves that the login's default database
    // was opened.
    QCOMPARE(probe.rows().size(), 1);
    const auto logins = m_server.logins();
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins[0].user, QStringLiteral("tester"));
    QCOMPARE(logins[0].application, QStringLiteral("Allocation Checker"));
    // The record holds what the client asked for, which was nothing, and not the database it was
    // given.
    QCOMPARE(logins[0].database, QString());
    QVERIFY(!logins[0].integrated);
    QVERIFY(logins[0].succeeded);
}

void TestTdsServer::badDatabaseSetUpThrows()
{
    // Clashes with acc, because database names are compared without regard to case.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_server.addDatabase(QStringLiteral("ACC")));
    // The script fails on a table that does not exist. Nothing of the database may remain, since
    // databaseList() later expects a list without it.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             m_server.addDatabase(QStringLiteral("broken"),
                                                  QStringLiteral("INSERT INTO No VALUES (1)")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             m_server.exec(QStringLiteral("nosuch"), QStringLiteral("SELECT 1")));
}

void TestTdsServer::integratedLoginRefused()
{
    // The raw client is used because it can ask for integrated authentication without the driver
    // needing a domain set up for it.
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"), true);
    const auto reply = client.readMessage();
    QVERIFY(reply);
    QCOMPARE(errorNumbers(*reply), QList<int>{18452});
    const QString text = QStringLiteral("cannot be used with Integrated authentication.");
    // Messages travel as UTF-16, so the search needs the text's two-byte units, twice as many
    // bytes as characters.
    QVERIFY(reply->contains(QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                       text.size() * 2)));
    QCOMPARE(m_server.logins().size(), 1);
    QVERIFY(m_server.logins().first().integrated);
    QVERIFY(!m_server.logins().first().succeeded);
}

void TestTdsServer::statementLogKeepsBatchesExactly()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    // Longer than one 4 KiB packet, with line ends of both kinds.
    const QString longBatch = QStringLiteral("select dclink,account,name\n")
                              + QString(3000, u' ') + QStringLiteral("\r\nFrom Client\r\n")
                              + QStringLiteral("Order by Account");
    // This query holds line ends and quotes of its own and is compared with the log in the same
    // way.
    const QString discrepancy = DiscrepancyOracle::batch("1", "'AR'");
    QVERIFY2(probe.exec(longBatch), qPrintable(probe.error()));
    // The spaces, mixed case and mixed line ends do not keep the server from recognising the
    // account list.
    QCOMPARE(probe.rows().size(), 3);
    QVERIFY2(probe.exec(discrepancy), qPrintable(probe.error()));
    QCOMPARE(m_server.batches(), (QStringList{longBatch, discrepancy}));
}

void TestTdsServer::statementLogIsBounded()
{
    // A state object of its own, so the shared server's log is not flooded and no connection is
    // needed.
    tds::ServerState state;
    const qsizetype kept = TdsServer::maxLogEntries;
    // Runs to kept inclusive, one entry more than the log holds. Entry "0" has to be dropped,
    // which leaves "1" as the first and kept as the last.
    for (qsizetype i = 0; i <= kept; ++i) {
        state.recordBatch(QString::number(i));
        state.recordLogin(tds::LoginRecord{QString::number(i), {}, {}, false, true});
    }
    QCOMPARE(state.batches().size(), kept);
    QCOMPARE(state.batches().first(), QStringLiteral("1"));
    QCOMPARE(state.batches().last(), QString::number(kept));
    QCOMPARE(state.logins().size(), kept);
    QCOMPARE(state.logins().first().user, QStringLiteral("1"));
}

using Done = QPair<int, int>;   // status, current command

void TestTdsServer::doneTokensNameTheirStatement_data()
{
    QTest::addColumn<QString>("sql");
    // In a status, 0x01 says that more follows, 0x02 reports an error and 0x10 marks the row count
    // as valid.
    QTest::addColumn<QList<Done>>("dones");   // the reply's last DONE tokens
    // Tells whether the reply consists of these tokens alone or has columns, rows or errors in
    // front of them.
    QTest::addColumn<bool>("onlyDones");
    // What a client may send after every login.
    const QStringList settings = {
        QStringLiteral("set textsize 2147483647"), QStringLiteral("set quoted_identifier on"),
        QStringLiteral("set arithabort on"), QStringLiteral("set numeric_roundabort off"),
        QStringLiteral("set ansi_warnings on"), QStringLiteral("set ansi_padding on"),
        QStringLiteral("set ansi_nulls on"), QStringLiteral("set ansi_null_dflt_on on"),
        QStringLiteral("set concat_null_yields_null on"),
        QStringLiteral("set cursor_close_on_commit off"),
        QStringLiteral("set implicit_transactions off"), QStringLiteral("set language us_english"),
        QStringLiteral("set dateformat mdy"), QStringLiteral("set datefirst 7"),
        QStringLiteral("set transaction isolation level read committed")};
    QList<Done> dones;
    // The command tells ON from OFF. A SET with a value, such as textsize, language or dateformat,
    // counts as ON.
    for (const QString &line : settings)
        dones.append({0x01, line.endsWith(u"off") ? 0xBA : 0xB9});
    // Nothing follows the last statement, so its DONE does not announce more. A client would
    // otherwise wait for a reply that never comes.
    dones.last().first = 0x00;
    QTest::newRow("SET statements, one a line") << settings.join(u'\n') << dones << true;
    // One SET that names two options is one statement and gets one DONE, so the batch has two and
    // not three.
    QTest::newRow("SET statements separated by semicolons")
        << QStringLiteral("SET NOCOUNT ON; SET ANSI_NULLS, ANSI_PADDING OFF;")
        << QList<Done>{{0x01, 0xB9}, {0x00, 0xBA}} << true;
    QTest::newRow("a select") << accountListSql(1)
                              << QList<Done>{{0x10, 0xC1}} << false;
    // The statement was understood and then failed, so its DONE still names it as a select.
    QTest::newRow("a select that fails") << QStringLiteral("select * from Nowhere")
                                         << QList<Done>{{0x02, 0xC1}} << false;
    // Here no statement was ever started, so the command is 0.
    QTest::newRow("a batch that does not compile") << QStringLiteral("exec sp_who")
                                                   << QList<Done>{{0x02, 0x00}} << false;
}

void TestTdsServer::doneTokensNameTheirStatement()
{
    QFETCH(QString, sql);
    QFETCH(QList<Done>, dones);
    QFETCH(bool, onlyDones);
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"));
    const auto login = client.readMessage();
    // The login reply has to end with a final DONE as well: the token, a zero status, a zero
    // command and eight bytes of row count.
    QVERIFY(login && login->endsWith(QByteArray("\xFD\0\0\0\0", 5) + QByteArray(8, '\0')));
    client.sendBatch(sql);
    const auto reply = client.readMessage();
    QVERIFY(reply);
    // A DONE takes 13 bytes: 1 for the token, 2 for the status, 2 for the command and 8 for the
    // row count. Counting back from the end finds the last ones without parsing what comes before.
    const qsizetype start = reply->size() - 13 * dones.size();
    QVERIFY(start >= 0);
    // With onlyDones the tokens must fill the whole reply; without it something has to come first.
    QCOMPARE(start == 0, onlyDones);
    QList<Done> got;
    for (qsizetype at = start; at < reply->size(); at += 13) {
        // Also catches a wrong count, since the steps of 13 would then land on other bytes.
        QCOMPARE(quint8(reply->at(at)), quint8(0xFD));
        got.append({tds::wire::getU16(*reply, at + 1), tds::wire::getU16(*reply, at + 3)});
    }
    QCOMPARE(got, dones);
}

void TestTdsServer::setInFrontOfAStatement_data()
{
    QTest::addColumn<QString>("sets");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QList<Done>>("setDones");
    QTest::newRow("SET NOCOUNT ON select 1") << QStringLiteral("SET NOCOUNT ON ")
                                             << QStringLiteral("select 1")
                                             << QList<Done>{{0x01, 0xB9}};
    // The SETs are separated by semicolons and the statement follows on a new line, so the prefix
    // must be cut off exactly for the account list to be recognised behind it.
    QTest::newRow("two SETs, semicolons, the account list")
        << QStringLiteral("SET NOCOUNT ON; set ansi_warnings off;\r\n") << accountListSql(0)
        << QList<Done>{{0x01, 0xB9}, {0x01, 0xBA}};
    QTest::newRow("the database list")
        << QStringLiteral("set transaction isolation level read committed\n")
        << QStringLiteral("select name from master.sys.sysdatabases Where "
                          "DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE' order by name")
        << QList<Done>{{0x01, 0xB9}};
    // The SET has succeeded by then, so its DONE comes without an error mark, and only the
    // statement's own DONE carries one.
    QTest::newRow("a statement that fails") << QStringLiteral("SET TEXTSIZE 2147483647 ")
                                            << QStringLiteral("select * from Nowhere")
                                            << QList<Done>{{0x01, 0xB9}};
}

// The SETs' DONEs, then the statement's reply as if it had come alone.
void TestTdsServer::setInFrontOfAStatement()
{
    QFETCH(QString, sets);
    QFETCH(QString, statement);
    QFETCH(QList<Done>, setDones);
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"));
    QVERIFY(client.readMessage());
    // The statement is sent alone first, on the same connection, and its reply serves as the
    // pattern. No bytes have to be written out by hand.
    client.sendBatch(statement);
    const auto alone = client.readMessage();
    client.sendBatch(sets + statement);
    const auto reply = client.readMessage();
    QVERIFY(alone && reply);
    QByteArray expected;
    for (const Done &done : setDones)
        tds::tokens::appendDone(expected, quint16(done.first), tds::tokens::Command(done.second));
    // Compared as hex, so that a mismatch can be read in the test's output.
    QCOMPARE(reply->toHex(), (expected + *alone).toHex());
}

void TestTdsServer::selectOfConstants_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");   // as text; NULL for NULL
    QTest::newRow("select 1") << QStringLiteral("select 1") << QStringList{QString()}
                              << QStringList{QStringLiteral("1")};
    // Covers an alias with AS, one in brackets and one with neither, and two columns without a
    // name. The last number does not fit an INT, its plus sign is dropped, and -1.50 keeps its
    // final zero.
    QTest::newRow("every kind, aliases")
        << QStringLiteral("SELECT -7 AS n, N'Ωmega' [w], 'it''s' AS t, -1.50 d, NULL, "
                          "+12345678901;")
        << QStringList{QStringLiteral("n"), QStringLiteral("w"), QStringLiteral("t"),
                       QStringLiteral("d"), QString(), QString()}
        << QStringList{QStringLiteral("-7"), QStringLiteral("Ωmega"), QStringLiteral("it's"),
                       QStringLiteral("-1.50"), QStringLiteral("NULL"),
                       QStringLiteral("12345678901")};
}

void TestTdsServer::selectOfConstants()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    QVERIFY2(probe.exec(sql), qPrintable(probe.error()));
    QCOMPARE(probe.rows().size(), 1);
    QStringList gotNames;
    for (const auto &column : probe.columns())
        gotNames.append(column.name);
    QCOMPARE(gotNames, names);
    QStringList got;
    const QList<QVariantList> rows = probe.rows();
    // A NULL arrives as an invalid variant. It is spelled out here, since as text it would look
    // like an empty string.
    for (const QVariant &value : rows.first())
        got.append(value.isValid() ? value.toString() : QStringLiteral("NULL"));
    QCOMPARE(got, values);
}

void TestTdsServer::databaseList_data()
{
    QTest::addColumn<bool>("userOnly");
    QTest::addColumn<QStringList>("names");
    // Neither archive nor restoring is listed, because they are not online; nor is a database
    // whose set-up failed.
    const QStringList user = {QStringLiteral("acc"), QStringLiteral("alloc"),
                              QStringLiteral("bare"), QStringLiteral("Beta"),
                              QStringLiteral("big"), QStringLiteral("noPostAR")};
    QTest::newRow("user databases, online only, by name ignoring case") << true << user;
    QStringList all = user + QStringList{QStringLiteral("master"), QStringLiteral("model"),
                                         QStringLiteral("msdb"), QStringLiteral("tempdb")};
    // The system names fall between the user ones, such as master, model and msdb in front of
    // noPostAR, so joining the two lists is not enough.
    std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QTest::newRow("with the system databases") << false << all;
}

void TestTdsServer::databaseList()
{
    QFETCH(bool, userOnly);
    QFETCH(QStringList, names);
    OdbcProbe probe;
    // Connects to master and not to a user database: the list must not depend on where the client
    // is.
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"),
                     QStringLiteral("master")),
             qPrintable(probe.error()));
    QStringList lines = {QStringLiteral("select name from master.sys.sysdatabases"),
                         QStringLiteral("Where DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'"),
                         QStringLiteral("order by name")};
    // Index 2 puts the condition between the WHERE line and the ORDER BY. The system databases
    // have the ids 1 to 4.
    if (userOnly)
        lines.insert(2, QStringLiteral("AND dbid > 4"));
    QVERIFY2(probe.exec(crlf(lines)), qPrintable(probe.error()));
    QCOMPARE(probe.columns().size(), 1);
    QCOMPARE(probe.columns()[0].name, QStringLiteral("name"));
    QCOMPARE(probe.columns()[0].sqlType, SQL_WVARCHAR);
    // The length of SQL Server's own type for names.
    QCOMPARE(probe.columns()[0].size, 128u);
    QStringList got;
    for (const QVariantList &row : probe.rows())
        got.append(row[0].toString());
    QCOMPARE(got, names);
}

void TestTdsServer::discrepancy_data()
{
    QTest::addColumn<QString>("dclink");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QList<QVariantList>>("expected");
    const QVariant null;
    // Account 10: 1 and 2 balance; 3 is allocated from only (its partner 99 is not
    // posted); 4 and 5 differ below a cent; 6 and 7 differ by half a cent each way
    // (rounded away from zero); 8 is allocated to only.
    QTest::newRow("receivables")
        << QStringLiteral("10") << QStringLiteral("'AR'")
        << QList<QVariantList>{
               {QStringLiteral("25.50"), 3, 25.5, 12.75, null, null, QStringLiteral("a3")},
               {QStringLiteral("0.01"), 6, 0.125, 2.0, 0.12, null, QStringLiteral("a6")},
               {QStringLiteral("-0.01"), 7, 0.12, null, 0.125, 2.0, QStringLiteral("a7")},
               {QStringLiteral("-7.25"), null, null, null, 7.25, 3.5, QStringLiteral("a8")}};
    // The literal stands for ap's. Its first two characters are kept, and ap finds the AP rows
    // without regard to case.
    QTest::newRow("payables, module kept to two characters")
        << QStringLiteral("10") << QStringLiteral("'ap''s'")
        << QList<QVariantList>{
               {QStringLiteral("500.00"), 1, 500.0, 1.0, null, null, QStringLiteral("a1")},
               {QStringLiteral("-500.00"), null, null, null, 500.0, 1.0, QStringLiteral("a3")}};
    // 1 and 2 have allocated 5.0 to each other, so both differences are zero and no row is left.
    QTest::newRow("balanced account") << QStringLiteral("12") << QStringLiteral("'AR'")
                                      << QList<QVariantList>{};
    // A negative key must be accepted too; it finds nothing, which is an empty result and not an
    // error.
    QTest::newRow("account without allocations")
        << QStringLiteral("-5") << QStringLiteral("'AR'") << QList<QVariantList>{};
}

void TestTdsServer::discrepancy()
{
    QFETCH(QString, dclink);
    QFETCH(QString, module);
    QFETCH(QList<QVariantList>, expected);
    OdbcProbe probe;
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"),
                     QStringLiteral("alloc")),
             qPrintable(probe.error()));
    QVERIFY2(probe.exec(DiscrepancyOracle::batch(dclink, module)), qPrintable(probe.error()));

    const auto columns = probe.columns();
    QStringList names;
    for (const auto &c : columns)
        names.append(c.name);
    // The names and their order are part of what a client relies on, so the list is compared as a
    // whole.
    QCOMPARE(names, (QStringList{QStringLiteral("Trandifference"), QStringLiteral("iFromRecID"),
                                 QStringLiteral("AllocatedTo"),
                                 QStringLiteral("ForeignAllocatedTo"),
                                 QStringLiteral("AllocatedFrom"),
                                 QStringLiteral("ForeignAllocatedFrom"),
                                 QStringLiteral("cAllocs")}));
    QCOMPARE(columns[0].sqlType, SQL_NUMERIC);
    QCOMPARE(columns[0].size, 18u);
    QCOMPARE(columns[0].decimalDigits, 2);
    QCOMPARE(columns[1].sqlType, SQL_INTEGER);
    QCOMPARE(columns[2].sqlType, SQL_DOUBLE);
    QCOMPARE(columns[6].sqlType, SQL_WVARCHAR);

    const auto rows = probe.rows();
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 7; ++c) {
            const QVariant got = rows[r][c];
            const QVariant want = expected[r][c];
            const QString where = QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(
                got.toString());
            // Compared before the text, because NULL and an empty string look alike as text. The
            // row and column go into the message, since the loop would not show them.
            QVERIFY2(got.isNull() == want.isNull(), qPrintable(where));
            if (!want.isNull())
                QVERIFY2(got.toString() == want.toString(), qPrintable(where));
        }
    }
}

void TestTdsServer::discrepancyKeepsTheTypeOfcAllocs()
{
    // The column is REAL in this database. It must be reported as a number, which shows that its
    // type is read from the table and not fixed to text.
    m_server.addDatabase(QStringLiteral("realAllocs"), QStringLiteral(
        "DROP TABLE PostAR; CREATE TABLE PostAR(AutoIdx INTEGER PRIMARY KEY, cAllocs REAL);"
        "INSERT INTO PostAR VALUES (1, 2.5), (2, NULL);"
        "INSERT INTO Allocs VALUES ('AR', 1, 1, 2, 3.0, 3.0);"));
    OdbcProbe probe;
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"),
                     QStringLiteral("realAllocs")),
             qPrintable(probe.error()));
    QVERIFY2(probe.exec(DiscrepancyOracle::batch("1", "'AR'")),
             qPrintable(probe.error()));
    QCOMPARE(probe.columns()[6].sqlType, SQL_DOUBLE);
    // Transaction 1 has 3.0 allocated from it and 2 has 3.0 allocated to it, so both differ and
    // appear. The second has no value in the column, which must not change the column's type.
    QCOMPARE(probe.rows().size(), 2);
    QCOMPARE(probe.rows()[0][6].toDouble(), 2.5);
    QVERIFY(probe.rows()[1][6].isNull());
}

void TestTdsServer::batchedDiscrepancy()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"),
                     QStringLiteral("alloc")),
             qPrintable(probe.error()));
    // One key has no allocations, one is balanced and one comes twice, so empty and repeated
    // results have to keep their places.
    const QStringList keys{QStringLiteral("10"), QStringLiteral("-5"), QStringLiteral("11"),
                           QStringLiteral("12"), QStringLiteral("10")};
    // The result of each key queried on its own is what the batched form is measured against.
    QList<QList<QVariantList>> single;
    for (const QString &key : keys) {
        QVERIFY2(probe.exec(DiscrepancyOracle::batch(key, QStringLiteral("'AR'"))),
                 qPrintable(probe.error()));
        single.append(probe.rows());
    }
    QVERIFY2(probe.exec(DiscrepancyOracle::batched(keys, QStringLiteral("'AR'"))),
             qPrintable(probe.error()));
    // One result for each key, in the order of the keys, including the empty ones.
    QCOMPARE(probe.results(), single);
    // These sizes guard against both sides being empty and therefore equal.
    QCOMPARE(probe.results()[0].size(), 4);
    QCOMPARE(probe.results()[2].size(), 2);
    QCOMPARE(probe.columns().size(), 7);
}

void TestTdsServer::batchedDiscrepancyErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("number");
    // Tells when the error strikes: 0 means before any statement ran, 1 means after the first
    // account's result was sent.
    QTest::addColumn<int>("resultsBefore");
    const QStringList keys{QStringLiteral("10"), QStringLiteral("12")};
    QString changed = DiscrepancyOracle::batched(keys, QStringLiteral("'AR'"));
    // Changes only the last account's copy of the line; 28 is the length of the text replaced. The
    // first account is intact, yet it gives no result, since the whole batch is read before
    // anything runs.
    changed.replace(changed.lastIndexOf(QStringLiteral("GROUP BY CTE_allocs.iToRecID")), 28,
                    QStringLiteral("GROUP BY CTE_allocs.iFromRecID"));
    QTest::newRow("a template line changed in the last account") << changed << 102 << 0;
    QString cut = DiscrepancyOracle::batched(keys, QStringLiteral("'AR'"));
    // Cuts off everything from the last WHERE, so the batch ends in the middle of the second
    // account's statement.
    cut.chop(cut.size() - cut.lastIndexOf(QStringLiteral("\r\nWHERE")));
    QTest::newRow("the last account's statement cut short") << cut << 102 << 0;
    // One more than the largest INT. The key is checked while the batch is read, so the first
    // account is not answered either.
    QTest::newRow("a key out of the range of INT")
        << DiscrepancyOracle::batched({QStringLiteral("10"), QStringLiteral("2147483648")},
                                 QStringLiteral("'AR'"))
        << 8115 << 0;
    // A key that contains more than a number is refused and never becomes part of a condition.
    QTest::newRow("a key that is no number")
        << DiscrepancyOracle::batched({QStringLiteral("10"), QStringLiteral("1 OR 1=1")},
                                 QStringLiteral("'AR'"))
        << 102 << 0;
    // Account 13 has an allocation of 1e20, too large for a difference of 18 digits. That shows
    // only when the statement runs, so account 10 has its result by then and account 12 gets none.
    QTest::newRow("an overflow in the second account's statement")
        << DiscrepancyOracle::batched({QStringLiteral("10"), QStringLiteral("13"),
                                  QStringLiteral("12")},
                                 QStringLiteral("'AR'"))
        << 8115 << 1;
}

void TestTdsServer::batchedDiscrepancyErrors()
{
    QFETCH(QString, sql);
    QFETCH(int, number);
    QFETCH(int, resultsBefore);
    OdbcProbe probe;
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"),
                     QStringLiteral("alloc")),
             qPrintable(probe.error()));
    QVERIFY(!probe.exec(sql));
    QVERIFY2(probe.nativeErrors().contains(number), qPrintable(probe.error()));
    QCOMPARE(probe.results().size(), resultsBefore);
    // The failed batch must leave nothing behind that disturbs the next one on the same
    // connection.
    QVERIFY2(probe.exec(DiscrepancyOracle::batch(QStringLiteral("12"), QStringLiteral("'AR'"))),
             qPrintable(probe.error()));
}

// A lower bound only: the time a reply takes on a busy machine has no upper one.
void TestTdsServer::latencyDelaysEveryReply()
{
    tds::Faults faults;
    faults.latencyMs = 300;
    m_server.setFaults(faults);
    QElapsedTimer timer;
    timer.start();
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    // Connecting takes two replies, one to the pre-login and one to the login, so at least 600 ms
    // pass.
    QVERIFY2(timer.elapsed() >= 2 * faults.latencyMs, "pre-login and login both wait");
    timer.restart();
    QVERIFY2(probe.exec(accountListSql(0)), qPrintable(probe.error()));
    QVERIFY(timer.elapsed() >= faults.latencyMs);
    QCOMPARE(probe.rows().size(), 3);
}

void TestTdsServer::rpcIsRefused()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    // The driver sends a prepared statement as a remote procedure call, not as a batch, even if
    // the text is one the server knows.
    QVERIFY(!probe.prepareAndExec(accountListSql(0)));
    QVERIFY2(probe.error().contains(QStringLiteral("remote procedure calls")),
             qPrintable(probe.error()));
    // The call is logged under a fixed name, so a test can see that a client used one.
    QCOMPARE(m_server.batches(), QStringList{QStringLiteral("<rpc>")});
    QVERIFY2(probe.exec(accountListSql(0)), qPrintable(probe.error()));
}

void TestTdsServer::encryption_data()
{
    QTest::addColumn<Encryption>("setting");
    QTest::addColumn<QString>("client");   // the driver's Encryption keyword; empty: default
    QTest::addColumn<bool>("connects");
    // What the server says in its pre-login reply, which depends on the client's wish as well as
    // on the server's setting.
    QTest::addColumn<Encryption>("answered");
    QTest::addColumn<bool>("loginEncrypted");
    QTest::addColumn<bool>("statementsEncrypted");
    const QString require = QStringLiteral("require");
    // Off does not mean no encryption: the login with its password is still protected, and the
    // connection goes on in the clear afterwards.
    QTest::newRow("server off: the login only") << Encryption::Off << QString() << true
                                                << Encryption::Off << true << false;
    // The client's demand raises the answer from Off to On, and with it the statements are
    // encrypted too.
    QTest::newRow("server off, client requires it: everything")
        << Encryption::Off << require << true << Encryption::On << true << true;
    // The client cannot be made to encrypt, and the server does not insist, so even the login goes
    // in the clear.
    QTest::newRow("server off, client that will not encrypt")
        << Encryption::Off << QStringLiteral("off") << true << Encryption::NotSupported
        << false << false;
    QTest::newRow("server on: everything") << Encryption::On << QString() << true
                                           << Encryption::On << true << true;
    QTest::newRow("server requires it: everything") << Encryption::Required << require << true
                                                    << Encryption::Required << true << true;
    QTest::newRow("server that cannot encrypt") << Encryption::NotSupported << QString() << true
                                                << Encryption::NotSupported << false << false;
    // The client finds the answer unacceptable and leaves before it has sent a user name or
    // password.
    QTest::newRow("server that cannot encrypt, client requires it: no login sent")
        << Encryption::NotSupported << require << false << Encryption::NotSupported << false
        << false;
}

void TestTdsServer::encryption()
{
    QFETCH(Encryption, setting);
    QFETCH(QString, client);
    QFETCH(bool, connects);
    QFETCH(Encryption, answered);
    QFETCH(bool, loginEncrypted);
    QFETCH(bool, statementsEncrypted);
    m_server.setEncryption(setting);
    QString text = OdbcProbe::connectionString(m_port, QStringLiteral("tester"),
                                               QStringLiteral("secret"));
    if (!client.isEmpty())
        text += QStringLiteral("Encryption=%1;").arg(client);
    OdbcProbe probe;
    QCOMPARE(probe.connect(text), connects);
    if (connects) {
        QVERIFY2(probe.exec(accountListSql(0)), qPrintable(probe.error()));
        QCOMPARE(probe.rows().size(), 3);
        QVERIFY(!probe.exec(QStringLiteral("select * from Nowhere")));
        QVERIFY2(probe.nativeErrors().contains(208), qPrintable(probe.error()));
        probe.disconnect();
    }
    // The server notices the disconnect on its own time, so the record is waited for. The list is
    // checked first because last() must not be called on an empty one.
    QTRY_VERIFY(!m_server.connections().isEmpty() && m_server.connections().last().ended);
    const tds::ConnectionRecord record = m_server.connections().last();
    QCOMPARE(record.answered, answered);
    // A TLS session is expected whenever the login is encrypted, even if the statements are not.
    QCOMPARE(record.tls, loginEncrypted);
    QCOMPARE(record.loginEncrypted, loginEncrypted);
    // Statements have to be counted on one side only: a connection that changed over too early or
    // too late would show in both.
    QCOMPARE(record.requestsEncrypted > 0, connects && statementsEncrypted);
    QCOMPARE(record.requestsInClear > 0, connects && !statementsEncrypted);
    if (!connects) {
        // Not a byte after the pre-login shows that the client gave up by itself, with no login
        // for the server to refuse.
        QCOMPARE(record.bytesAfterPrelogin, 0);
        QVERIFY(m_server.logins().isEmpty());
    }
}

void TestTdsServer::loginInTheClearRefused()
{
    m_server.setEncryption(Encryption::Required);
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"));
    // The server closes without a reply, so there is no error message to read.
    QVERIFY(!client.readMessage());
    QTRY_VERIFY(m_server.connections().last().ended);
    // The login was not examined, so it leaves no record, unlike a wrong password.
    QVERIFY(m_server.logins().isEmpty());
}

void TestTdsServer::attentionLeavesTheConnectionUsable_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("rows");
    QTest::addColumn<Encryption>("setting");
    // 20,000 rows do not fit in the sockets' buffers, so the server is still sending when the
    // client cancels.
    QTest::newRow("while the reply is being sent") << QStringLiteral("big") << 20000
                                                   << Encryption::Off;
    QTest::newRow("while the reply is being sent, encrypted")
        << QStringLiteral("big") << 20000 << Encryption::Required;
    // Three rows are sent at once and the attention finds nothing left to interrupt. It has to be
    // acknowledged all the same, or the client would wait for it.
    QTest::newRow("after the whole reply was sent") << QStringLiteral("acc") << 3
                                                    << Encryption::Off;
}

void TestTdsServer::attentionLeavesTheConnectionUsable()
{
    QFETCH(QString, database);
    QFETCH(int, rows);
    QFETCH(Encryption, setting);
    m_server.setEncryption(setting);
    OdbcProbe probe;
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"), database),
             qPrintable(probe.error()));
    // Closing the statement after one row cancels the rest.
    for (int i = 0; i < 3; ++i) {
        // Asks for one row only. Three rounds show that the connection survives more than one
        // cancelled reply.
        QVERIFY2(probe.exec(accountListSql(0), 1),
                 qPrintable(probe.error()));
        QCOMPARE(probe.rows().size(), 1);
    }
    // Rows left over from a cancelled reply would show here as a wrong count or a wrong last row.
    QVERIFY2(probe.exec(accountListSql(0)), qPrintable(probe.error()));
    QCOMPARE(probe.rows().size(), rows);
    // Sorted by account, the small table ends with C003, whose key is 3, and the large one with
    // key 19999.
    QCOMPARE(probe.rows().last()[0].toInt(), rows == 3 ? 3 : rows - 1);
}

void TestTdsServer::attentionEndsTheReplyBeforeItsAcknowledgement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("midStream");
    const QString wide = QStringLiteral("select v from Wide");
    // The delay is far longer than the test should take, so the server has to notice the attention
    // while it waits.
    QTest::newRow("before the first byte of the reply") << wide << 20000 << false;
    // This statement never finishes by itself; only an interruption inside the running query can
    // end it.
    QTest::newRow("while the server computes") << QStringLiteral("select n from Endless") << 0
                                               << false;
    QTest::newRow("while the reply is being sent") << wide << 0 << true;
}

// Whatever the moment, the interrupted request's reply ends with a DONE of its own (after
// whole rows only) and the acknowledgement follows as a message of its own.
void TestTdsServer::attentionEndsTheReplyBeforeItsAcknowledgement()
{
    QFETCH(QString, sql);
    QFETCH(int, delayMs);
    QFETCH(bool, midStream);
    tds::Faults faults;
    faults.batchDelayMs = delayMs;
    m_server.setFaults(faults);
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"));
    const auto login = client.readMessage();
    QVERIFY(login);
    // The connection has to be logged in for certain before timing starts to matter. On failure
    // the reply is shown as hex.
    QVERIFY2(login->contains(char(0xAD)), login->toHex().constData());   // LOGINACK

    client.sendBatch(sql);
    // The first bytes prove that the reply has begun. The attention then arrives with most of the
    // 16 MB still unsent.
    if (midStream)
        QVERIFY(client.waitForData());
    else
        QTRY_COMPARE(m_server.batches(), QStringList{sql});   // it waits or computes now
    client.sendAttention();
    const auto interrupted = client.readMessage();
    const auto acknowledgement = client.readMessage();
    QVERIFY(interrupted && acknowledgement);
    // Room for at least one DONE, so that taking the last 13 bytes below gives a whole token.
    QVERIFY(interrupted->size() >= 13);
    const QByteArray done = interrupted->right(13);
    QCOMPARE(quint8(done[0]), quint8(0xFD));
    // 0x01 would promise more results and 0x20 would be the acknowledgement, which belongs to the
    // next message.
    QCOMPARE(tds::wire::getU16(done, 1) & 0x21, 0);   // neither more nor the acknowledgement
    // If nothing had been sent when the attention came, the reply is the DONE alone, without
    // column descriptions.
    QCOMPARE(interrupted->size() > 13, midStream);
    QCOMPARE(acknowledgement->size(), 13);
    QCOMPARE(quint8(acknowledgement->at(0)), quint8(0xFD));
    QVERIFY(quint8(acknowledgement->at(1)) & 0x20);
    QCOMPARE(m_server.attentions(), 1);   // counted before the acknowledgement goes out

    // Takes the delay away, since the next batch is meant to be answered in full. It also shows
    // that the connection still works.
    m_server.setFaults({});
    client.sendBatch(QStringLiteral("select v from Wide"));
    const auto whole = client.readMessage();
    QVERIFY(whole);
    if (!midStream)
        return;
    // Rows of the whole reply: ROW token, length, 4,000 UTF-16 characters; DONE after them.
    constexpr qsizetype rows = 2000;
    // Token, two-byte length and 4,000 characters of two bytes make 8,003 bytes a row.
    constexpr qsizetype rowSize = 1 + 2 + 8000;
    // What is left after the rows and the final DONE is the column description in front of them.
    const qsizetype metadata = whole->size() - rows * rowSize - 13;
    const qsizetype cut = interrupted->size() - 13;
    // If the whole reply had gone out, or no row had, the two checks below would prove nothing.
    QVERIFY2(cut > metadata && cut < whole->size() - 13,
             "the attention must arrive while the reply is being sent");
    // A whole number of rows must stand before the cut; half a row would make the client misread
    // the DONE behind it.
    QCOMPARE((cut - metadata) % rowSize, 0);
    // The part that was sent is the same as the beginning of the full reply, so stopping changed
    // nothing in it.
    QCOMPARE(interrupted->left(cut), whole->left(cut));
}

void TestTdsServer::queryTimeoutIsAcknowledged_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<Encryption>("setting");
    const QString endless = QStringLiteral("select n from Endless");
    // The delay is five times the client's timeout, so the timeout comes first even on a slow
    // machine.
    QTest::newRow("while the server waits") << accountListSql(0) << 5000 << Encryption::Off;
    QTest::newRow("while the server computes") << endless << 0 << Encryption::Off;
    QTest::newRow("while the server computes, encrypted") << endless << 0
                                                          << Encryption::Required;
}

void TestTdsServer::queryTimeoutIsAcknowledged()
{
    QFETCH(QString, sql);
    QFETCH(int, delayMs);
    QFETCH(Encryption, setting);
    m_server.setEncryption(setting);
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    tds::Faults faults;
    faults.batchDelayMs = delayMs;
    // Set after the connection is made, so the delay can touch only the statement under test.
    m_server.setFaults(faults);
    // One second. When it runs out the driver sends an attention and waits for the
    // acknowledgement.
    probe.setQueryTimeout(1);
    QVERIFY(!probe.exec(sql));
    // The SQLSTATE of an expired timeout. A connection broken by the timeout would be reported
    // under another one.
    QVERIFY2(probe.error().startsWith(QStringLiteral("HYT00")), qPrintable(probe.error()));
    m_server.setFaults({});
    // Acknowledged in time: the driver keeps the connection.
    QVERIFY2(probe.exec(accountListSql(0)), qPrintable(probe.error()));
    QCOMPARE(probe.rows().size(), 3);
}

void TestTdsServer::droppedConnectionFailsTheFetch()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe, QStringLiteral("tester"), QStringLiteral("secret"),
                     QStringLiteral("big")),
             qPrintable(probe.error()));
    tds::Faults faults;
    // Far below the 20,000 rows of the table, so the connection breaks in the middle of the
    // result.
    faults.closeAfterRows = 1000;
    m_server.setFaults(faults);
    // The rows already received must not pass for a complete result.
    QVERIFY(!probe.exec(accountListSql(0)));
    // Depending on where the break is noticed, the driver reports its own number 20017 or the
    // SQLSTATE for a failed link.
    QVERIFY2(probe.nativeErrors().contains(20017) || probe.error().contains(u"08S01"),
             qPrintable(probe.error()));
    // The connection stays broken, and the driver does not silently open a new one.
    QVERIFY(!probe.exec(accountListSql(0)));
}

void TestTdsServer::slowLoginTimesOut()
{
    tds::Faults faults;
    // Ten times the client's limit of one second, so the client is the one that gives up.
    faults.loginDelayMs = 10000;
    m_server.setFaults(faults);
    OdbcProbe probe;
    QVERIFY(!probe.connect(OdbcProbe::connectionString(m_port, QStringLiteral("tester"),
                                                       QStringLiteral("secret")),
                           1));
    QVERIFY2(probe.error().contains(QStringLiteral("Timeout")), qPrintable(probe.error()));
    // The server gives up the login when the client leaves.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.logins().size(), 1, 20000);
    QVERIFY(!m_server.logins().first().succeeded);
}

// The closed connection's record once it has ended.
static tds::ConnectionRecord lastClosed(const TdsServer &server)
{
    // On a timeout an empty record is returned, so the caller's comparison of the reason fails
    // instead of the test hanging.
    if (!QTest::qWaitFor([&server] {
            return !server.connections().isEmpty() && server.connections().last().ended;
        }))
        return {};
    return server.connections().last();
}

// Builds one packet: type, a status of 1 for the end of the message, the length and four zero
// bytes, eight bytes of header in all. The length includes the header and is sent high byte first.
// Passing length replaces the true value, for packets that lie about their size.
static QByteArray packet(quint8 type, const QByteArray &payload, int length = -1)
{
    QByteArray out;
    tds::wire::putU8(out, type);
    tds::wire::putU8(out, 0x01);
    tds::wire::putU16Be(out, quint16(length < 0 ? payload.size() + 8 : length));
    tds::wire::putU32(out, 0);
    return out + payload;
}

void TestTdsServer::protocolFaultsClose_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    const QString prelogin = QStringLiteral("the client's PRELOGIN does not parse");
    QTest::newRow("PRELOGIN of bytes without an option table")
        << false << packet(0x12, QByteArray(4000, '\x01')) << prelogin;
    // VERSION at offset 6, 6 bytes long, in a PRELOGIN of 9 bytes.
    QTest::newRow("PRELOGIN with an option past its end")
        << false << packet(0x12, QByteArray::fromHex("000006000006ff0900")) << prelogin;
    QTest::newRow("PRELOGIN with an option inside its table")
        << false << packet(0x12, QByteArray::fromHex("000000000006ff090000000000")) << prelogin;
    // 5,000 bytes and the header make 5,008. After the login the agreed packet size applies.
    QTest::newRow("packet larger than the packet size")
        << true << packet(0x01, QByteArray(5000, 'x'))
        << QStringLiteral("the client sent a packet of 5008 bytes, larger than the packet "
                          "size 4096");
    // No size has been agreed yet, so the limit is the largest one there can be. The length alone,
    // 40,008, has to be enough to refuse the packet.
    QTest::newRow("packet larger than any packet size, before the login")
        << false << packet(0x12, QByteArray(40000, 'x'))
        << QStringLiteral("the client sent a packet of 40008 bytes, larger than the packet "
                          "size 32767");
    // The length includes the header, so anything below 8 is impossible. Subtracting the header
    // from it would give a negative size.
    QTest::newRow("packet shorter than its header")
        << true << packet(0x01, {}, 4)
        << QStringLiteral("the client sent a packet length of 4 bytes, shorter than the "
                          "header");
    // 0x04 is the type of the server's own replies. The packet is well formed and only its
    // direction is wrong.
    QTest::newRow("a reply packet") << true << packet(0x04, QByteArray(10, 'x'))
                                    << QStringLiteral("the client sent a message of type 0x04, "
                                                      "which is not a request");
}

// Nothing is answered to what breaks the protocol: the server closes.
void TestTdsServer::protocolFaultsClose()
{
    QFETCH(bool, loggedIn);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    if (loggedIn) {
        client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"));
        QVERIFY(client.readMessage());
    }
    client.sendRaw(bytes);
    // The missing message and the close are checked separately, because a read could also fail on
    // a connection that stays open.
    QVERIFY(!client.readMessage());
    QVERIFY(client.waitForClose());
    QCOMPARE(lastClosed(m_server).closedBecause, why);
}

void TestTdsServer::tooLargeMessageIsRefused()
{
    tds::Limits limits;
    // Set before the client connects, so the limit is in force for the whole connection.
    limits.maxMessageBytes = 100000;
    m_server.setLimits(limits);
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"));
    QVERIFY(client.readMessage());
    // Just under the limit: ALL_HEADERS (22 bytes) and the text.
    client.sendBatch(QStringLiteral("select 1 --") + QString(49989 - 11, u'x'));
    // 22 bytes and 49,989 characters of two bytes are 100,000 in all, exactly the limit, which is
    // still accepted.
    const auto answered = client.readMessage();
    QVERIFY(answered);
    QCOMPARE(errorNumbers(*answered), QList<int>());
    // A message that never ends: refused once it passes the limit.
    for (int i = 0; i < 40; ++i)
        client.sendPacket(0x01, QByteArray(4088, 'x'), false);
    // 24 packets carry 98,112 bytes and the 25th brings 102,200, so the refusal comes though the
    // message never ends. The server must not wait for its end or go on storing it.
    const auto refused = client.readMessage();
    QVERIFY(refused);
    QCOMPARE(errorNumbers(*refused), QList<int>{50000});
    // In an ERROR token the text follows 1 byte of token, 2 of length, 4 of number, 1 of state and
    // 1 of class. Its length in characters is therefore at offset 9 and the text at 11.
    QVERIFY2(QString::fromUtf16(reinterpret_cast<const char16_t *>(refused->constData() + 11),
                                tds::wire::getU16(*refused, 9))
                 .contains(u"larger than this server accepts (100000 bytes)"),
             refused->toHex().constData());
    // The error goes out first and the connection is closed after it, since the rest of the
    // message cannot be told from a new request.
    QVERIFY(client.waitForClose());
    QCOMPARE(lastClosed(m_server).closedBecause,
             QStringLiteral("the client sent a message of more than 100000 bytes"));
}

void TestTdsServer::idleClientIsClosed_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("silent from the start") << false << QByteArray();
    QTest::newRow("idle after the login") << true << QByteArray();
    // The header announces 108 bytes and 50 arrive, so the server is left waiting for the rest of
    // the packet.
    QTest::newRow("in the middle of a packet") << true << packet(0x01, QByteArray(100, 'x'))
                                                              .left(50);
    // Sets the status byte to 0: the packet is complete but not the last of its message. The
    // length 1 is needed because the text replaced in is a single NUL.
    QTest::newRow("in the middle of a message") << true << packet(0x01, QByteArray(100, 'x'))
                                                               .replace(1, 1, "\0", 1);
}

// A lower bound only, as in every timed check here.
void TestTdsServer::idleClientIsClosed()
{
    QFETCH(bool, loggedIn);
    QFETCH(QByteArray, bytes);
    tds::Limits limits;
    // Short enough for a quick test, yet long enough for the login to be finished before it runs
    // out.
    limits.idleTimeoutMs = 300;
    m_server.setLimits(limits);
    RawTdsClient client;
    QVERIFY(client.connectTo(m_port));
    if (loggedIn) {
        client.sendLogin(QStringLiteral("tester"), QStringLiteral("secret"));
        QVERIFY(client.readMessage());
    }
    QElapsedTimer timer;
    timer.start();
    // Sends nothing in the rows without bytes; in the others this is the last sign of life from
    // the client.
    client.sendRaw(bytes);
    QVERIFY(client.waitForClose());
    // The server may have begun to count shortly before the timer was started, hence the 10 ms of
    // tolerance.
    QVERIFY(timer.elapsed() >= limits.idleTimeoutMs - 10);
    // The reason is the same wherever the client fell silent, even halfway through a packet.
    QCOMPARE(lastClosed(m_server).closedBecause,
             QStringLiteral("the client sent nothing for 300 ms"));
}

// Six clients connect and read the large table three times each, all at once, to show that their
// replies do not mix or block one another.
void TestTdsServer::manyClientsAtOnce()
{
    constexpr int clients = 6;
    // Test macros belong on the test's own thread. The others only count a success, and a client
    // that returns early leaves the count short.
    std::atomic<int> succeeded = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([this, &succeeded] {
            OdbcProbe probe;
            if (!connect(probe, QStringLiteral("tester"), QStringLiteral("secret"),
                         QStringLiteral("big")))
                return;
            for (int run = 0; run < 3; ++run) {
                if (!probe.exec(accountListSql(0))
                    || probe.rows().size() != 20000)
                    return;
            }
            // Reached only after all three runs came back complete.
            ++succeeded;
        });
    }
    // The threads use this object and the counter, so they must have ended before the result is
    // read and the function returns.
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(succeeded.load(), clients);
    // One login for each client, so none was lost from the log and none was written twice.
    QCOMPARE(m_server.logins().size(), clients);
}

void TestTdsServer::stopDropsConnections()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    // Called with a client still connected: it has to end that connection and not wait for it to
    // leave.
    m_server.stop();
    QVERIFY(!probe.exec(accountListSql(0)));
    OdbcProbe late;
    // Nothing listens any more, so a new client must be turned away too.
    QVERIFY(!connect(late));
    // The same port can be taken again right away. Logins and databases have outlived the stop, as
    // the next connection needs both.
    QCOMPARE(m_server.start(m_port), m_port);
    QVERIFY2(connect(late), qPrintable(late.error()));
}

QTEST_GUILESS_MAIN(TestTdsServer)
#include "tst_tdsserver.moc"
