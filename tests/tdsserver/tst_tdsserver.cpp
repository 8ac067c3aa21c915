#include "BulkInsert.h"
#include "OdbcProbe.h"
#include "TdsServer.h"

#include <QtTest>

#include <sql.h>
#include <sqlext.h>

using tds::TdsServer;

namespace {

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
    "INSERT INTO Types VALUES (3, '', '', '-0.0001', '0.005', -1e300);");

QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class TestTdsServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void accountList_data();
    void accountList();
    void genericSelectTypes();

private:
    bool connect(OdbcProbe &probe, const QString &user = QStringLiteral("tester"),
                 const QString &password = QStringLiteral("secret"),
                 const QString &database = QStringLiteral("acc"));

    TdsServer m_server;
    quint16 m_port = 0;
};

void TestTdsServer::initTestCase()
{
    m_server.addLogin(QStringLiteral("tester"), QStringLiteral("secret"), QStringLiteral("acc"));
    m_server.addDatabase(QStringLiteral("acc"), accountsScript);
    m_port = m_server.start();
    QVERIFY(m_port != 0);
}

void TestTdsServer::init()
{
    m_server.setFaults({});
    m_server.clearLog();
}

bool TestTdsServer::connect(OdbcProbe &probe, const QString &user, const QString &password,
                            const QString &database)
{
    return probe.connect(OdbcProbe::connectionString(m_port, user, password, database));
}

void TestTdsServer::accountList_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<QVariantList>>("expected");
    QTest::newRow("customers, ordered by account ignoring case, names outside the BMP")
        << QStringLiteral("Client")
        << QList<QVariantList>{
               {1, QStringLiteral("C001"), QStringLiteral("Αθηνά Παπαδοπούλου")},
               {2, QStringLiteral("c002"), QStringLiteral("山田 𠮷 太郎")},
               {3, QStringLiteral("C003"), QStringLiteral("Ölmühle GmbH")}};
    QTest::newRow("suppliers") << QStringLiteral("Vendor")
                               << QList<QVariantList>{
                                      {7, QStringLiteral("V1"), QStringLiteral("Supplier 'One'")}};
}

void TestTdsServer::accountList()
{
    QFETCH(QString, table);
    QFETCH(QList<QVariantList>, expected);
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    const QString sql = crlf({QStringLiteral("select dclink,account,name"),
                              QStringLiteral("From ") + table,
                              QStringLiteral("Order by Account")});
    QVERIFY2(probe.exec(sql), qPrintable(probe.error()));

    const auto columns = probe.columns();
    QCOMPARE(columns.size(), 3);
    QCOMPARE(columns[0].name, QStringLiteral("dclink"));
    QCOMPARE(columns[0].sqlType, SQL_INTEGER);
    QCOMPARE(columns[1].sqlType, SQL_WVARCHAR);
    QCOMPARE(columns[2].name, QStringLiteral("name"));
    QCOMPARE(columns[2].sqlType, SQL_WVARCHAR);
    QCOMPARE(probe.rows().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QVariantList row = probe.rows()[i];
        QCOMPARE(row[0].toLongLong(), expected[i][0].toLongLong());
        QCOMPARE(row[1].toString(), expected[i][1].toString());
        QCOMPARE(row[2].toString(), expected[i][2].toString());
    }
    QCOMPARE(m_server.batches(), QStringList{sql});
}

void TestTdsServer::genericSelectTypes()
{
    OdbcProbe probe;
    QVERIFY2(connect(probe), qPrintable(probe.error()));
    QVERIFY2(probe.exec(QStringLiteral("select i, n, v, d, m, f from Types order by i")),
             qPrintable(probe.error()));
    const auto columns = probe.columns();
    QCOMPARE(columns.size(), 6);
    QCOMPARE(columns[1].sqlType, SQL_WVARCHAR);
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
    QCOMPARE(rows[0][3].toString(), QStringLiteral("1234567890123456789012345678901234.5678"));
    QCOMPARE(rows[0][4].toString(), QStringLiteral("-98765.43"));
    QCOMPARE(rows[0][5].toDouble(), 0.1);
    for (int c = 1; c < 6; ++c)
        QVERIFY2(rows[1][c].isNull(), qPrintable(QString::number(c)));
    QCOMPARE(rows[2][1].toString(), QString());
    QVERIFY(!rows[2][1].isNull());
    QCOMPARE(rows[2][2].toString(), QString());
    QCOMPARE(rows[2][3].toString(), QStringLiteral("-0.0001"));
    QCOMPARE(rows[2][4].toString(), QStringLiteral("0.01"));
    QCOMPARE(rows[2][5].toDouble(), -1e300);
}

QTEST_GUILESS_MAIN(TestTdsServer)
#include "tst_tdsserver.moc"
