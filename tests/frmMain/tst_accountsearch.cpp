// Type-ahead over the account list: by code first, then by name, without
// regard to case; no database.

#include "frmMain/AccountSearch.h"

#include <QtTest>

class TestAccountSearch : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
};

void TestAccountSearch::find_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");

    QTest::newRow("code") << "C0002" << 1;
    QTest::newRow("code prefix, first in list order") << "C00" << 0;
    QTest::newRow("code, other case") << "c0003" << 2;
    QTest::newRow("code before name") << "b" << 3;    // code B1 beats name "Beta"
    QTest::newRow("name") << "gam" << 2;
    QTest::newRow("name, other case") << "MÜLLER" << 0;
    QTest::newRow("name, Greek") << "ζαχ" << 4;
    QTest::newRow("name, Korean") << "서울" << 5;
    QTest::newRow("name with a blank") << "beta &" << 1;
    QTest::newRow("longer than every value") << "C0001 and more" << -1;
    QTest::newRow("nothing") << "x" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestAccountSearch::find()
{
    QFETCH(QString, typed);
    QFETCH(int, row);
    const AccountSearch search({"C0001", "C0002", "C0003", "B1", "D9", "E1"},
                               {"Müller & Söhne", "Beta & Sons", "Gamma", "Zed",
                                "Ζαχαρίου Α.Ε.", "서울 무역 주식회사"});
    QCOMPARE(search.find(typed), row);
    QCOMPARE(AccountSearch().find(typed), -1);
}

QTEST_GUILESS_MAIN(TestAccountSearch)
#include "tst_accountsearch.moc"
