// Type-ahead over the account list: by code first, then by name, without
// regard to case, the first in list order; codes in order (as the list comes)
// and out of order; no database.

#include "frmMain/AccountSearch.h"

#include <QtTest>

namespace {

// Codes as the server orders them; one code twice, one in lower case.
const QList<QString> orderedCodes{"B1", "C0001", "C0001", "C0002", "c0003", "D9"};
// Neither codes nor names in order.
const QList<QString> codes{"C0001", "C0002", "C0003", "B1", "D9", "E1"};
const QList<QString> names{"Müller & Söhne", "Beta & Sons", "Gamma",
                           "Zed", "Ζαχαρίου Α.Ε.", "서울 무역 주식회사"};

} // namespace

class TestAccountSearch : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
};

void TestAccountSearch::find_data()
{
    QTest::addColumn<bool>("ordered");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");

    QTest::newRow("code") << false << "C0002" << 1;
    QTest::newRow("code prefix, first in list order") << false << "C00" << 0;
    QTest::newRow("code, other case") << false << "c0003" << 2;
    QTest::newRow("code before name") << false << "b" << 3;    // code B1, not "Beta"
    QTest::newRow("name") << false << "gam" << 2;
    QTest::newRow("name, other case") << false << "MÜLLER" << 0;
    QTest::newRow("name, Greek") << false << "ζαχ" << 4;
    QTest::newRow("name, Korean") << false << "서울" << 5;
    QTest::newRow("name, past four letters") << false << "beta & s" << 1;
    QTest::newRow("longer than every value") << false << "C0001 and more" << -1;
    QTest::newRow("nothing") << false << "x" << -1;
    QTest::newRow("empty") << false << "" << -1;

    QTest::newRow("ordered: first code") << true << "b" << 0;
    QTest::newRow("ordered: code twice, the first") << true << "c0001" << 1;
    QTest::newRow("ordered: prefix of several") << true << "C000" << 1;
    QTest::newRow("ordered: lower-case code") << true << "C0003" << 4;
    QTest::newRow("ordered: last code") << true << "d" << 5;
    QTest::newRow("ordered: between two codes, no name") << true << "c0000" << -1;
    QTest::newRow("ordered: after every code, a name") << true << "zed" << 3;
    QTest::newRow("ordered: before every code") << true << "a" << -1;
}

void TestAccountSearch::find()
{
    QFETCH(bool, ordered);
    QFETCH(QString, typed);
    QFETCH(int, row);
    const AccountSearch search(ordered ? orderedCodes : codes, names);
    QCOMPARE(search.find(typed), row);
    QCOMPARE(AccountSearch().find(typed), -1);
}

QTEST_GUILESS_MAIN(TestAccountSearch)
#include "tst_accountsearch.moc"
