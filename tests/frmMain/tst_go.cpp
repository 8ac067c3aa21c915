// "GO": the discrepancy query run through the real stack (Query -> unixODBC ->
// FreeTDS -> TCP) against the TDS test server on 127.0.0.1.

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "frmMain/DiscrepancyQuery.h"
#include "support/AllocationServer.h"
#include "support/GoSteps.h"
#include "tdsserver/DiscrepancyOracle.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace TestSupport;
using tds::DiscrepancyOracle;

namespace {

// Runs action, which must fail with a message containing part.
[[nodiscard]] bool failsSaying(const std::function<void()> &action, const QString &part)
{
    // Only a DatabaseError counts as the expected failure; an exception of another type passes
    // through to the caller.
    try {
        action();
    } catch (const DatabaseError &error) {
        if (error.message().contains(part, Qt::CaseInsensitive))
            return true;
        // The caller sees just false in its QVERIFY, so the message that did come goes to the test
        // log.
        qWarning("wrong message: %s", qPrintable(error.message()));
        return false;
    }
    qWarning("no error; expected one saying \"%s\"", qPrintable(part));
    return false;
}

// The result row of the transaction whose cAllocs is marker; -1 when not listed.
int rowOf(const Query &q, const QString &marker)
{
    // The column is found by name, so the search doesn't depend on where cAllocs stands in the
    // result.
    const int column = q.columnIndex(QStringLiteral("cAllocs"));
    for (int row = 0; row < q.rowCount(); ++row) {
        if (q.value(row, column).toString() == marker)
            return row;
    }
    return -1;
}

// Compares by the type of the expected value. NULL matches NULL alone, never 0 or an empty text.
// Doubles may differ by less than 1e-9, since 0.1 + 0.2 gives 0.30000000000000004 where 0.3 is
// expected. The rest is compared as text, so a decimal must show its exact digits ("0.30", not
// "0.3") and a key matches whatever integer type it arrives in.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    if (expected.isNull())
        return actual.isNull();
    if (actual.isNull())
        return false;
    if (expected.typeId() == QMetaType::Double)
        return qAbs(actual.toDouble() - expected.toDouble()) < 1e-9;
    return actual.toString() == expected.toString();
}

// Copies the values out of the query, so the copy outlasts the next "GO", which replaces the rows
// of the same Query. Row order is kept and therefore counts when two copies are compared.
QList<QVariantList> allRows(const Query &q)
{
    QList<QVariantList> rows;
    for (int row = 0; row < q.rowCount(); ++row) {
        QVariantList values;
        for (int column = 0; column < q.columns().size(); ++column)
            values << q.value(row, column);
        rows << values;
    }
    return rows;
}

} // namespace

// The tests share one connection, one account list and one discrepancy query, so each "GO" works
// on objects that earlier tests have used. A test that needs another database builds its own
// Connection and queries and leaves the shared ones alone.
class TestGo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void balancedAccountShowsTitlesOnly();
    void discrepancies_data();
    void discrepancies();
    void rowsPerAccount_data();
    void rowsPerAccount();

    void batchText_data();
    void batchText();
    void goTwiceGivesSameRows();
    void anotherAccountChangesLineOne();

    void noCurrentAccount_data();
    void noCurrentAccount();
    void missingObject_data();
    void missingObject();
    void lostConnection_data();
    void lostConnection();

private:
    [[nodiscard]] bool runGo(int dclink, const QString &module);

    // Members are destroyed in reverse order: the queries go before the connection they were built
    // on, and the connection before the server it talks to.
    AllocationServer m_server;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_lookup;
    std::unique_ptr<Query> m_q;
};

void TestGo::initTestCase()
{
    m_connection = std::make_unique<Connection>();
    m_connection->setParams(m_server.params(QStringLiteral("Acc")));
    m_lookup = std::make_unique<Query>(*m_connection);
    m_q = std::make_unique<Query>(*m_connection);
    // The template is loaded once for all tests. Each "GO" puts its own account and module into
    // the text the last one left, so a value that stuck would show up in a later batch.
    DiscrepancyQuery::loadTemplate(*m_q);
}

// Runs after each data row, also when a check has failed halfway. Without it a fault still set, or
// a server still stopped, would fail the tests that follow.
void TestGo::cleanup()
{
    m_server.server.setFaults({});
    // Port 0 means the server is stopped. It must come back on the same port, because the
    // connection's parameters name that one.
    if (m_server.server.port() == 0)
        m_server.server.start(m_server.port);
}

// Loads the account list of the module, picks the account and presses "GO".
bool TestGo::runGo(int dclink, const QString &module)
{
    // The order matters: the account is picked from the loaded list, and go() reads the list's
    // current row. The first step that fails ends the chain and gives false.
    return loadAccounts(*m_lookup, module) && pickAccount(*m_lookup, dclink)
           && go(*m_q, *m_lookup, module);
}

// An account without discrepancies still gives an open result with its columns, so the grid can
// show titles over no rows.
void TestGo::balancedAccountShowsTitlesOnly()
{
    QVERIFY(runGo(10, QStringLiteral("AR")));

    QStringList names;
    for (const QueryColumn &column : m_q->columns())
        names << column.name;
    QCOMPARE(names, resultTitles);
    // Column 0 is the difference, a decimal with two places; that is why the expected rows give it
    // as text such as "0.01".
    QCOMPARE(m_q->columns().at(0).type, ColumnType::Decimal);
    QCOMPARE(m_q->columns().at(0).scale, 2);
    QCOMPARE(m_q->rowCount(), 0);

    QueryModel model;
    model.setQuery(m_q.get());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), resultTitles.size());
    for (int column = 0; column < resultTitles.size(); ++column)
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), resultTitles.at(column));
}


// A row reads: difference, then key and two amounts of the "from" side, two amounts of the "to"
// side, and the marker. The difference is the first "from" amount less the first "to" amount, to
// two places, with a missing side counted as 0. So T302 gives 10.01 - 10.00 = 0.01, and T304, with
// only -5 on the "to" side, gives 0 - (-5) = 5.00.
void TestGo::discrepancies_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("dclink");
    QTest::addColumn<QString>("marker");     // cAllocs of the transaction
    QTest::addColumn<QVariantList>("row");   // the expected row; empty: not listed

    // A default-constructed QVariant is null, so it stands for an SQL NULL in the expected rows.
    const QVariant null;
    const auto id = [](qlonglong key) { return QVariant(key); };
    const auto text = [](const char *value) { return QVariant(QString::fromLatin1(value)); };

    QTest::newRow("balanced pair") << "AR" << 10 << "T100" << QVariantList{};
    QTest::newRow("balanced split payment") << "AR" << 10 << "T103" << QVariantList{};
    QTest::newRow("allocated from, never to: whole amount")
        << "AR" << 20 << "T201"
        << QVariantList{text("120.50"), id(201), 120.5, 100.25, null, null, text("T201")};
    QTest::newRow("allocated to, never from: whole amount negative")
        << "AR" << 20 << "T200"
        << QVariantList{text("-120.50"), null, null, null, 120.5, 100.25, text("T200")};
    // The sums are 0.003 apart, which is 0.00 to two places, so the transaction isn't listed.
    QTest::newRow("sums differ below a cent (10.004 vs 10.001)")
        << "AR" << 30 << "T301" << QVariantList{};
    QTest::newRow("sub-cent mirror") << "AR" << 30 << "T300" << QVariantList{};
    QTest::newRow("a cent more allocated from")
        << "AR" << 30 << "T302"
        << QVariantList{text("0.01"), id(302), 10.01, 0.0, 10.0, 0.0, text("T302")};
    QTest::newRow("a cent more allocated to")
        << "AR" << 30 << "T303"
        << QVariantList{text("-0.01"), id(303), 10.0, 0.0, 10.01, 0.0, text("T303")};
    QTest::newRow("negative amount, one side")
        << "AR" << 30 << "T305"
        << QVariantList{text("-5.00"), id(305), -5.0, 0.0, null, null, text("T305")};
    QTest::newRow("negative amount, other side")
        << "AR" << 30 << "T304"
        << QVariantList{text("5.00"), null, null, null, -5.0, 0.0, text("T304")};
    QTest::newRow("float sum 0.1 + 0.2, one side")
        << "AR" << 40 << "T401"
        << QVariantList{text("0.30"), id(401), 0.3, 0.0, null, null, text("T401")};
    // Account 10 is balanced under AR, so this row can only appear if the module reaches the
    // statement.
    QTest::newRow("AP allocation of the same key")
        << "AP" << 10 << "T151"
        << QVariantList{text("75.25"), id(151), 75.25, 0.0, null, null, text("T151")};
}


void TestGo::discrepancies()
{
    QFETCH(QString, module);
    QFETCH(int, dclink);
    QFETCH(QString, marker);
    QFETCH(QVariantList, row);

    QVERIFY(runGo(dclink, module));
    const int found = rowOf(*m_q, marker);
    // An empty expected row means the transaction must be absent; there is nothing further to
    // compare.
    if (row.isEmpty()) {
        QCOMPARE(found, -1);
        return;
    }
    // Must come before the loop, since -1 is no row to read values from.
    QVERIFY2(found >= 0, "transaction not listed");
    for (int column = 0; column < row.size(); ++column) {
        const QVariant actual = m_q->value(found, column);
        // The message marks NULL in words, because a NULL and an empty text both print as nothing.
        QVERIFY2(sameValue(actual, row.at(column)),
                 qPrintable(QStringLiteral("%1: got \"%2\"%3, expected \"%4\"")
                                .arg(resultTitles.at(column), actual.toString(),
                                     actual.isNull() ? QStringLiteral(" (NULL)") : QString(),
                                     row.at(column).toString())));
    }
}


void TestGo::rowsPerAccount_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("dclink");
    QTest::addColumn<int>("rows");

    QTest::newRow("AR balanced, neighbours and AP ignored") << "AR" << 10 << 0;
    QTest::newRow("AP one-sided pair") << "AP" << 10 << 2;
    QTest::newRow("AR one-sided, unposted transaction drops out") << "AR" << 20 << 2;
    // The four are T302 to T305; T300 and T301 differ by less than a cent and drop out.
    QTest::newRow("AR rounding") << "AR" << 30 << 4;
}


void TestGo::rowsPerAccount()
{
    QFETCH(QString, module);
    QFETCH(int, dclink);
    QFETCH(int, rows);

    QVERIFY(runGo(dclink, module));
    QCOMPARE(m_q->rowCount(), rows);
}


// The module goes into the batch as a quoted literal with each quote inside it doubled: A'R
// becomes 'A''R', and a lone quote becomes four, two doubled inside two that enclose.
void TestGo::batchText_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("literal");   // what line 2 must carry

    QTest::newRow("AR") << "AR" << "'AR'";
    QTest::newRow("AP") << "AP" << "'AP'";
    QTest::newRow("quote inside") << "A'R" << "'A''R'";
    QTest::newRow("quote alone") << "'" << "''''";
    QTest::newRow("attempt to end the literal")
        << "'; DROP TABLE Client; --" << "'''; DROP TABLE Client; --'";
    QTest::newRow("empty") << "" << "''";
    // Ä exists in Latin-1 but U+03A9 doesn't, so a batch squeezed through Latin-1 on its way would
    // not match.
    QTest::newRow("non-ASCII") << QStringLiteral("Ä\u03a9") << QStringLiteral("'Ä\u03a9'");
}


void TestGo::batchText()
{
    QFETCH(QString, module);
    QFETCH(QString, literal);

    // The list is always that of AR and the account always 30; only go() gets the row's module, so
    // the literal is all that varies between batches.
    QVERIFY(loadAccounts(*m_lookup, QStringLiteral("AR")));
    QVERIFY(pickAccount(*m_lookup, 30));
    // Cleared after the list is loaded, so that the log holds nothing but the batch of "GO".
    m_server.server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, module));

    const QStringList batches = m_server.server.batches();
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches.first(), DiscrepancyOracle::batch("30", literal));
    // A module that no allocation carries is no error: the query still opens.
    QVERIFY(m_q->isOpen());

    // The literal held: the account list is still there.
    QVERIFY(loadAccounts(*m_lookup, QStringLiteral("AR")));
    QCOMPARE(m_lookup->rowCount(), 5);
}


// The second run starts from text already filled in by the first, and must send the same batch and
// bring the same rows in the same order.
void TestGo::goTwiceGivesSameRows()
{
    QVERIFY(runGo(30, QStringLiteral("AR")));
    const QList<QVariantList> first = allRows(*m_q);
    m_server.server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, QStringLiteral("AR")));

    QCOMPARE(m_q->rowCount(), 4);
    QCOMPARE(allRows(*m_q), first);
    QCOMPARE(m_server.server.batches(), QStringList{DiscrepancyOracle::batch("30", "'AR'")});
}


void TestGo::anotherAccountChangesLineOne()
{
    QVERIFY(runGo(20, QStringLiteral("AR")));
    // Moves within the list already loaded; the account in the next batch must come from the row
    // that is current when "GO" is pressed.
    QVERIFY(pickAccount(*m_lookup, 30));
    m_server.server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, QStringLiteral("AR")));

    QCOMPARE(m_q->sql().at(0), QStringLiteral("DECLARE @Dclink INT = 30"));
    QCOMPARE(m_server.server.batches(), QStringList{DiscrepancyOracle::batch("30", "'AR'")});
    QCOMPARE(m_q->rowCount(), 4);
    // T201 belongs to account 20, so finding it would mean rows of the earlier result were left.
    QCOMPARE(rowOf(*m_q, QStringLiteral("T201")), -1);
}


void TestGo::noCurrentAccount_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("module");   // empty: the list is never loaded

    QTest::newRow("no customers") << "NoAccounts" << "AR";
    QTest::newRow("no suppliers") << "NoAccounts" << "AP";
    QTest::newRow("account list not loaded") << "Acc" << "";
}


void TestGo::noCurrentAccount()
{
    QFETCH(QString, database);
    QFETCH(QString, module);

    QVERIFY(runGo(20, QStringLiteral("AR")));   // something in the grid first
    QVERIFY(m_q->rowCount() > 0);

    // The list under test has its own connection, while m_q stays on the shared one. That keeps
    // m_lookup usable for the last "GO" below.
    Connection connection;
    connection.setParams(m_server.params(database));
    Query lookup(connection);
    if (!module.isEmpty())
        QVERIFY(loadAccounts(lookup, module));

    m_server.server.clearLog();
    // run() is called directly because go() tells of a failure by returning false, and here the
    // message matters.
    QVERIFY(failsSaying([&] { DiscrepancyQuery::run(*m_q, lookup, QStringLiteral("AR")); },
                        QStringLiteral("No account is selected")));
    // The refusal comes before anything is sent. The earlier result is closed too, so its rows
    // can't pass for those of this press.
    QVERIFY(m_server.server.batches().isEmpty());
    QVERIFY(!m_q->isOpen());
    QCOMPARE(m_q->rowCount(), 0);

    QVERIFY(runGo(20, QStringLiteral("AR")));
    QCOMPARE(m_q->rowCount(), 2);
}


void TestGo::missingObject_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("object");   // the server's message names it

    QTest::newRow("no PostAR table") << "NoPostAR" << "PostAR";
    QTest::newRow("no allocation function") << "NoAllocs" << "_efnAllocsARAP";
}


// Loading and picking the account work in these databases; only the discrepancy batch fails, with
// an error from the server.
void TestGo::missingObject()
{
    QFETCH(QString, database);
    QFETCH(QString, object);

    Connection connection;
    connection.setParams(m_server.params(database));
    Query lookup(connection);
    Query q(connection);
    // This query is new, so it needs the template that initTestCase() gave to m_q only.
    DiscrepancyQuery::loadTemplate(q);
    QVERIFY(loadAccounts(lookup, QStringLiteral("AR")));
    QVERIFY(pickAccount(lookup, 20));

    QVERIFY(failsSaying([&] { DiscrepancyQuery::run(q, lookup, QStringLiteral("AR")); },
                        object));
    QVERIFY(!q.isOpen());
    QCOMPARE(q.rowCount(), 0);
    // The log isn't cleared in this test, so only its last entry is compared.
    QCOMPARE(m_server.server.batches().last(), DiscrepancyOracle::batch("20", "'AR'"));
}


void TestGo::lostConnection_data()
{
    QTest::addColumn<bool>("stopServer");   // else the link drops in mid-result

    QTest::newRow("server stopped and back") << true;
    QTest::newRow("connection dropped after one row") << false;
}


void TestGo::lostConnection()
{
    QFETCH(bool, stopServer);

    QVERIFY(runGo(20, QStringLiteral("AR")));
    QCOMPARE(m_q->rowCount(), 2);

    // The account has two rows. With closeAfterRows at 1 the link breaks when one has arrived, and
    // that one must not be kept as if it were the result.
    if (stopServer)
        m_server.server.stop();
    else
        m_server.server.setFaults({.closeAfterRows = 1});
    QVERIFY(!go(*m_q, *m_lookup, QStringLiteral("AR")));
    QVERIFY(!m_q->isOpen());
    QCOMPARE(m_q->rowCount(), 0);

    if (stopServer)
        QCOMPARE(m_server.server.start(m_server.port), m_server.port);
    else
        m_server.server.setFaults({});
    // Cleared here so that logins() counts only what the next "GO" needs: exactly one new login,
    // made without the test reopening the connection.
    m_server.server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, QStringLiteral("AR")));
    QCOMPARE(m_q->rowCount(), 2);
    QCOMPARE(m_server.server.logins().size(), 1);
}


// The class is declared in this .cpp, so its moc output has to be included here as well.
QTEST_MAIN(TestGo)
#include "tst_go.moc"
