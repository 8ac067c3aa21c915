// The logic of the scan of every account, without a database: the batch text,
// the block size, the figures, the order of a sorted grid, the texts and the
// report's sheets.

#include "data/DatabaseError.h"
#include "data/TableSortModel.h"
#include "frmMain/AccountList.h"
#include "scan/BlockPace.h"
#include "scan/BlockSize.h"
#include "scan/ScanBatch.h"
#include "scan/ScanModel.h"
#include "scan/ScanReport.h"
#include "scan/ScanText.h"
#include "tdsserver/DiscrepancyOracle.h"

#include <QtTest>

#include <algorithm>

namespace {

QList<Account> accounts(int count)
{
    QList<Account> list;
    for (int i = 1; i <= count; ++i)
        list.append({.module = QStringLiteral("AR"),
                     .key = QString::number(i * 10),
                     .code = QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0')),
                     .name = QStringLiteral("Customer %1").arg(i)});
    return list;
}

const QList<QueryColumn> resultColumns{
    {QStringLiteral("Trandifference"), ColumnType::Decimal, 2},
    {QStringLiteral("iFromRecID"), ColumnType::Integer, 0},
    {QStringLiteral("AllocatedTo"), ColumnType::Float, 0},
    {QStringLiteral("ForeignAllocatedTo"), ColumnType::Float, 0},
    {QStringLiteral("AllocatedFrom"), ColumnType::Float, 0},
    {QStringLiteral("ForeignAllocatedFrom"), ColumnType::Float, 0},
    {QStringLiteral("cAllocs"), ColumnType::Text, 0}};

ScanRow row(int account, const QString &difference, const QVariant &from = {})
{
    return {account, {difference, from, 1.5, QVariant(), 0.1 + 0.2, QVariant(), "x"}};
}

QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, column).data().toString();
    return texts;
}

} // namespace

class TestScanLogic : public QObject
{
    Q_OBJECT

private slots:
    void batchText_data();
    void batchText();
    void batchRefusesKeys_data();
    void batchRefusesKeys();
    void unusableKeysNamed();
    void blockSize_data();
    void blockSize();
    void blockSizeOverALink_data();
    void blockSizeOverALink();
    void texts();
    void modelTakesBlocksInOrder();
    void modelShowsAndSorts();
    void reportSummary();
    void reportSaysHowFar();
    void reportDetailAsTheGridShows();
};

void TestScanLogic::batchText_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("literal");
    QTest::newRow("one account") << QStringList{"382"} << "AR" << "'AR'";
    QTest::newRow("several, INT's ends among them")
        << QStringList{"7", "-2147483648", "2147483647", "+5", "7"} << "AP" << "'AP'";
    QTest::newRow("a module with a quote, as GO sends it")
        << QStringList{"1", "2"} << "A'" << "'A'''";
}

// Per account the template exactly: the test server's own copy of it says so.
void TestScanLogic::batchText()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, module);
    QFETCH(QString, literal);
    QList<Account> block;
    for (const QString &key : keys)
        block.append({.key = key, .code = QStringLiteral("A") + key});
    const QStringList lines = ScanBatch::lines(block, module);
    QCOMPARE(lines.join("\r\n"), tds::DiscrepancyOracle::batched(keys, literal));
    QCOMPARE(lines.size(), 3 + 28 * keys.size());
}

void TestScanLogic::batchRefusesKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("no key") << "";
    QTest::newRow("a statement after the key") << "1; DELETE FROM Client";
    QTest::newRow("above INT") << "2147483648";
    QTest::newRow("a decimal") << "1.5";
}

void TestScanLogic::batchRefusesKeys()
{
    QFETCH(QString, key);
    const QList<Account> block{{.key = "1", .code = "C001"}, {.key = key, .code = "C002"}};
    try {
        (void)ScanBatch::lines(block, "AR");
        QFAIL("no error");
    } catch (const DatabaseError &error) {
        QVERIFY2(error.message().contains("account C002"), qPrintable(error.message()));
    }
}

void TestScanLogic::unusableKeysNamed()
{
    QList<Account> list = accounts(9);
    QCOMPARE(AccountList::unusableKeys(list), QString());
    for (int i = 1; i < 8; ++i)
        list[i].key = i == 1 ? QString() : QStringLiteral("x%1").arg(i);
    const QString message = AccountList::unusableKeys(list);
    QVERIFY2(message.contains(u"C002 (key \"\"), C003 (key \"x2\")")
                 && message.contains(u"C006 (key \"x5\"), and 2 more")
                 && !message.contains(u"C001") && !message.contains(u"C009"),
             qPrintable(message));
}

void TestScanLogic::blockSize_data()
{
    QTest::addColumn<int>("accounts");
    QTest::addColumn<double>("roundTripMs");
    QTest::addColumn<double>("perAccountMs");
    QTest::addColumn<int>("next");
    QTest::newRow("fast: four times at most") << 10 << 0.0 << 0.5 << 40;
    QTest::newRow("about right: as many again") << 100 << 0.0 << 10.0 << 100;
    QTest::newRow("a little slow: fewer") << 100 << 5.0 << 20.0 << 50;
    QTest::newRow("very slow: a quarter at least") << 100 << 0.0 << 600.0 << 25;
    QTest::newRow("one slow account: still one") << 1 << 0.0 << 60000.0 << 1;
    QTest::newRow("no server time: the most") << 800 << 0.0 << 0.0 << BlockSize::most;
    QTest::newRow("never above the most") << 900 << 20.0 << 0.1 << BlockSize::most;
    QTest::newRow("a slow link leaves the size as it is") << 100 << 900.0 << 10.0 << 100;
    QTest::newRow("a slower link: a round trip of server time") << 100 << 2000.0 << 10.0
                                                                << 200;
    QTest::newRow("a slower link, slow accounts") << 4 << 4000.0 << 1000.0 << 4;
}

void TestScanLogic::blockSize()
{
    QFETCH(int, accounts);
    QFETCH(double, roundTripMs);
    QFETCH(double, perAccountMs);
    QFETCH(int, next);
    QCOMPARE(BlockSize::next(accounts, roundTripMs, perAccountMs), next);
}

namespace {

struct SimulatedScan
{
    double ms = 0;
    int blocks = 0;
    int middle = 0;   // the size of the block that checks the middle account
};

// A scan of accounts over a link whose every reply waits latencyMs (the login
// two of them), on a server that takes perAccountMs for each account.
SimulatedScan simulateScan(int accounts, double latencyMs, double perAccountMs)
{
    SimulatedScan scan;
    BlockPace pace;
    pace.addLogin(2 * latencyMs + 5);
    for (int first = 0; first < accounts; ++scan.blocks) {
        const int count = std::min(pace.nextSize(), accounts - first);
        const double ms = latencyMs + count * perAccountMs;
        pace.addBlock(count, ms);
        scan.ms += ms;
        if (first <= accounts / 2 && accounts / 2 < first + count)
            scan.middle = count;
        first += count;
    }
    return scan;
}

} // namespace

void TestScanLogic::blockSizeOverALink_data()
{
    QTest::addColumn<double>("latencyMs");
    QTest::addColumn<double>("perAccountMs");
    QTest::addColumn<int>("middle");
    QTest::newRow("near, light accounts") << 0.0 << 0.3 << BlockSize::most;
    QTest::newRow("near, heavy accounts") << 0.0 << 8.0 << 125;
    QTest::newRow("20 ms, light accounts") << 20.0 << 0.3 << BlockSize::most;
    QTest::newRow("400 ms, heavy accounts") << 400.0 << 8.0 << 125;
    QTest::newRow("1 s, light accounts") << 1000.0 << 0.3 << BlockSize::most;
    QTest::newRow("1 s, heavy accounts") << 1000.0 << 8.0 << 125;
    QTest::newRow("4 s, heavy accounts") << 4000.0 << 8.0 << 500;
    QTest::newRow("4 s, very heavy accounts") << 4000.0 << 900.0 << 5;
}

// However long the round trip, the scan of 10,000 accounts takes at most twice
// its time on a link without delay, plus 30 round trips.
void TestScanLogic::blockSizeOverALink()
{
    QFETCH(double, latencyMs);
    QFETCH(double, perAccountMs);
    QFETCH(int, middle);
    const SimulatedScan near = simulateScan(10000, 0, perAccountMs);
    const SimulatedScan scan = simulateScan(10000, latencyMs, perAccountMs);
    QVERIFY2(scan.ms <= 2 * near.ms + 30 * latencyMs,
             qPrintable(QStringLiteral("%1 ms in %2 blocks, %3 ms without delay")
                            .arg(scan.ms)
                            .arg(scan.blocks)
                            .arg(near.ms)));
    QCOMPARE(scan.middle, middle);
}

void TestScanLogic::texts()
{
    QCOMPARE(ScanText::duration(0), "0:00");
    QCOMPARE(ScanText::duration(65999), "1:05");
    QCOMPARE(ScanText::duration(3723000), "1:02:03");
    QCOMPARE(ScanText::timeLeft(0, 0, 100), QString());
    QCOMPARE(ScanText::timeLeft(10000, 100, 300), "about 0:30");
    QCOMPARE(ScanText::windowTitle("AP", "DemoAccounts", "127.0.0.1,1433"),
             "All AP accounts – DemoAccounts on 127.0.0.1,1433");
    const QList<Account> list = accounts(5);
    QCOMPARE(ScanText::accountRange(list, 1, 3), "C002 to C004");
    QCOMPARE(ScanText::accountRange(list, 4, 1), "C005");
    QCOMPARE(ScanText::stopped(40, 300), "Stopped after 40 of 300 accounts.");
    const QString failed = ScanText::failed(list, 1, 3, "The connection to the server was lost.");
    QVERIFY2(failed.contains("C002 to C004") && failed.contains("was lost.")
                 && failed.contains("Resume checks on from C002"),
             qPrintable(failed));
    QCOMPARE(ScanText::failed(list, 0, 5, "Login failed for user 'x'."),
             "Checking accounts C001 to C005 failed: Login failed for user 'x'.");
    QCOMPARE(ScanText::failed(list, 2, 0, "Login failed for user 'x'."),
             "Connecting to the server failed: Login failed for user 'x'.\nThe results of the"
             " 2 accounts before them are kept; Resume checks on from C003.");
}

// Only the block that starts at the first unchecked account is taken: none is
// left out or counted twice, whatever arrives late or twice.
void TestScanLogic::modelTakesBlocksInOrder()
{
    ScanModel model;
    model.setAccounts(accounts(10));
    QVERIFY(model.addBlock({0, 3, resultColumns, {row(0, "1.00"), row(0, "-1.00")}}));
    QVERIFY(!model.addBlock({0, 3, resultColumns, {row(0, "1.00")}}));       // again
    QVERIFY(!model.addBlock({4, 2, resultColumns, {}}));                     // a gap
    QVERIFY(!model.addBlock({3, 8, resultColumns, {}}));                     // past the end
    QVERIFY(model.addBlock({3, 4, resultColumns, {row(4, "0.05"), row(6, "-0.10")}}));
    QCOMPARE(model.checked(), 7);
    QCOMPARE(model.transactions(), 4);
    QCOMPARE(model.unbalancedAccounts(), 3);
    QCOMPARE(model.totalDifference(), "2.15");   // without signs: nothing cancels out
    QVERIFY(model.addBlock({7, 3, resultColumns, {}}));
    QCOMPARE(model.checked(), 10);

    model.clear();
    QCOMPARE(model.checked(), 0);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalDifference(), "0.00");
    QCOMPARE(model.accounts().size(), 10);
}

// GO's display rules; sorted by value, the account column in list order.
void TestScanLogic::modelShowsAndSorts()
{
    ScanModel model;
    QList<Account> list = accounts(3);
    list[0].code = "Z-last-by-name";
    model.setAccounts(list);
    QVERIFY(model.addBlock({0, 3, resultColumns,
                            {row(0, "10.00", 5), row(0, "-250.00"), row(2, "9.00", 7)}}));
    QCOMPARE(model.columnCount(), 9);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), "account");
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), "name");
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), "Trandifference");
    QCOMPARE(model.index(0, 6).data().toString(),   // the shortest text of the double
             "0.30000000000000004");
    QCOMPARE(model.index(1, 3).data().toString(), QString());     // NULL empty
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!model.index(0, 8).data(Qt::TextAlignmentRole).isValid());

    TableSortModel sorted(&model);
    sorted.sort(2, Qt::AscendingOrder);
    QCOMPARE(column(sorted, 2), (QStringList{"-250.00", "9.00", "10.00"}));
    sorted.sort(3, Qt::AscendingOrder);
    QCOMPARE(column(sorted, 3), (QStringList{"", "5", "7"}));
    sorted.sort(0, Qt::DescendingOrder);
    QCOMPARE(column(sorted, 0), (QStringList{"C003", "Z-last-by-name", "Z-last-by-name"}));
    QCOMPARE(model.accountOfRow(sorted.mapToSource(sorted.index(0, 0)).row()).key, "30");
}

// The figures, and the accounts by the sum of their differences' absolute
// values, largest first, equal sums in list order.
void TestScanLogic::reportSummary()
{
    ScanModel model;
    model.setAccounts(accounts(5));
    QVERIFY(model.addBlock({0, 5, resultColumns,
                            {row(0, "10.00"), row(0, "-250.00"), row(1, "0.10"), row(2, "-0.10"),
                             row(3, "-5.00"), row(3, "300.00")}}));
    const ScanFacts facts{"127.0.0.1", "DemoAccounts", "AR",
                          QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)), 65000, false};
    const WorkbookSheet sheet = ScanReport::summary(facts, model);

    QCOMPARE(sheet.name, "Summary");
    QStringList figures;
    for (const WorkbookFigure &figure : sheet.figures) {
        figures << figure.caption + u'=' + figure.value
                       + (figure.type == ColumnType::Decimal
                              ? QStringLiteral(" (%1 decimals)").arg(figure.scale)
                              : QString());
    }
    QCOMPARE(figures, (QStringList{"Server=127.0.0.1",
                                   "Database=DemoAccounts",
                                   "Module=AR",
                                   "Started=2026-12-15 09:30:05",
                                   "Time taken=1:05",
                                   "Accounts in the list=5 (0 decimals)",
                                   "Accounts checked=5 (0 decimals)",
                                   "Accounts with unbalanced transactions=4 (0 decimals)",
                                   "Unbalanced transactions=6 (0 decimals)",
                                   "Out-of-balance total=565.20 (2 decimals)",
                                   "Stopped=no, every account was checked"}));
    QStringList titles;
    for (const QueryColumn &column : sheet.columns)
        titles << column.name;
    QCOMPARE(titles, (QStringList{"Account", "Name", "Transactions", "Out-of-balance total"}));
    QCOMPARE(sheet.columns.at(2).type, ColumnType::Decimal);
    QCOMPARE(sheet.columns.at(3).scale, 2);
    QList<QStringList> rows;
    for (int r = 0; r < sheet.rows; ++r)
        rows.append({sheet.text(r, 0), sheet.text(r, 1), sheet.text(r, 2), sheet.text(r, 3)});
    QCOMPARE(rows, (QList<QStringList>{{"C004", "Customer 4", "2", "305.00"},
                                       {"C001", "Customer 1", "2", "260.00"},
                                       {"C002", "Customer 2", "1", "0.10"},
                                       {"C003", "Customer 3", "1", "0.10"}}));
}

void TestScanLogic::reportSaysHowFar()
{
    ScanModel model;
    model.setAccounts(accounts(5));
    const auto stopped = [&model](const ScanFacts &facts) {
        return ScanReport::summary(facts, model).figures.constLast().value;
    };
    QCOMPARE(stopped({}), "not started");
    QCOMPARE(ScanReport::summary({}, model).rows, 0);
    QVERIFY(model.addBlock({0, 2, resultColumns, {}}));
    const QDateTime started = QDateTime::currentDateTime();
    QCOMPARE(stopped({"s", "d", "AR", started, 10, true}),
             "still running: 2 of 5 accounts checked so far");
    QCOMPARE(stopped({"s", "d", "AR", started, 10, false}), "yes, after 2 of 5 accounts");
}

// The grid's sheet: its columns typed by the query's, the account and name text,
// the rows in the grid's order.
void TestScanLogic::reportDetailAsTheGridShows()
{
    ScanModel model;
    model.setAccounts(accounts(3));
    QVERIFY(model.addBlock({0, 3, resultColumns, {row(0, "10.00", 5), row(2, "-250.00")}}));
    TableSortModel sorted(&model);
    sorted.sort(2, Qt::AscendingOrder);
    const QList<WorkbookSheet> sheets =
        ScanReport::sheets({"s", "d", "AP", {}, 0, false}, model, sorted);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.at(0).name, "Summary");
    const WorkbookSheet &detail = sheets.at(1);
    QCOMPARE(detail.name, "All AP accounts");
    QCOMPARE(detail.rows, 2);
    QCOMPARE(detail.columns.size(), 9);
    QCOMPARE(detail.columns.at(0).name, "account");
    QCOMPARE(detail.columns.at(0).type, ColumnType::Text);
    QCOMPARE(detail.columns.at(2).type, ColumnType::Decimal);
    QCOMPARE(detail.columns.at(2).scale, 2);
    QCOMPARE(detail.columns.at(3).type, ColumnType::Integer);
    QCOMPARE(detail.columns.at(4).type, ColumnType::Float);
    QCOMPARE(detail.text(0, 0), "C003");
    QCOMPARE(detail.text(0, 2), "-250.00");
    QCOMPARE(detail.text(1, 3), "5");
}

QTEST_GUILESS_MAIN(TestScanLogic)
#include "tst_scanlogic.moc"
