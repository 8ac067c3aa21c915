// "GO": the discrepancy query run through the real stack (Query -> unixODBC ->
// FreeTDS -> TCP) against the TDS test server on 127.0.0.1.

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/TformMain.h"
#include "support/DialogDriver.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "tdsserver/TdsServer.h"

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString user = QStringLiteral("checker");
const QString password = QStringLiteral("Pa55;word");

// Each account shows one kind of case; the cAllocs texts name the transactions.
// Account 99's allocations touch account 10's keys and AP allocations share the
// key 10: neither may leak into account 10's AR result.
const QString accountsScript = QStringLiteral(R"(
INSERT INTO Client(dclink, account, name) VALUES
    (10, 'BAL01', 'Balanced Ltd'), (20, 'ONE01', 'One-sided Ltd'),
    (30, 'RND01', 'Rounding Ltd'), (40, 'ZZN40', 'Small Sums Ltd'),
    (99, 'ZZZ99', 'Neighbour Ltd');
INSERT INTO Vendor(dclink, account, name) VALUES (10, 'SUP10', 'Supplier Ltd');
INSERT INTO PostAR(AutoIdx, cAllocs) VALUES
    (100, 'T100'), (101, 'T101'), (102, 'T102'), (103, 'T103'), (150, 'T150'),
    (151, 'T151'), (200, 'T200'), (201, 'T201'), (300, 'T300'), (301, 'T301'),
    (302, 'T302'), (303, 'T303'), (304, 'T304'), (305, 'T305'), (400, 'T400'),
    (401, 'T401');
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign) VALUES
    ('AR', 10, 101, 100, 50.00, 45.00), ('AR', 10, 100, 101, 50.00, 45.00),
    ('AR', 10, 103, 102, 30.00, 0), ('AR', 10, 103, 102, 20.00, 0),
    ('AR', 10, 102, 103, 50.00, 0),
    ('AP', 10, 151, 150, 75.25, 0),
    ('AR', 99, 100, 101, 1000.00, 0),
    ('AR', 20, 201, 200, 120.50, 100.25),
    ('AR', 20, 209, 208, 7.00, 0),
    ('AR', 30, 301, 300, 10.004, 0), ('AR', 30, 300, 301, 10.001, 0),
    ('AR', 30, 303, 302, 10.00, 0), ('AR', 30, 302, 303, 10.01, 0),
    ('AR', 30, 305, 304, -5.00, 0),
    ('AR', 40, 401, 400, 0.1, 0), ('AR', 40, 401, 400, 0.2, 0);
)");

const QStringList resultTitles{
    QStringLiteral("Trandifference"), QStringLiteral("iFromRecID"),
    QStringLiteral("AllocatedTo"), QStringLiteral("ForeignAllocatedTo"),
    QStringLiteral("AllocatedFrom"), QStringLiteral("ForeignAllocatedFrom"),
    QStringLiteral("cAllocs")};

QStringList connectionParams(quint16 port, const QString &database)
{
    return {QStringLiteral("DriverID=MSSQL"),
            QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            QStringLiteral("ApplicationName=Allocation Checker"),
            QStringLiteral("OSAuthent=No"),
            QStringLiteral("User_Name=") + user,
            QStringLiteral("Password=") + password,
            QStringLiteral("MARS=yes"),
            QStringLiteral("DATABASE=") + database};
}

// Runs action; a database failure is printed and gives false.
bool succeeds(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const DatabaseError &error) {
        qWarning("%s", qPrintable(error.message()));
        return false;
    }
}

[[nodiscard]] bool loadAccounts(Query &lookup, const QString &table)
{
    return succeeds([&] {
        lookup.close();
        lookup.clearSql();
        lookup.addLine(QStringLiteral("select dclink,account,name"));
        lookup.addLine(QStringLiteral("From ") + table);
        lookup.addLine(QStringLiteral("Order by Account"));
        lookup.open();
    });
}

[[nodiscard]] bool pickAccount(Query &lookup, int dclink)
{
    const int column = lookup.columnIndex(QStringLiteral("dclink"));
    for (int row = 0; row < lookup.rowCount(); ++row) {
        if (lookup.value(row, column).toInt() == dclink) {
            lookup.setCurrentRow(row);
            return true;
        }
    }
    qWarning("account %d is not in the list", dclink);
    return false;
}

// Runs action, which must fail with a message containing part.
[[nodiscard]] bool failsSaying(const std::function<void()> &action, const QString &part)
{
    try {
        action();
    } catch (const DatabaseError &error) {
        if (error.message().contains(part, Qt::CaseInsensitive))
            return true;
        qWarning("wrong message: %s", qPrintable(error.message()));
        return false;
    }
    qWarning("no error; expected one saying \"%s\"", qPrintable(part));
    return false;
}

// Presses "GO".
[[nodiscard]] bool go(Query &q, const Query &lookup, const QString &module)
{
    return succeeds([&] { DiscrepancyQuery::run(q, lookup, module); });
}

// The batch the server must receive for an account key and a module.
QString expectedBatch(const QString &key, const QString &module)
{
    QStringList lines = DiscrepancyQuery::templateLines();
    lines[0] = QStringLiteral("DECLARE @Dclink INT = ") + key;
    lines[1] = QStringLiteral(", @MODULE CHAR(2) = ") + module;
    return lines.join(QStringLiteral("\r\n"));
}

// The result row of the transaction whose cAllocs is marker; -1 when not listed.
int rowOf(const Query &q, const QString &marker)
{
    const int column = q.columnIndex(QStringLiteral("cAllocs"));
    for (int row = 0; row < q.rowCount(); ++row) {
        if (q.value(row, column).toString() == marker)
            return row;
    }
    return -1;
}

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

// What the grid shows, row by row, cell texts joined by "|".
QStringList gridRows(const TformMain &window)
{
    QStringList rows;
    const QAbstractItemModel *model = window.wwDBGrid1->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList gridTitles(const TformMain &window)
{
    QStringList titles;
    const QAbstractItemModel *model = window.wwDBGrid1->model();
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal).toString();
    return titles;
}

int goBatches(const tds::TdsServer &server)
{
    const QStringList batches = server.batches();
    return int(std::count_if(batches.cbegin(), batches.cend(), [](const QString &batch) {
        return batch.startsWith(QStringLiteral("DECLARE @Dclink"));
    }));
}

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

class TestGo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void accountLine_data();
    void accountLine();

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

    void demoDatabase_data();
    void demoDatabase();

    void windowShowsAndKeepsTheResult();
    void windowFailure_data();
    void windowFailure();
    void windowAfterLostConnection();

private:
    [[nodiscard]] bool runGo(int dclink, const QString &module);
    TestSupport::PageValues login(const QString &database) const;

    tds::TdsServer m_server;
    quint16 m_port = 0;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_lookup;
    std::unique_ptr<Query> m_q;
};

void TestGo::initTestCase()
{
    m_port = m_server.start();
    m_server.addLogin(user, password);
    m_server.addDatabase(QStringLiteral("Acc"), accountsScript);
    m_server.addDatabase(QStringLiteral("NoAccounts"));
    m_server.addDatabase(QStringLiteral("NoPostAR"),
                         accountsScript + QStringLiteral("DROP TABLE PostAR;"));
    m_server.addDatabase(QStringLiteral("NoAllocs"),
                         accountsScript + QStringLiteral("DROP TABLE Allocs;"));

    m_connection = std::make_unique<Connection>();
    m_connection->setParams(connectionParams(m_port, QStringLiteral("Acc")));
    m_lookup = std::make_unique<Query>(*m_connection);
    m_q = std::make_unique<Query>(*m_connection);
    for (const QString &line : DiscrepancyQuery::templateLines())
        m_q->addLine(line);
}

void TestGo::cleanup()
{
    m_server.setFaults({});
    if (m_server.port() == 0)
        m_server.start(m_port);
}

// Loads the account list of the module, picks the account and presses "GO".
bool TestGo::runGo(int dclink, const QString &module)
{
    return loadAccounts(*m_lookup, module == QStringLiteral("AP") ? QStringLiteral("Vendor")
                                                                  : QStringLiteral("Client"))
           && pickAccount(*m_lookup, dclink) && go(*m_q, *m_lookup, module);
}

TestSupport::PageValues TestGo::login(const QString &database) const
{
    TestSupport::PageValues values;
    values.port = m_port;
    values.user = user;
    values.password = password;
    values.database = database;
    return values;
}

void TestGo::accountLine_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain key") << "382" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("negative") << "-17" << true;
    QTest::newRow("INT maximum") << "2147483647" << true;
    QTest::newRow("INT minimum") << "-2147483648" << true;
    QTest::newRow("above INT") << "2147483648" << false;
    QTest::newRow("below INT") << "-2147483649" << false;
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << false;
    QTest::newRow("empty (no account)") << "" << false;
    QTest::newRow("sign alone") << "-" << false;
    QTest::newRow("leading blank") << " 382" << false;
    QTest::newRow("trailing statement") << "382; DROP TABLE Client" << false;
    QTest::newRow("decimal") << "38.2" << false;
    QTest::newRow("hexadecimal") << "0x17E" << false;
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0663\u0668\u0662") << false;
}

void TestGo::accountLine()
{
    QFETCH(QString, key);
    QFETCH(bool, accepted);

    try {
        const QString line = DiscrepancyQuery::accountLine(key);
        QVERIFY2(accepted, qPrintable(line));
        QCOMPARE(line, QStringLiteral("DECLARE @Dclink INT = ") + key);
    } catch (const DatabaseError &error) {
        QVERIFY2(!accepted, qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("\"%1\"").arg(key)),
                 qPrintable(error.message()));
    }
}

void TestGo::balancedAccountShowsTitlesOnly()
{
    QVERIFY(runGo(10, QStringLiteral("AR")));

    QStringList names;
    for (const QueryColumn &column : m_q->columns())
        names << column.name;
    QCOMPARE(names, resultTitles);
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

void TestGo::discrepancies_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("dclink");
    QTest::addColumn<QString>("marker");     // cAllocs of the transaction
    QTest::addColumn<QVariantList>("row");   // the expected row; empty: not listed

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
    if (row.isEmpty()) {
        QCOMPARE(found, -1);
        return;
    }
    QVERIFY2(found >= 0, "transaction not listed");
    for (int column = 0; column < row.size(); ++column) {
        const QVariant actual = m_q->value(found, column);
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
    QTest::newRow("non-ASCII") << QStringLiteral("Ä\u03a9") << QStringLiteral("'Ä\u03a9'");
}

void TestGo::batchText()
{
    QFETCH(QString, module);
    QFETCH(QString, literal);

    QVERIFY(loadAccounts(*m_lookup, QStringLiteral("Client")));
    QVERIFY(pickAccount(*m_lookup, 30));
    m_server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, module));

    const QStringList batches = m_server.batches();
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches.first(), expectedBatch(QStringLiteral("30"), literal));
    QVERIFY(m_q->isOpen());

    // The literal held: the account list is still there.
    QVERIFY(loadAccounts(*m_lookup, QStringLiteral("Client")));
    QCOMPARE(m_lookup->rowCount(), 5);
}

void TestGo::goTwiceGivesSameRows()
{
    QVERIFY(runGo(30, QStringLiteral("AR")));
    const QList<QVariantList> first = allRows(*m_q);
    m_server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, QStringLiteral("AR")));

    QCOMPARE(m_q->rowCount(), 4);
    QCOMPARE(allRows(*m_q), first);
    QCOMPARE(m_server.batches(), QStringList{expectedBatch(QStringLiteral("30"), "'AR'")});
}

void TestGo::anotherAccountChangesLineOne()
{
    QVERIFY(runGo(20, QStringLiteral("AR")));
    QVERIFY(pickAccount(*m_lookup, 30));
    m_server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, QStringLiteral("AR")));

    QCOMPARE(m_q->sql().at(0), QStringLiteral("DECLARE @Dclink INT = 30"));
    QCOMPARE(m_server.batches(), QStringList{expectedBatch(QStringLiteral("30"), "'AR'")});
    QCOMPARE(m_q->rowCount(), 4);
    QCOMPARE(rowOf(*m_q, QStringLiteral("T201")), -1);
}

void TestGo::noCurrentAccount_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");   // empty: the list is never loaded

    QTest::newRow("no customers") << "NoAccounts" << "Client";
    QTest::newRow("no suppliers") << "NoAccounts" << "Vendor";
    QTest::newRow("account list not loaded") << "Acc" << "";
}

void TestGo::noCurrentAccount()
{
    QFETCH(QString, database);
    QFETCH(QString, table);

    QVERIFY(runGo(20, QStringLiteral("AR")));   // something in the grid first
    QVERIFY(m_q->rowCount() > 0);

    Connection connection;
    connection.setParams(connectionParams(m_port, database));
    Query lookup(connection);
    if (!table.isEmpty())
        QVERIFY(loadAccounts(lookup, table));

    m_server.clearLog();
    QVERIFY(failsSaying([&] { DiscrepancyQuery::run(*m_q, lookup, QStringLiteral("AR")); },
                        QStringLiteral("No account is selected")));
    QVERIFY(m_server.batches().isEmpty());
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

void TestGo::missingObject()
{
    QFETCH(QString, database);
    QFETCH(QString, object);

    Connection connection;
    connection.setParams(connectionParams(m_port, database));
    Query lookup(connection);
    Query q(connection);
    for (const QString &line : DiscrepancyQuery::templateLines())
        q.addLine(line);
    QVERIFY(loadAccounts(lookup, QStringLiteral("Client")));
    QVERIFY(pickAccount(lookup, 20));

    QVERIFY(failsSaying([&] { DiscrepancyQuery::run(q, lookup, QStringLiteral("AR")); },
                        object));
    QVERIFY(!q.isOpen());
    QCOMPARE(q.rowCount(), 0);
    QCOMPARE(m_server.batches().last(), expectedBatch(QStringLiteral("20"), "'AR'"));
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

    if (stopServer)
        m_server.stop();
    else
        m_server.setFaults({.closeAfterRows = 1});
    QVERIFY(!go(*m_q, *m_lookup, QStringLiteral("AR")));
    QVERIFY(!m_q->isOpen());
    QCOMPARE(m_q->rowCount(), 0);

    if (stopServer)
        QCOMPARE(m_server.start(m_port), m_port);
    else
        m_server.setFaults({});
    m_server.clearLog();
    QVERIFY(go(*m_q, *m_lookup, QStringLiteral("AR")));
    QCOMPARE(m_q->rowCount(), 2);
    QCOMPARE(m_server.logins().size(), 1);
}

void TestGo::demoDatabase_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("dclink");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("differences");   // Trandifference of each row, sorted

    const QStringList faulty{"-0.01", "-250.00", "0.00", "0.00", "0.01", "250.00"};
    QTest::newRow("first customer") << "AR" << 1 << QStringLiteral("Müller & Söhne") << faulty;
    QTest::newRow("balanced customer, Greek name")
        << "AR" << 2 << QStringLiteral("Ζαχαρίου Α.Ε.") << QStringList();
    QTest::newRow("foreign-currency customer, CJK name")
        << "AR" << 21 << QStringLiteral("山田商事株式会社 2") << faulty;
    QTest::newRow("first supplier")
        << "AP" << 1 << QStringLiteral("Ferretería Núñez") << faulty;
    QTest::newRow("last supplier, balanced")
        << "AP" << 200 << QStringLiteral("Brauerei Königsbräu 15") << QStringList();
}

// The demo the README runs: the accounts it names show discrepancies, the others none.
void TestGo::demoDatabase()
{
    QFETCH(QString, module);
    QFETCH(int, dclink);
    QFETCH(QString, name);
    QFETCH(QStringList, differences);

    static const bool loaded = [this] {
        QFile script(QStringLiteral(DEMO_SQL));
        if (!script.open(QIODevice::ReadOnly))
            return false;
        m_server.addDatabase(QStringLiteral("DemoAccounts"), QString::fromUtf8(script.readAll()));
        return true;
    }();
    QVERIFY2(loaded, DEMO_SQL);

    Connection connection;
    connection.setParams(connectionParams(m_port, QStringLiteral("DemoAccounts")));
    Query lookup(connection);
    Query q(connection);
    for (const QString &line : DiscrepancyQuery::templateLines())
        q.addLine(line);
    const bool suppliers = module == QStringLiteral("AP");
    QVERIFY(loadAccounts(lookup, suppliers ? QStringLiteral("Vendor") : QStringLiteral("Client")));
    QCOMPARE(lookup.rowCount(), suppliers ? 200 : 300);
    QVERIFY(pickAccount(lookup, dclink));
    QCOMPARE(lookup.fieldAsText(QStringLiteral("name")), name);

    QVERIFY(go(q, lookup, module));
    QStringList shown;
    for (int row = 0; row < q.rowCount(); ++row)
        shown << q.value(row, 0).toString();
    shown.sort();
    QCOMPARE(shown, differences);
}

void TestGo::windowShowsAndKeepsTheResult()
{
    TestSupport::ModalWatcher watcher;
    const auto box = watcher.closeNextMessageBox();
    TformMain window;
    TestSupport::showConnected(window, watcher, login(QStringLiteral("Acc")));
    TestSupport::chooseAccount(window, 3);   // ZZN40: 0.1 + 0.2 allocated one way
    m_server.clearLog();
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);

    QCOMPARE(m_server.batches(), QStringList{expectedBatch(QStringLiteral("40"), "'AR'")});
    QCOMPARE(gridTitles(window), resultTitles);
    QStringList shown = gridRows(window);
    shown.sort();
    QCOMPARE(shown, (QStringList{"-0.30||||0.3|0|T400", "0.30|401|0.3|0|||T401"}));
    const QModelIndex difference = window.wwDBGrid1->model()->index(0, 0);
    QVERIFY(difference.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);

    // Another account and another module leave the grid as it is.
    TestSupport::chooseAccount(window, 2);
    TestSupport::chooseModule(window, 1);
    QCOMPARE(goBatches(m_server), 1);
    QStringList kept = gridRows(window);
    kept.sort();
    QCOMPARE(kept, shown);

    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);   // AP, the one supplier
    QCOMPARE(m_server.batches().last(), expectedBatch(QStringLiteral("10"), "'AP'"));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);
    QVERIFY2(!box->seen, qPrintable(box->text));
}

void TestGo::windowFailure_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");   // how the box's text begins
    QTest::addColumn<int>("sent");          // discrepancy batches the server received

    QTest::newRow("no account") << "NoAccounts" << "No account is selected" << 0;
    QTest::newRow("no allocation function")
        << "NoAllocs" << "Invalid object name 'dbo._efnAllocsARAP'." << 1;
    QTest::newRow("no PostAR") << "NoPostAR" << "Invalid object name 'dbo.PostAR'." << 1;
}

void TestGo::windowFailure()
{
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(int, sent);

    TestSupport::ModalWatcher watcher;
    TformMain window;
    TestSupport::showConnected(window, watcher, login(database));
    m_server.clearLog();

    // Twice: the window takes the second press as it took the first.
    for (int press = 1; press <= 2; ++press) {
        const auto box = watcher.closeNextMessageBox();
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QVERIFY(box->seen);
        QVERIFY2(box->text.startsWith(message), qPrintable(box->text));
        QCOMPARE(goBatches(m_server), press * sent);
        QCOMPARE(window.wwDBGrid1->model()->rowCount(), 0);
        QCOMPARE(gridTitles(window), QStringList());
    }
}

void TestGo::windowAfterLostConnection()
{
    TestSupport::ModalWatcher watcher;
    TformMain window;
    TestSupport::showConnected(window, watcher, login(QStringLiteral("Acc")));
    TestSupport::chooseAccount(window, 1);
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);

    m_server.stop();
    const auto lost = watcher.closeNextMessageBox();
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY(lost->seen);
    QVERIFY2(!lost->text.isEmpty(), "the box says nothing");
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 0);

    QCOMPARE(m_server.start(m_port), m_port);
    const auto none = watcher.closeNextMessageBox();
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY2(!none->seen, qPrintable(none->text));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);
}

QTEST_MAIN(TestGo)
#include "tst_go.moc"
