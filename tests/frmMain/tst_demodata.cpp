// The demo database the README runs, through the real stack against the TDS test
// server on 127.0.0.1.

#include "data/Connection.h"
#include "data/Query.h"
#include "frmMain/DiscrepancyQuery.h"
#include "support/AllocationServer.h"
#include "support/GoSteps.h"

#include <QFile>
#include <QtTest>

using namespace TestSupport;

// One server with one database serves the data rows; each row makes its own connection and goes
// the whole way: load the module's account list, pick an account by its key, run "GO" and read the
// grid.
class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void demoDatabase_data();
    void demoDatabase();

private:
    AllocationServer m_server;
};

void TestDemoData::initTestCase()
{
    // DEMO_SQL is a path set by the build. If the script can't be opened, initTestCase fails and
    // Qt Test runs none of the data rows.
    QFile script(QStringLiteral(DEMO_SQL));
    QVERIFY2(script.open(QIODevice::ReadOnly), DEMO_SQL);
    m_server.server.addDatabase(QStringLiteral("DemoAccounts"),
                                QString::fromUtf8(script.readAll()));
}

void TestDemoData::demoDatabase_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("dclink");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("differences");   // Trandifference of each row, sorted

    // In the order of a text sort, not by value: '-' comes before the digits, and "-0.01" before
    // "-250.00" because '0' is less than '2'.
    const QStringList faulty{"-0.01", "-250.00", "0.00", "0.00", "0.01", "250.00"};
    QTest::newRow("first customer") << "AR" << 1 << QStringLiteral("Müller & Söhne") << faulty;
    QTest::newRow("balanced customer, Greek name")
        << "AR" << 2 << QStringLiteral("Ζαχαρίου Α.Ε.") << QStringList();
    QTest::newRow("foreign-currency customer, CJK name")
        << "AR" << 21 << QStringLiteral("山田商事株式会社 2") << faulty;
    // Two rows are expected although both differences read 0.00: being listed is what counts here,
    // not the amount.
    QTest::newRow("last customer, sums that round apart on the server alone")
        << "AR" << 300 << QStringLiteral("大阪物産 17") << QStringList{"0.00", "0.00"};
    QTest::newRow("first supplier")
        << "AP" << 1 << QStringLiteral("Ferretería Núñez") << faulty;
    QTest::newRow("last supplier, balanced")
        << "AP" << 200 << QStringLiteral("Brauerei Königsbräu 15") << QStringList();
}

// The demo the README runs: the accounts it names show discrepancies, the others none.

// The demo the README runs: the accounts it names show discrepancies, the others none.
void TestDemoData::demoDatabase()
{
    QFETCH(QString, module);
    QFETCH(int, dclink);
    QFETCH(QString, name);
    QFETCH(QStringList, differences);

    Connection connection;
    connection.setParams(m_server.params(QStringLiteral("DemoAccounts")));
    Query lookup(connection);
    Query q(connection);
    DiscrepancyQuery::loadTemplate(q);
    const bool suppliers = module == QStringLiteral("AP");
    QVERIFY(loadAccounts(lookup, module));
    // Ties the test to the size of the demo: another number of accounts in the script needs a
    // change here and in the "last" rows, keys 300 and 200.
    QCOMPARE(lookup.rowCount(), suppliers ? 200 : 300);
    QVERIFY(pickAccount(lookup, dclink));
    QCOMPARE(lookup.fieldAsText(QStringLiteral("name")), name);

    QVERIFY(go(q, lookup, module));
    // Column 0 holds the difference. The texts are sorted before comparing, so the order of the
    // grid's rows is not tested.
    QStringList shown;
    for (int row = 0; row < q.rowCount(); ++row)
        shown << q.value(row, 0).toString();
    shown.sort();
    QCOMPARE(shown, differences);
}


QTEST_MAIN(TestDemoData)
#include "tst_demodata.moc"
