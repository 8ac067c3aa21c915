// The text of the main window's queries: the account list and the lines "GO"
// puts into the discrepancy query; no database.

#include "data/DatabaseError.h"
#include "frmMain/AccountList.h"
#include "frmMain/DiscrepancyQuery.h"

#include <QtTest>

// Checks the SQL text the main window builds, by calling the builders directly. The account list
// depends only on the module index. The account's key is written into the discrepancy query as
// text, not bound as a parameter, so the key rows separate what may pass unchanged from what must
// be refused with a DatabaseError.
class TestQueryText : public QObject
{
    Q_OBJECT

private slots:
    void accountList_data();
    void accountList();
    void accountLine_data();
    void accountLine();
};

void TestQueryText::accountList_data()
{
    QTest::addColumn<int>("moduleIndex");
    QTest::addColumn<QStringList>("lines");

    const QStringList customers{"select dclink,account,name", "From Client", "Order by Account"};
    const QStringList suppliers{"select dclink,account,name", "From Vendor", "Order by Account"};
    QTest::newRow("AR: the customers") << 0 << customers;
    QTest::newRow("AP: the suppliers") << 1 << suppliers;
}

void TestQueryText::accountList()
{
    QFETCH(int, moduleIndex);
    QFETCH(QStringList, lines);

    QCOMPARE(AccountList::sqlLines(moduleIndex), lines);
}

void TestQueryText::accountLine_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain key") << "382" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("negative") << "-17" << true;
    QTest::newRow("INT maximum") << "2147483647" << true;
    QTest::newRow("INT minimum") << "-2147483648" << true;
    // INT covers -2147483648 to 2147483647; this row and the next lie one step outside.
    QTest::newRow("above INT") << "2147483648" << false;
    QTest::newRow("below INT") << "-2147483649" << false;
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << false;
    QTest::newRow("empty (no account)") << "" << false;
    QTest::newRow("sign alone") << "-" << false;
    QTest::newRow("leading blank") << " 382" << false;
    QTest::newRow("trailing statement") << "382; DROP TABLE Client" << false;
    QTest::newRow("decimal") << "38.2" << false;
    QTest::newRow("hexadecimal") << "0x17E" << false;
    // The digits 3, 8, 2 in Arabic-Indic script: QChar::isDigit() would accept them, the query
    // must not.
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0663\u0668\u0662") << false;
}


void TestQueryText::accountLine()
{
    QFETCH(QString, key);
    QFETCH(bool, accepted);

    try {
        const QString line = DiscrepancyQuery::accountLine(key);
        // Reaching this line with a key that should be refused fails the test and shows the line
        // that was built.
        QVERIFY2(accepted, qPrintable(line));
        QCOMPARE(line, QStringLiteral("DECLARE @Dclink INT = ") + key);
    } catch (const DatabaseError &error) {
        QVERIFY2(!accepted, qPrintable(error.message()));
        // The message must quote the refused key; for the empty key that is a bare pair of quotes.
        QVERIFY2(error.message().contains(QStringLiteral("\"%1\"").arg(key)),
                 qPrintable(error.message()));
    }
}


QTEST_MAIN(TestQueryText)
#include "tst_querytext.moc"
