// What the main window says beside "GO" and when it refuses to run: the status
// texts, the exact total of the differences, the module check and the name an
// export is offered under; no database.

#include "frmMain/AccountList.h"
#include "frmMain/ExportFileName.h"
#include "frmMain/ResultStatus.h"

#include <QtTest>

using ResultStatus::Finding;

namespace {

const Account mueller{"AR", "1", "C0001", "Müller & Söhne"};
const Account other{"AR", "2", "C0002", "山田商事株式会社"};

} // namespace

class TestStatusText : public QObject
{
    Q_OBJECT

private slots:
    void moduleMismatch_data();
    void moduleMismatch();
    void absoluteSum_data();
    void absoluteSum();
    void connected_data();
    void connected();
    void finding_data();
    void finding();
    void exportFileName_data();
    void exportFileName();
};

void TestStatusText::moduleMismatch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("listModule");
    QTest::addColumn<QString>("message");   // empty: "GO" runs

    const QString loadAp = "The account list holds AR accounts. Choose AP in the Module list"
                           " to load its accounts.";
    QTest::newRow("AR with the customers") << "AR" << "AR" << "";
    QTest::newRow("AP with the suppliers") << "AP" << "AP" << "";
    QTest::newRow("AP typed, customers loaded") << "AP" << "AR" << loadAp;
    QTest::newRow("ap typed, customers loaded") << "ap" << "AR" << loadAp;
    QTest::newRow("AR typed, suppliers loaded")
        << "AR" << "AP"
        << "The account list holds AP accounts. Choose AR in the Module list to load its"
           " accounts.";
    QTest::newRow("lower case of the loaded module")
        << "ar" << "AR"
        << "The Module box says \"ar\", but the account list holds AR accounts. Choose the"
           " module in the Module list.";
    QTest::newRow("unknown module")
        << "A'R" << "AR"
        << "The Module box says \"A'R\", but the account list holds AR accounts. Choose the"
           " module in the Module list.";
    QTest::newRow("empty")
        << "" << "AP"
        << "The Module box says \"\", but the account list holds AP accounts. Choose the"
           " module in the Module list.";
}

void TestStatusText::moduleMismatch()
{
    QFETCH(QString, typed);
    QFETCH(QString, listModule);
    QFETCH(QString, message);
    QCOMPARE(AccountList::moduleMismatch(typed, listModule), message);
}

void TestStatusText::absoluteSum_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("sum");

    QTest::newRow("empty") << QStringList() << "0.00";
    QTest::newRow("pairs that cancel")
        << QStringList{"250.00", "-250.00", "0.01", "-0.01", "0.00", "0.00"} << "500.02";
    QTest::newRow("one-sided, grouped")
        << QStringList{"-98000.00", "-753.09", "-29.70"} << "98,782.79";
    QTest::newRow("below one") << QStringList{"-0.01", "0.00"} << "0.01";
    QTest::newRow("leading point") << QStringList{"-.5", "+.25"} << "0.75";
    QTest::newRow("scales aligned") << QStringList{"1.5", "-0.25", "2"} << "3.75";
    QTest::newRow("whole amounts") << QStringList{"1234", "-1"} << "1,235.00";
    QTest::newRow("sub-cent digits kept") << QStringList{"0.125", "-0.5"} << "0.625";
    QTest::newRow("beyond double precision")
        << QStringList{"9999999999999999.99", "-9999999999999999.99", "0.01"}
        << "19,999,999,999,999,999.99";
    QTest::newRow("not a number") << QStringList{"1.00", "1e5"} << "";
    QTest::newRow("too long")
        << QStringList{"123456789012345678901.00"} << "";
}

void TestStatusText::absoluteSum()
{
    QFETCH(QStringList, values);
    QFETCH(QString, sum);
    QCOMPARE(ResultStatus::absoluteSum(values), sum);
}

void TestStatusText::connected_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QString>("full");

    QTest::newRow("SQL login")
        << QStringList{"DriverID=MSSQL", "SERVER=127.0.0.1", "OSAuthent=No", "User_Name=demo",
                       "Password=x", "DATABASE=DemoAccounts"}
        << "DemoAccounts\ndemo@127.0.0.1"
        << "Connected to DemoAccounts on 127.0.0.1 as demo.";
    QTest::newRow("Windows login, default database")
        << QStringList{"DriverID=MSSQL", "SERVER=db1\\LEDGER", "OSAuthent=Yes"}
        << "the login's default database\ndb1\\LEDGER, Windows login"
        << "Connected to the login's default database on db1\\LEDGER with Windows"
           " authentication.";
}

void TestStatusText::connected()
{
    QFETCH(QStringList, params);
    QFETCH(QString, brief);
    QFETCH(QString, full);
    const ResultStatus::Text text = ResultStatus::connected(params);
    QCOMPARE(text.brief, brief);
    QCOMPARE(text.full, full);
}

void TestStatusText::finding_data()
{
    QTest::addColumn<Finding>("shown");
    QTest::addColumn<std::optional<Account>>("selected");
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QString>("full");

    const Finding six{mueller, false, 6, "98,782.79", 40};
    const Finding none{mueller, false, 0, "0", 1234};
    QTest::newRow("rows")
        << six << std::optional(mueller)
        << "AR C0001 Müller & Söhne\n6 off by 98,782.79"
        << "AR C0001 Müller & Söhne: 6 transactions out of balance by 98,782.79 in all,"
           " 0.04 s.";
    QTest::newRow("one row")
        << Finding{mueller, false, 1, "0.01", 5} << std::optional(mueller)
        << "AR C0001 Müller & Söhne\n1 off by 0.01"
        << "AR C0001 Müller & Söhne: 1 transaction out of balance by 0.01 in all, 0.01 s.";
    QTest::newRow("sum not exact")
        << Finding{mueller, false, 2, {}, 5} << std::optional(mueller)
        << "AR C0001 Müller & Söhne\n2 unbalanced"
        << "AR C0001 Müller & Söhne: 2 transactions out of balance, 0.01 s.";
    QTest::newRow("no rows")
        << none << std::optional(mueller) << "AR C0001 Müller & Söhne\nallocations balance"
        << "AR C0001 Müller & Söhne: allocations balance, 1.23 s.";
    QTest::newRow("failed")
        << Finding{mueller, true, 0, {}, 0} << std::optional(mueller)
        << "AR C0001 Müller & Söhne\ncheck failed"
        << "AR C0001 Müller & Söhne: the check failed, nothing is shown.";
    QTest::newRow("another account selected")
        << six << std::optional(other)
        << "Grid: AR C0001 Müller & Söhne\nanother is selected"
        << "The grid shows AR C0001 Müller & Söhne: 6 transactions out of balance by"
           " 98,782.79 in all, 0.04 s. It is not the selected account, AR C0002"
           " 山田商事株式会社; press GO to check it.";
    QTest::newRow("same code in the other ledger")
        << none << std::optional(Account{"AP", "1", "C0001", "Müller & Söhne"})
        << "Grid: AR C0001 Müller & Söhne\nanother is selected"
        << "The grid shows AR C0001 Müller & Söhne: allocations balance, 1.23 s. It is not"
           " the selected account, AP C0001 Müller & Söhne; press GO to check it.";
    QTest::newRow("nothing selected")
        << none << std::optional<Account>()
        << "Grid: AR C0001 Müller & Söhne\nanother is selected"
        << "The grid shows AR C0001 Müller & Söhne: allocations balance, 1.23 s. No account"
           " is selected now.";
}

void TestStatusText::finding()
{
    QFETCH(Finding, shown);
    QFETCH(std::optional<Account>, selected);
    QFETCH(QString, brief);
    QFETCH(QString, full);
    const ResultStatus::Text text = ResultStatus::finding(shown, selected);
    QCOMPARE(text.brief, brief);
    QCOMPARE(text.full, full);
    // The line of the figures is kept whole; a grid of another account has none.
    QCOMPARE(text.whole, selected == shown.account ? brief.section(u'\n', 1) : QString());
}

void TestStatusText::exportFileName_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("name");

    const QStringList c0001{"DemoAccounts", mueller.module, mueller.code};
    QTest::newRow("an account's unbalanced transactions")
        << c0001 << "unbalanced" << "csv" << "DemoAccounts-AR-C0001-unbalanced.csv";
    QTest::newRow("its transactions as a workbook")
        << c0001 << "transactions" << "xlsx" << "DemoAccounts-AR-C0001-transactions.xlsx";
    QTest::newRow("one transaction's allocation rows")
        << c0001 + QStringList{"36"} << "allocations" << "csv"
        << "DemoAccounts-AR-C0001-36-allocations.csv";
    QTest::newRow("a server") << QStringList{"127.0.0.1"} << "findings" << "xlsx"
                              << "127.0.0.1-findings.xlsx";
    QTest::newRow("a server with its port") << QStringList{"127.0.0.1,1433"} << "unbalanced"
                                            << "csv" << "127.0.0.1,1433-unbalanced.csv";
    QTest::newRow("IPv6 loopback") << QStringList{"::1"} << "findings" << "xlsx"
                                   << "__1-findings.xlsx";
    QTest::newRow("named instance") << QStringList{"srv\\INST"} << "unbalanced" << "csv"
                                    << "srv_INST-unbalanced.csv";
    QTest::newRow("a scan's database") << QStringList{"Demo/Accounts:2024", "AR"}
                                       << "unbalanced" << "csv"
                                       << "Demo_Accounts_2024-AR-unbalanced.csv";
    QTest::newRow("no database, supplier, non-ASCII")
        << QStringList{"", "AP", "Ø-12"} << "unbalanced" << "csv" << "AP-Ø-12-unbalanced.csv";
    QTest::newRow("path and reserved characters")
        << QStringList{"../a\\b:c*?\"<>|\t", "AR"} << "unbalanced" << "csv"
        << "_._a_b_c_______-AR-unbalanced.csv";
    QTest::newRow("nothing to name") << QStringList() << "unbalanced" << "csv"
                                     << "unbalanced.csv";
}

void TestStatusText::exportFileName()
{
    QFETCH(QStringList, source);
    QFETCH(QString, holds);
    QFETCH(QString, suffix);
    QFETCH(QString, name);
    QCOMPARE(ExportFileName::of(source, holds, suffix), name);
}

QTEST_GUILESS_MAIN(TestStatusText)
#include "tst_statustext.moc"
