// The logic of the scan of every account, without a database: the batch text,
// the block size, the model of one pair and of several, the figures and progress,
// the running time, the order of a sorted grid, the texts and the report's sheets.

#include "data/DatabaseError.h"
#include "data/TableSortModel.h"
#include "frmMain/AccountList.h"
#include "scan/BlockPace.h"
#include "scan/BlockSize.h"
#include "scan/RunClock.h"
#include "scan/ScanBatch.h"
#include "scan/ScanFigures.h"
#include "scan/ScanModel.h"
#include "scan/ScanReport.h"
#include "scan/ScanText.h"
#include "tdsserver/DiscrepancyOracle.h"

#include <QtTest>

#include <algorithm>

namespace {

// The account at index i gets key (i + 1) * 10 and code C followed by i + 1 in three digits, so
// list order and code order agree. accounts(3) gives C001 to C003 with keys 10, 20 and 30; the
// tests below depend on these values.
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

// In the order in which row() fills its values. The model puts its own columns in front, two for
// one pair and four for several, so Trandifference is model column 2 or 4 and iFromRecID column 3
// or 5.
const QList<QueryColumn> resultColumns{
    {QStringLiteral("Trandifference"), ColumnType::Decimal, 2},
    {QStringLiteral("iFromRecID"), ColumnType::Integer, 0},
    {QStringLiteral("AllocatedTo"), ColumnType::Float, 0},
    {QStringLiteral("ForeignAllocatedTo"), ColumnType::Float, 0},
    {QStringLiteral("AllocatedFrom"), ColumnType::Float, 0},
    {QStringLiteral("ForeignAllocatedFrom"), ColumnType::Float, 0},
    {QStringLiteral("cAllocs"), ColumnType::Text, 0}};

// The account is its index in the pair's whole list, not its offset in the block: a block of four
// accounts from index 3 carries row(4) and row(6). Without a third argument iFromRecID is NULL.
ScanRow row(int account, const QString &difference, const QVariant &from = {})
{
    // The difference stays text, so its two decimals survive as written. 0.1 + 0.2 is a double
    // whose shortest exact text needs 17 digits, which modelShowsAndSorts checks; the null
    // QVariants stand for NULL cells.
    return {account, {difference, from, 1.5, QVariant(), 0.1 + 0.2, QVariant(), "x"}};
}

// A model of one pair (DemoAccounts AR) with these accounts.
void onePair(ScanModel &model, const QList<Account> &list)
{
    // The pairs come first, since setAccounts names a pair by its index. Calling this again on a
    // model in use starts it over, which modelTakesBlocksInOrder relies on.
    model.setPairs({{QStringLiteral("DemoAccounts"), QStringLiteral("AR")}});
    model.setAccounts(0, list);
}

// Reads the display text in the order of the model passed in, so the same helper shows the source
// order of a ScanModel and the sorted order of a TableSortModel. A NULL cell gives an empty
// string.
QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, column).data().toString();
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test, and one with a _data partner once per row of that
// partner's table. The tests share no members: each builds its own model, list or clock, so they
// can run in any order or alone.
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
    void pairTexts();
    void windowTitle_data();
    void windowTitle();
    void modelTakesBlocksInOrder();
    void modelShowsAndSorts();
    void modelOfSeveralPairs();
    void figures_data();
    void figures();
    void runClock();
    void reportSummary();
    void reportSaysHowFar();
    void pairReportSaysHowFar_data();
    void pairReportSaysHowFar();
    void reportDetailAsTheGridShows();
};

void TestScanLogic::batchText_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("literal");
    QTest::newRow("one account") << QStringList{"382"} << "AR" << "'AR'";
    // The 7 comes twice on purpose: a repeated key must give its own statements again, not be
    // merged. "+5" shows that a sign is accepted.
    QTest::newRow("several, INT's ends among them")
        << QStringList{"7", "-2147483648", "2147483647", "+5", "7"} << "AP" << "'AP'";
    // The module is passed raw and the batch must double its quote: A' becomes the literal 'A'''.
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
    // The code takes no part in the comparison of the text, only the key and the module do.
    for (const QString &key : keys)
        block.append({.key = key, .code = QStringLiteral("A") + key});
    const QStringList lines = ScanBatch::lines(block, module);
    QCOMPARE(lines.join("\r\n"), tds::DiscrepancyOracle::batched(keys, literal));
    // Three lines are common to the batch and 28 belong to each account: one key gives 31 lines,
    // the five keys of the second row 143.
    QCOMPARE(lines.size(), 3 + 28 * keys.size());
}

void TestScanLogic::batchRefusesKeys_data()
{
    // Keys that are not a whole number in INT's range. 2147483648 is one above the largest INT;
    // the largest itself is accepted in batchText_data.
    QTest::addColumn<QString>("key");
    QTest::newRow("no key") << "";
    QTest::newRow("a statement after the key") << "1; DELETE FROM Client";
    QTest::newRow("above INT") << "2147483648";
    QTest::newRow("a decimal") << "1.5";
}

void TestScanLogic::batchRefusesKeys()
{
    QFETCH(QString, key);
    // The bad key stands second, behind a good one, so the test fails if only the first account of
    // a block is examined or if the message names the block's first account.
    const QList<Account> block{{.key = "1", .code = "C001"}, {.key = key, .code = "C002"}};
    try {
        (void)ScanBatch::lines(block, "AR");
        // Reached if lines() accepted the key; QFAIL records the failure and returns from the
        // test.
        QFAIL("no error");
    } catch (const DatabaseError &error) {
        QVERIFY2(error.message().contains("account C002"), qPrintable(error.message()));
    }
}

void TestScanLogic::unusableKeysNamed()
{
    // Of nine accounts the seven at indexes 1 to 7, C002 to C008, get unusable keys. The message
    // names the first five of them and counts the other two, while the good ones at both ends,
    // C001 and C009, stay out of it.
    QList<Account> list = accounts(9);
    // An empty text means that every key is usable.
    QCOMPARE(AccountList::unusableKeys(list), QString());
    // Index 1 gets an empty key, which the message must still show, as (key ""); the others get x2
    // to x7.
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
    // The expected sizes fit one rule: as many accounts as fill 1000 ms of server time, or one
    // round trip if that is longer, but at most four times and at least a quarter of the last
    // size, and never above BlockSize::most.
    QTest::addColumn<int>("accounts");
    QTest::addColumn<double>("roundTripMs");
    QTest::addColumn<double>("perAccountMs");
    QTest::addColumn<int>("next");
    // 1000 / 0.5 would be 2000 accounts, but one step may grow the block to 4 * 10 = 40 at most.
    QTest::newRow("fast: four times at most") << 10 << 0.0 << 0.5 << 40;
    QTest::newRow("about right: as many again") << 100 << 0.0 << 10.0 << 100;
    // 1000 / 20 = 50, which is within a quarter and four times of 100; the round trip of 5 ms is
    // too short to matter.
    QTest::newRow("a little slow: fewer") << 100 << 5.0 << 20.0 << 50;
    // 1000 / 600 is less than two accounts, but one step may shrink the block to 100 / 4 = 25 at
    // the lowest.
    QTest::newRow("very slow: a quarter at least") << 100 << 0.0 << 600.0 << 25;
    // A quarter of one account would be none; the size must stay at 1 or the scan could not go on.
    QTest::newRow("one slow account: still one") << 1 << 0.0 << 60000.0 << 1;
    // A time of zero per account must not end in a division by zero; the size grows until the cap
    // holds it.
    QTest::newRow("no server time: the most") << 800 << 0.0 << 0.0 << BlockSize::most;
    QTest::newRow("never above the most") << 900 << 20.0 << 0.1 << BlockSize::most;
    // A round trip of 900 ms is still under 1000 ms, so 1000 / 10 = 100 remains the size.
    QTest::newRow("a slow link leaves the size as it is") << 100 << 900.0 << 10.0 << 100;
    // With a round trip of 2000 ms the aim rises to 2000 ms of server time: 2000 / 10 = 200
    // accounts.
    QTest::newRow("a slower link: a round trip of server time") << 100 << 2000.0 << 10.0
                                                                << 200;
    // 4000 / 1000 = 4: the longer aim of a slow link does not enlarge blocks whose accounts
    // already fill it.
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
    // The sum of the blocks' times; the login is told to the pace but not added here.
    double ms = 0;
    int blocks = 0;
    int middle = 0;   // the size of the block that checks the middle account
};

// A scan of accounts over a link whose every reply waits latencyMs (the login
// two of them), on a server that takes perAccountMs for each account.
SimulatedScan simulateScan(int accounts, double latencyMs, double perAccountMs)
{
    // Runs on computed times, without waiting, so ten thousand accounts cost the test next to
    // nothing.
    SimulatedScan scan;
    BlockPace pace;
    // Comes before the first nextSize(), so that the pace has heard of the link's delay before it
    // chooses a block.
    pace.addLogin(2 * latencyMs + 5);
    for (int first = 0; first < accounts; ++scan.blocks) {
        // The last block is cut to the accounts that are left. nextSize() must return at least 1,
        // or first would stand still and the loop would not end.
        const int count = std::min(pace.nextSize(), accounts - first);
        const double ms = latencyMs + count * perAccountMs;
        // The pace is told the total alone and has to tell waiting from server time itself: 125
        // accounts of 8 ms over a 400 ms link report 1400 ms, of which 1000 are the server's.
        pace.addBlock(count, ms);
        scan.ms += ms;
        // The block covers first up to but not including first + count, so exactly one block
        // matches. Of 10,000 accounts the middle one is index 5000, late enough for the size to
        // have settled.
        if (first <= accounts / 2 && accounts / 2 < first + count)
            scan.middle = count;
        first += count;
    }
    return scan;
}

} // namespace

void TestScanLogic::blockSizeOverALink_data()
{
    // The column middle is the settled block size. For light accounts 1000 / 0.3 is about 3333, so
    // the cap decides; for heavy ones 1000 / 8 = 125 as long as the round trip is no longer than a
    // second.
    QTest::addColumn<double>("latencyMs");
    QTest::addColumn<double>("perAccountMs");
    QTest::addColumn<int>("middle");
    QTest::newRow("near, light accounts") << 0.0 << 0.3 << BlockSize::most;
    QTest::newRow("near, heavy accounts") << 0.0 << 8.0 << 125;
    QTest::newRow("20 ms, light accounts") << 20.0 << 0.3 << BlockSize::most;
    QTest::newRow("400 ms, heavy accounts") << 400.0 << 8.0 << 125;
    QTest::newRow("1 s, light accounts") << 1000.0 << 0.3 << BlockSize::most;
    QTest::newRow("1 s, heavy accounts") << 1000.0 << 8.0 << 125;
    // 4000 / 8 = 500. Blocks of 125 would need 80 round trips, 320 s of waiting on top of 80 s of
    // server time, above the limit of 2 * 80 + 30 * 4 = 280 s; 500 needs about 20 trips, or 80 s.
    QTest::newRow("4 s, heavy accounts") << 4000.0 << 8.0 << 500;
    // 4000 / 900 is about 4.4 and the expected block is 5, whose 4500 ms of server time cover the
    // round trip.
    QTest::newRow("4 s, very heavy accounts") << 4000.0 << 900.0 << 5;
}

// However long the round trip, the scan of 10,000 accounts takes at most twice
// its time on a link without delay, plus 30 round trips.
void TestScanLogic::blockSizeOverALink()
{
    QFETCH(double, latencyMs);
    QFETCH(double, perAccountMs);
    QFETCH(int, middle);
    // Without latency the sum is accounts * perAccountMs however the blocks are cut, 80,000 ms at
    // 8 ms each, so it is a fixed measure for the delayed scan.
    const SimulatedScan near = simulateScan(10000, 0, perAccountMs);
    const SimulatedScan scan = simulateScan(10000, latencyMs, perAccountMs);
    // The 30 round trips leave room for the small blocks at the start, before the size has grown.
    // For 1 s and 8 ms the limit is 2 * 80 + 30 = 190 s.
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
    // Whole seconds are cut off, not rounded: 65,999 ms is still 1:05.
    QCOMPARE(ScanText::duration(65999), "1:05");
    QCOMPARE(ScanText::duration(3723000), "1:02:03");
    // With nothing checked there is no pace to reckon with, so the text is empty.
    QCOMPARE(ScanText::timeLeft(0, 0, 100), QString());
    // The third argument is the accounts still to check, not the total: 10,000 ms / 100 accounts *
    // 300 = 30 s.
    QCOMPARE(ScanText::timeLeft(10000, 100, 300), "about 0:30");
    const QList<Account> list = accounts(5);
    // Takes the index of the first account and a count: index 1 and three accounts end at index 3,
    // C004. A count of 1 gives the code alone.
    QCOMPARE(ScanText::accountRange(list, 1, 3), "C002 to C004");
    QCOMPARE(ScanText::accountRange(list, 4, 1), "C005");
    QCOMPARE(ScanText::stopped(40, 300), "Stopped after 40 of 300 accounts.");
    // A block that failed counts as unchecked as a whole, so Resume starts again at its first
    // account, not behind it.
    const QString failed = ScanText::failed(list, 1, 3, "The connection to the server was lost.");
    QVERIFY2(failed.contains("C002 to C004") && failed.contains("was lost.")
                 && failed.contains("Resume checks on from C002"),
             qPrintable(failed));
    // At index 0 there are no earlier results, so the sentence about kept results and Resume is
    // left out.
    QCOMPARE(ScanText::failed(list, 0, 5, "Login failed for user 'x'."),
             "Checking accounts C001 to C005 failed: Login failed for user 'x'.");
    // A count of 0 means that no block was under way: the text blames the connection and names no
    // accounts. The index still says how many are kept, two, and where Resume goes on, C003.
    QCOMPARE(ScanText::failed(list, 2, 0, "Login failed for user 'x'."),
             "Connecting to the server failed: Login failed for user 'x'.\nThe results of the"
             " 2 accounts before them are kept; Resume checks on from C003.");
}

// One pair speaks of its accounts, several of the pair too.
void TestScanLogic::pairTexts()
{
    using PairState = PairSummary::State;
    PairSummary demo{.database = "DemoAccounts", .module = "AR", .listed = true,
                     .accounts = 300, .checked = 300, .state = PairState::Done};
    PairSummary trading{.database = "DemoTrading", .module = "AP", .listed = true,
                        .accounts = 80, .checked = 40, .state = PairState::Stopped};
    // Not listed and without accounts, as a pair that was skipped before its list was read.
    PairSummary payroll{.database = "Payroll", .module = "AR", .state = PairState::Skipped,
                        .reason = "not an accounting database"};
    QCOMPARE(ScanText::finished({demo}, 7000), "All 300 accounts checked in 0:07.");
    // With more than one pair the sentence counts pairs by their state instead of accounts.
    QCOMPARE(ScanText::finished({demo, payroll}, 7000),
             "All 2 pairs checked in 0:07: 1 done, 1 skipped.");
    // The index counts from 0 and the text from 1. An index equal to the number of pairs means
    // that none is current, which gives "3 pairs".
    QCOMPARE(ScanText::pairProgress(1, {demo, trading, payroll}), "Pair 2 of 3: DemoTrading AP");
    QCOMPARE(ScanText::pairProgress(3, {demo, trading, payroll}), "3 pairs");
    QCOMPARE(ScanText::stopped({trading}, 0), "Stopped after 40 of 80 accounts.");
    QCOMPARE(ScanText::stopped({demo, trading}, 1),
             "Stopped in DemoTrading AP after 40 of 80 accounts.");
    // A database's name is written as it is, whatever it holds.
    PairSummary odd = trading;
    // Were the texts built by chained arg() calls, the name's own %1 and %2 would be filled by
    // later values; the tags must come through as plain characters too.
    odd.database = QStringLiteral("%1<b>x</b>%2");
    QCOMPARE(ScanText::stopped({demo, odd}, 1),
             "Stopped in %1<b>x</b>%2 AP after 40 of 80 accounts.");
    QCOMPARE(ScanText::pairProgress(1, {demo, odd}), "Pair 2 of 2: %1<b>x</b>%2 AP");
    const QList<Account> list = accounts(5);
    QCOMPARE(ScanText::failed({trading}, 0, list, 0, 5, "Lost."),
             "Checking accounts C001 to C005 failed: Lost.");
    // The same failure as above, with the pair's name in front because there are two pairs.
    QCOMPARE(ScanText::failed({demo, trading}, 1, list, 0, 5, "Lost."),
             "DemoTrading AP: Checking accounts C001 to C005 failed: Lost.");
}

void TestScanLogic::windowTitle_data()
{
    QTest::addColumn<QList<ScanPair>>("pairs");
    QTest::addColumn<QString>("title");
    // The database is named while there is just one, whatever the number of modules; from two on
    // their count takes its place.
    QTest::newRow("one database, one module")
        << QList<ScanPair>{{"DemoAccounts", "AP"}}
        << "All AP accounts – DemoAccounts on 127.0.0.1,1433";
    QTest::newRow("one database, both modules")
        << QList<ScanPair>{{"DemoAccounts", "AR"}, {"DemoAccounts", "AP"}}
        << "All AR and AP accounts – DemoAccounts on 127.0.0.1,1433";
    QTest::newRow("three databases, one module")
        << QList<ScanPair>{{"A", "AR"}, {"B", "AR"}, {"C", "AR"}}
        << "All AR accounts – 3 databases on 127.0.0.1,1433";
    // Four pairs but two databases: databases and modules are each counted once.
    QTest::newRow("two databases, both modules")
        << QList<ScanPair>{{"A", "AR"}, {"A", "AP"}, {"B", "AR"}, {"B", "AP"}}
        << "All AR and AP accounts – 2 databases on 127.0.0.1,1433";
}

void TestScanLogic::windowTitle()
{
    QFETCH(QList<ScanPair>, pairs);
    QFETCH(QString, title);
    QCOMPARE(ScanText::windowTitle(pairs, "127.0.0.1,1433"), title);
}

// Only the block that starts at the first unchecked account is taken: none is
// left out or counted twice, whatever arrives late or twice.
void TestScanLogic::modelTakesBlocksInOrder()
{
    ScanModel model;
    onePair(model, accounts(10));
    // A block is its first account's index, its number of accounts, the columns and the rows.
    // After this one three accounts are checked, so the next block must start at index 3.
    QVERIFY(model.addBlock(0, {0, 3, resultColumns, {row(0, "1.00"), row(0, "-1.00")}}));
    QVERIFY(!model.addBlock(0, {0, 3, resultColumns, {row(0, "1.00")}}));       // again
    QVERIFY(!model.addBlock(0, {4, 2, resultColumns, {}}));                     // a gap
    QVERIFY(!model.addBlock(0, {3, 8, resultColumns, {}}));                     // past the end
    QVERIFY(!model.addBlock(1, {3, 1, resultColumns, {}}));                     // no such pair
    // Accepted at index 3, which shows that the four refused blocks above did not move the
    // position.
    QVERIFY(model.addBlock(0, {3, 4, resultColumns, {row(4, "0.05"), row(6, "-0.10")}}));
    QCOMPARE(model.checked(0), 7);
    // Two rows from each accepted block; the row of the repeated block is not among them.
    QCOMPARE(model.transactions(0), 4);
    // Accounts 0, 4 and 6: the two rows of account 0 make one unbalanced account.
    QCOMPARE(model.unbalancedAccounts(0), 3);
    QCOMPARE(model.totalDifference(0), "2.15");   // without signs: nothing cancels out
    // A block without rows still counts its accounts as checked, 7 + 3 = 10; otherwise a balanced
    // stretch would hold up the scan.
    QVERIFY(model.addBlock(0, {7, 3, resultColumns, {}}));
    QCOMPARE(model.checked(0), 10);

    // Started over: nothing checked, no rows, no total.
    onePair(model, accounts(10));
    QCOMPARE(model.checked(0), 0);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalDifference(0), "0.00");
    QCOMPARE(model.accounts(0).size(), 10);
}

// GO's display rules; sorted by value, the account column in list order.
void TestScanLogic::modelShowsAndSorts()
{
    ScanModel model;
    QList<Account> list = accounts(3);
    // The first account of the list gets the code that would sort last as text, so that sorting by
    // list order and by text give different results below.
    list[0].code = "Z-last-by-name";
    onePair(model, list);
    QVERIFY(model.addBlock(0, {0, 3, resultColumns,
                               {row(0, "10.00", 5), row(0, "-250.00"), row(2, "9.00", 7)}}));
    // Account and name, then the seven result columns.
    QCOMPARE(model.columnCount(), 9);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), "account");
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), "name");
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), "Trandifference");
    QCOMPARE(model.index(0, 6).data().toString(),   // the shortest text of the double
             "0.30000000000000004");
    QCOMPARE(model.index(1, 3).data().toString(), QString());     // NULL empty
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    // Column 8 is cAllocs, a text, which leaves the alignment to the view.
    QVERIFY(!model.index(0, 8).data(Qt::TextAlignmentRole).isValid());

    TableSortModel sorted(&model);
    sorted.sort(2, Qt::AscendingOrder);
    // By value: as text "10.00" would come before "9.00". The two signs sort as numbers as well.
    QCOMPARE(column(sorted, 2), (QStringList{"-250.00", "9.00", "10.00"}));
    sorted.sort(3, Qt::AscendingOrder);
    // NULL sorts below every number.
    QCOMPARE(column(sorted, 3), (QStringList{"", "5", "7"}));
    sorted.sort(0, Qt::DescendingOrder);
    // Descending list order puts index 2 first and the two rows of index 0 last; descending by
    // text would begin with Z.
    QCOMPARE(column(sorted, 0), (QStringList{"C003", "Z-last-by-name", "Z-last-by-name"}));
    // accountOfRow takes the model's own row, so a row of the sorted view must go through
    // mapToSource first; without it the wrong account would be read.
    QCOMPARE(model.accountOfRow(sorted.mapToSource(sorted.index(0, 0)).row()).key, "30");
    QCOMPARE(model.transactionOfRow(0), std::optional<qint64>(5));
    QCOMPARE(model.transactionOfRow(1), std::nullopt);   // no iFromRecID
}

// Several pairs: database and module lead, each pair's rows together in the order
// of the pairs, whichever pair's block came last.
void TestScanLogic::modelOfSeveralPairs()
{
    ScanModel model;
    model.setPairs({{"First", "AR"}, {"Second", "AP"}});
    // Until the first block brings the result's columns, the model has just its four leading ones.
    QCOMPARE(model.columnCount(), 4);
    model.setAccounts(0, accounts(3));
    model.setAccounts(1, accounts(2));
    // The second pair's block arrives first on purpose: the first pair's rows must then be
    // inserted above it, not appended.
    QVERIFY(model.addBlock(1, {0, 2, resultColumns, {row(1, "7.00", 9)}}));
    QCOMPARE(model.columnCount(), 4 + resultColumns.size());
    QVERIFY(model.addBlock(0, {0, 3, resultColumns, {row(0, "1.00"), row(2, "-2.50", 4)}}));
    QStringList titles;
    for (int c = 0; c < 5; ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"database", "module", "account", "name", "Trandifference"}));
    QCOMPARE(column(model, 0), (QStringList{"First", "First", "Second"}));
    QCOMPARE(column(model, 1), (QStringList{"AR", "AR", "AP"}));
    // The row's account index is looked up in its own pair's list: index 1 of Second is C002,
    // index 2 of First is C003.
    QCOMPARE(column(model, 2), (QStringList{"C001", "C003", "C002"}));
    QCOMPARE(column(model, 4), (QStringList{"1.00", "-2.50", "7.00"}));
    QCOMPARE(model.differenceColumn(), 4);
    QCOMPARE(model.pairOfRow(2), 1);
    QCOMPARE(model.accountOfRow(1).code, "C003");
    QCOMPARE(model.transactionOfRow(2), std::optional<qint64>(9));
    // Each pair has its own total of absolute values: 1.00 + 2.50 = 3.50.
    QCOMPARE(model.totalDifference(0), "3.50");
    QCOMPARE(model.totalDifference(1), "7.00");
    QCOMPARE(TableModel::columnOf(model, 4).type, ColumnType::Decimal);

    TableSortModel sorted(&model);
    sorted.sort(4, Qt::DescendingOrder);
    QCOMPARE(column(sorted, 4), (QStringList{"7.00", "1.00", "-2.50"}));
    sorted.sort(2, Qt::AscendingOrder);   // each pair's list order, pair by pair's place
    // The place in the list outranks the pair: C002 is index 1 in Second and so stands between
    // First's indexes 0 and 2.
    QCOMPARE(column(sorted, 2), (QStringList{"C001", "C002", "C003"}));
}

void TestScanLogic::figures_data()
{
    using PairState = PairSummary::State;
    const auto pair = [](PairState state, bool listed, int accounts, int checked) {
        PairSummary summary;
        summary.state = state;
        summary.listed = listed;
        summary.accounts = accounts;
        summary.checked = checked;
        return summary;
    };
    QTest::addColumn<QList<PairSummary>>("pairs");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("perMille");
    QTest::newRow("one list, half checked")
        << QList{pair(PairState::Checking, true, 300, 150)} << 300.0 << 500;
    // The two lists read hold 300 and 100, 200 on average, so the third pair is taken for 200: 600
    // expected, 300 checked, 500 per mille.
    QTest::newRow("lists to come count as the read ones on average")
        << QList{pair(PairState::Done, true, 300, 300), pair(PairState::Checking, true, 100, 0),
                 pair(PairState::Waiting, false, 0, 0)}
        << 600.0 << 500;
    // The skipped pair adds the 0 it checked, not its 80 accounts, and stays out of the average:
    // 300 + 0 + 300 for the waiting pair = 600.
    QTest::newRow("a skipped pair counts what it checked")
        << QList{pair(PairState::Done, true, 300, 300),
                 pair(PairState::Skipped, true, 80, 0), pair(PairState::Waiting, false, 0, 0)}
        << 600.0 << 500;
    // -1 means unknown for both figures, as there is no list to take an average from.
    QTest::newRow("no list known yet") << QList{pair(PairState::Checking, false, 0, 0),
                                                pair(PairState::Waiting, false, 0, 0)}
                                       << -1.0 << -1;
    // Nothing expected counts as complete, 1000 per mille, in place of a division by zero.
    QTest::newRow("empty lists") << QList{pair(PairState::Done, true, 0, 0)} << 0.0 << 1000;
}

void TestScanLogic::figures()
{
    QFETCH(QList<PairSummary>, pairs);
    QFETCH(double, expected);
    QFETCH(int, perMille);
    const ScanFigures figures = ScanFigures::of(pairs);
    QCOMPARE(figures.expected, expected);
    QCOMPARE(figures.perMille(), perMille);
}

// The spans between start and stop add up; the time stopped between them does not.
void TestScanLogic::runClock()
{
    qint64 now = 1000;
    // The clock asks this function for the time and the lambda holds now by reference, so the test
    // moves time by adding to now and needs no waiting.
    RunClock clock([&now] { return now; });
    QCOMPARE(clock.elapsedMs(), 0);
    clock.start();
    now += 300;
    clock.start();   // already running: the span goes on
    QCOMPARE(clock.spanMs(), 300);
    clock.stop();
    now += 60000;   // stopped a minute
    QCOMPARE(clock.elapsedMs(), 300);
    // A stopped clock has no current span, while the elapsed sum keeps its 300 ms.
    QCOMPARE(clock.spanMs(), 0);
    clock.start();
    now += 200;
    // 300 + 200: the minute between stop and start is missing from the sum.
    QCOMPARE(clock.elapsedMs(), 500);
    QCOMPARE(clock.spanMs(), 200);
    QVERIFY(clock.running());
    // Called while the clock runs: reset both clears the sum and stops it.
    clock.reset();
    QCOMPARE(clock.elapsedMs(), 0);
    QVERIFY(!clock.running());
}

// The figures, and the accounts by the sum of their differences' absolute
// values, largest first, equal sums in list order.
void TestScanLogic::reportSummary()
{
    ScanModel model;
    onePair(model, accounts(5));
    // The sums are C001 10 + 250 = 260.00, C002 0.10, C003 0.10 and C004 5 + 300 = 305.00,
    // together 565.20. C005 has no row and so no line in the summary.
    QVERIFY(model.addBlock(0, {0, 5, resultColumns,
                               {row(0, "10.00"), row(0, "-250.00"), row(1, "0.10"),
                                row(2, "-0.10"), row(3, "-5.00"), row(3, "300.00")}}));
    const ScanFacts facts{"127.0.0.1", "DemoAccounts", "AR",
                          QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)), 65000, false};
    const WorkbookSheet sheet = ScanReport::summary(facts, model);

    QCOMPARE(sheet.name, "Summary");
    QStringList figures;
    for (const WorkbookFigure &figure : sheet.figures) {
        // Caption, value and type go into one string, so a single comparison covers the order, the
        // wording and the cell type of each figure.
        figures << figure.caption + u'=' + figure.value
                       + (figure.type == ColumnType::Decimal
                              ? QStringLiteral(" (%1 decimals)").arg(figure.scale)
                          : figure.type == ColumnType::DateTime ? QStringLiteral(" (a date)")
                                                                : QString());
    }
    QCOMPARE(figures, (QStringList{"Server=127.0.0.1",
                                   "Database=DemoAccounts",
                                   "Module=AR",
                                   "Started=2026-12-15 09:30:05 (a date)",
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
    // C002 and C003 have equal sums of 0.10, one from a positive and one from a negative
    // difference, and keep their list order.
    QCOMPARE(rows, (QList<QStringList>{{"C004", "Customer 4", "2", "305.00"},
                                       {"C001", "Customer 1", "2", "260.00"},
                                       {"C002", "Customer 2", "1", "0.10"},
                                       {"C003", "Customer 3", "1", "0.10"}}));
}

void TestScanLogic::reportSaysHowFar()
{
    ScanModel model;
    onePair(model, accounts(5));
    // The last figure is the one captioned Stopped; the facts vary while the model stays the same.
    const auto stopped = [&model](const ScanFacts &facts) {
        return ScanReport::summary(facts, model).figures.constLast().value;
    };
    // Facts without a start time mean that no check has begun, even though the accounts are
    // already in the model.
    QCOMPARE(stopped({}), "not started");
    QCOMPARE(ScanReport::summary({}, model).rows, 0);
    QVERIFY(model.addBlock(0, {0, 2, resultColumns, {}}));
    const QDateTime started = QDateTime::currentDateTime();
    // The last field of the facts says whether the scan is running. With the same 2 of 5 accounts
    // it alone decides between "still running" and the "yes" of a stopped scan.
    QCOMPARE(stopped({"s", "d", "AR", started, 10, true}),
             "still running: 2 of 5 accounts checked so far");
    QCOMPARE(stopped({"s", "d", "AR", started, 10, false}), "yes, after 2 of 5 accounts");
}

void TestScanLogic::pairReportSaysHowFar_data()
{
    using PairState = PairSummary::State;
    // Each pair has 80 accounts, so the texts differ by state and number checked alone.
    const auto pair = [](const QString &database, PairState state, int checked) {
        PairSummary summary;
        summary.database = database;
        summary.module = QStringLiteral("AR");
        summary.state = state;
        summary.accounts = 80;
        summary.checked = checked;
        return summary;
    };
    const QDateTime started(QDate(2026, 12, 15), QTime(9, 30, 5));
    QTest::addColumn<ScanFacts>("facts");
    QTest::addColumn<QList<PairSummary>>("pairs");
    QTest::addColumn<QString>("stopped");
    QTest::newRow("not started") << ScanFacts{}
                                 << QList{pair("A", PairState::Waiting, 0)} << "not started";
    // A skipped pair does not make the check incomplete.
    QTest::newRow("finished")
        << ScanFacts{"s", "A", "AR", started, 10, false}
        << QList{pair("A", PairState::Done, 80), pair("B", PairState::Skipped, 0)}
        << "no, every pair was checked";
    // The pair named is the one that was stopped, not the one still waiting behind it.
    QTest::newRow("stopped") << ScanFacts{"s", "A", "AR", started, 10, false}
                             << QList{pair("A", PairState::Done, 80),
                                      pair("B", PairState::Stopped, 40),
                                      pair("C", PairState::Waiting, 0)}
                             << "yes, in B AR after 40 of 80 accounts";
    // A failure is worded like a stop: what matters here is how far the check got.
    QTest::newRow("failed") << ScanFacts{"s", "A", "AR", started, 10, false}
                            << QList{pair("A", PairState::Failed, 10)}
                            << "yes, in A AR after 10 of 80 accounts";
    // A database's name is written as it is, whatever it holds.
    QTest::newRow("stopped in %1<b>x</b>")
        << ScanFacts{"s", "A", "AR", started, 10, false}
        << QList{pair("%1<b>x</b>%2", PairState::Stopped, 40)}
        << "yes, in %1<b>x</b>%2 AR after 40 of 80 accounts";
    // Pairs that are done are counted; the 40 accounts of the pair being checked do not appear.
    QTest::newRow("running") << ScanFacts{"s", "A", "AR", started, 10, true}
                             << QList{pair("A", PairState::Done, 80),
                                      pair("B", PairState::Checking, 40)}
                             << "still running: 1 of 2 pairs checked so far";
}

// The summary of several pairs says how far the check went, as that of one does.
void TestScanLogic::pairReportSaysHowFar()
{
    QFETCH(ScanFacts, facts);
    QFETCH(QList<PairSummary>, pairs);
    QFETCH(QString, stopped);
    const WorkbookSheet sheet = ScanReport::pairSummary(facts, pairs);
    QStringList captions;
    for (const WorkbookFigure &figure : sheet.figures)
        captions << figure.caption;
    // Database and module are no figures here, since they differ from row to row of the sheet.
    QCOMPARE(captions, (QStringList{"Server", "Started", "Time taken", "Stopped"}));
    QCOMPARE(sheet.figures.at(1).type, ColumnType::DateTime);
    QCOMPARE(sheet.figures.constLast().value, stopped);
    // A line for every pair, skipped and waiting ones included.
    QCOMPARE(sheet.rows, pairs.size());
}

// The grid's sheet: its columns typed by the query's, the account and name text,
// the rows in the grid's order.
void TestScanLogic::reportDetailAsTheGridShows()
{
    ScanModel model;
    onePair(model, accounts(3));
    QVERIFY(model.addBlock(0, {0, 3, resultColumns, {row(0, "10.00", 5), row(2, "-250.00")}}));
    TableSortModel sorted(&model);
    // Reverses the two rows against the model's own order, so the checks below show that the sheet
    // follows the view it is given.
    sorted.sort(2, Qt::AscendingOrder);
    const QList<WorkbookSheet> sheets =
        ScanReport::sheets({"s", "d", "AP", {}, 0, false}, {PairSummary{}}, model, sorted);
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets.at(0).name, "Summary");
    QCOMPARE(sheets.at(2).name, "Source");
    const WorkbookSheet &detail = sheets.at(1);
    // The name takes its module from the facts, AP, although the model's pair is AR.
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
    // The second row of the sheet is the 10.00 one, with iFromRecID 5.
    QCOMPARE(detail.text(1, 3), "5");

    // Several pairs: their summary, then every row as the grid shows it, typed the same.
    ScanModel pairs;
    pairs.setPairs({{"d", "AR"}, {"e", "AP"}});
    pairs.setAccounts(0, accounts(3));
    QVERIFY(pairs.addBlock(0, {0, 3, resultColumns, {row(0, "10.00", 5)}}));
    // The model is passed as the grid too, which gives the rows in unsorted order.
    const QList<WorkbookSheet> several = ScanReport::sheets(
        {"s", "d", "AR", {}, 0, false}, {PairSummary{}, PairSummary{}}, pairs, pairs);
    // One summary line per PairSummary passed in, not per row found.
    QCOMPARE(several.at(0).rows, 2);
    QCOMPARE(several.at(1).name, "All accounts");
    QCOMPARE(several.at(1).columns.at(0).name, "database");
    QCOMPARE(several.at(1).columns.at(4).type, ColumnType::Decimal);
    QCOMPARE(several.at(1).columns.at(4).scale, 2);
    QCOMPARE(several.at(1).text(0, 4), "10.00");
    QCOMPARE(several.constLast().name, "Source");

    // Where the rows came from: each database and module once, in the pairs' order.
    const QDateTime started(QDate(2026, 12, 18), QTime(9, 30));
    // Databases and modules come from the pairs, in the order of their first appearance: e, d and
    // AP, AR. The d and AR of the facts do not lead the lists.
    const WorkbookSource source = ScanReport::source(
        {"s", "d", "AR", started, 0, false},
        {PairSummary{"e", "AP"}, PairSummary{"d", "AP"}, PairSummary{"e", "AR"}});
    QCOMPARE(source.server, "s");
    QCOMPARE(source.databases, (QStringList{"e", "d"}));
    QCOMPARE(source.modules, (QStringList{"AP", "AR"}));
    QVERIFY(source.account.isEmpty());
    QCOMPARE(source.checkedAt, started);
}

// Runs under a QCoreApplication, so the models and the sorting are tested without a display.
QTEST_GUILESS_MAIN(TestScanLogic)
#include "tst_scanlogic.moc"
