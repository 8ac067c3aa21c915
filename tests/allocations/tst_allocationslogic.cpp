/*
 * Tests the steps from a customer's key to the explained discrepancies without a database. The
 * statements for the allocations and for the posted transactions are compared with stored texts;
 * the answers are then built by hand as tables, grouped into transactions by AllocationsTables,
 * and summed, joined with their posted rows and explained by TransactionFindings. The grouping
 * comes first, because the summary, the row lookup and the findings all take its list and refer to
 * transactions by their position in it. Values that go into a statement or a sum are also tested
 * in forms that must be refused with a DatabaseError.
 */
#include "allocations/AllocationsForm.h"
#include "allocations/AllocationsTables.h"
#include "allocations/Cents.h"
#include "allocations/PostedTransactions.h"
#include "allocations/TransactionFindings.h"
#include "data/DatabaseError.h"

#include <QFile>
#include <QTest>

namespace {

// A stored statement as it must be sent: CR LF between lines, none after the last.
QString expectedText(const QString &file)
{
    // EXPECTED_DIR is a string literal supplied by the build and is joined with "/" at compile
    // time. A file that cannot be opened gives an empty text, so callers check for that first;
    // otherwise a missing file would look like a wrong statement.
    QFile stored(QStringLiteral(EXPECTED_DIR "/") + file);
    if (!stored.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(stored.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    // Assumes that the stored file has bare LF line ends. A CR LF in it would become CR CR LF,
    // because the file is opened without text conversion.
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

const QueryColumn integerColumn{QStringLiteral("iFromRecID"), ColumnType::Integer, 0};

// The allocations form's answer, as the server sends it: TransactionID, then
// the function's columns; amounts of the type given.
ResultTable answer(ColumnType amounts, const QList<QVariantList> &rows)
{
    // Only exact amounts carry a scale; with four decimals, a sum of 60 and 40.004 is shown as
    // 100.0040.
    const int scale = amounts == ColumnType::Decimal ? 4 : 0;
    return {{{QStringLiteral("TransactionID"), ColumnType::Integer, 0},
             {QStringLiteral("iFromRecID"), ColumnType::Integer, 0},
             {QStringLiteral("iToRecID"), ColumnType::Integer, 0},
             {QStringLiteral("fAmount"), amounts, scale},
             {QStringLiteral("fAmountForeign"), amounts, scale},
             {QStringLiteral("Reference"), ColumnType::Text, 0}},
            rows};
}

// Builds posted transactions whose reference is derived from the key, so key 12 gets "R12". A
// joined row can then be recognised by its text, and a key left out of the list stands for a
// transaction that is not posted.
ResultTable posted(const QList<qint64> &keys)
{
    ResultTable table{{{QStringLiteral("AutoIdx"), ColumnType::Integer, 0},
                       {QStringLiteral("Reference"), ColumnType::Text, 0}},
                      {}};
    for (const qint64 key : keys)
        table.appendRow({key, QStringLiteral("R%1").arg(key)});
    return table;
}

// Turns a table into one line of text per row, with the cells as the user would see them. NULL
// gives an empty cell, so "28|||" means a key followed by three empty cells.
QStringList texts(const ResultTable &table)
{
    QStringList rows;
    for (int index = 0; index < table.rowCount(); ++index) {
        const QVariantList row = table.rowValues(index);
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
            cells.append(Query::displayText(row[i], table.columns[i].type));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

} // namespace

// Each slot builds its own tables and the class has no fields, so the tests can be run singly and
// in any order.
class TestAllocationsLogic : public QObject
{
    Q_OBJECT
private slots:
    void formIsSentAsWritten();
    void formRefusesWhatGoRefuses();
    void postedStatementAsWritten();
    void keys_data();
    void keys();
    void keysOfAnAnswer();
    void moreThanAThousandKeysSplit();
    void cents_data();
    void cents();
    void sumsAsTheDiscrepancyQuery_data();
    void sumsAsTheDiscrepancyQuery();
    void allocationRowsWithCounterparts();
    void rowOfTheMainGrid();
    void findings_data();
    void findings();
    void findingsRefuseWhatIsNoAmount();
};

void TestAllocationsLogic::formIsSentAsWritten()
{
    const QString expected = expectedText(QStringLiteral("allocations-form-382-AR.sql"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(AllocationsForm::text(QStringLiteral("382"), QStringLiteral("AR")), expected);
    QCOMPARE(AllocationsForm::lines(QStringLiteral("382"), QStringLiteral("AR")).size(), 30);
    // The key is written as a bare number and may be negative, while the module is a quoted SQL
    // string in which a single quote has to be doubled: A'P becomes 'A''P'.
    QCOMPARE(AllocationsForm::lines(QStringLiteral("-7"), QStringLiteral("A'P")).mid(0, 2),
             (QStringList{"DECLARE @Dclink INT = -7", ", @MODULE CHAR(2) = 'A''P'"}));
}

void TestAllocationsLogic::formRefusesWhatGoRefuses()
{
    // The key stands unquoted in the statement, so anything but a whole number could change its
    // meaning. 2147483648 is one more than the INT variable can hold, and the empty text would
    // leave the declaration without a value.
    for (const QString &key : {QStringLiteral("38 2"), QStringLiteral("382; DROP TABLE x"),
                               QStringLiteral("2147483648"), QString()}) {
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 (void)AllocationsForm::text(key, QStringLiteral("AR")));
    }
}

void TestAllocationsLogic::postedStatementAsWritten()
{
    const QString expected = expectedText(QStringLiteral("posted-transactions-5.sql"));
    QVERIFY(!expected.isEmpty());
    // A few keys fit into one statement. With no keys the list of statements is empty, because "IN
    // ()" is not valid SQL; the caller then has nothing to send.
    QCOMPARE(PostedTransactions::statements({1001, 1002, 1003, 2001, 2002}),
             QStringList{expected});
    QCOMPARE(PostedTransactions::statements({}), QStringList());
}

void TestAllocationsLogic::keys_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("key");   // -1: no key

    const auto integer = int(ColumnType::Integer);
    const auto text = int(ColumnType::Text);
    QTest::newRow("integer") << QVariant(qlonglong(1001)) << integer << false << qint64(1001);
    // Larger than 32 bits can hold, so this row fails if a key passes through an int on the way.
    QTest::newRow("big integer")
        << QVariant(qlonglong(9000000000LL)) << integer << false << qint64(9000000000LL);
    QTest::newRow("NULL") << QVariant() << integer << false << qint64(-1);
    QTest::newRow("text, whole number") << QVariant("2002") << text << false << qint64(2002);
    // Exact numbers arrive as text, so a DECIMAL key is accepted or refused by its digits: "-15"
    // is a key, "12.50" further down is not.
    QTest::newRow("decimal of scale 0")
        << QVariant("-15") << int(ColumnType::Decimal) << false << qint64(-15);
    // In the refused rows the last column is a mere filler and is not compared, because the call
    // has to throw before any key is returned.
    QTest::newRow("text, statement") << QVariant("1) OR (1=1") << text << true << qint64(0);
    QTest::newRow("text, spaces") << QVariant(" 12") << text << true << qint64(0);
    QTest::newRow("text, empty") << QVariant("") << text << true << qint64(0);
    // Twenty digits, where the largest BIGINT, 9223372036854775807, has nineteen. The value must
    // be refused and not wrapped or cut to fit.
    QTest::newRow("text, beyond BIGINT")
        << QVariant("99999999999999999999") << text << true << qint64(0);
    QTest::newRow("decimal with a fraction")
        << QVariant("12.50") << int(ColumnType::Decimal) << true << qint64(0);
    // Refused for its type although 12.0 is a whole number: a FLOAT is not accepted as a key
    // whatever its value.
    QTest::newRow("float") << QVariant(12.0) << int(ColumnType::Float) << true << qint64(0);
}

void TestAllocationsLogic::keys()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(bool, refused);
    QFETCH(qint64, key);
    const QueryColumn column{QStringLiteral("iToRecID"), ColumnType(type), 0};
    // The call may end in two ways, and both are checked against the refused column: returning a
    // key where a refusal was due fails, and so does throwing where a key was due.
    try {
        const std::optional<qint64> read = PostedTransactions::key(value, column);
        QVERIFY2(!refused, "a key that is no whole number was taken");
        // A NULL is no error but an empty optional, which is mapped to -1 to match the table.
        QCOMPARE(read.value_or(-1), key);
    } catch (const DatabaseError &error) {
        QVERIFY2(refused, qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"iToRecID")
                     && error.message().contains(u"not a whole number"),
                 qPrintable(error.message()));
    }
}

// The transactions' keys and every counterpart's, distinct and ascending; a key
// that is no whole number refuses the whole answer.
void TestAllocationsLogic::keysOfAnAnswer()
{
    // The rows are out of order, repeat keys, and contain one NULL. Collecting from TransactionID,
    // iFromRecID and iToRecID gives 12, 13, 28 and 29 once each; the NULL adds nothing.
    QList<QVariantList> rows = {{29, 29, 28, 250.0, 0.0, "a"},
                                {12, 13, 12, 99.99, 0.0, "b"},
                                {12, 12, 13, 100.0, 0.0, "c"},
                                {13, QVariant(), 12, 1.0, 0.0, "d"}};
    const ResultTable allocations = answer(ColumnType::Float, rows);
    QCOMPARE(PostedTransactions::keysOf(allocations), (QList<qint64>{12, 13, 28, 29}));
    QList<QueryColumn> columns = allocations.columns;
    // The column's type is changed along with the value, since a server that sends such text would
    // also declare the column as text. One bad cell is enough to refuse the answer, so no
    // statement is built from the good keys either.
    columns[2].type = ColumnType::Text;
    rows[1][2] = QStringLiteral("12); DELETE FROM PostAR; --");
    ResultTable hostile(columns, rows);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, (void)PostedTransactions::keysOf(hostile));
    // With the definition of iToRecID gone from the columns, the answer is refused as well, rather
    // than giving a list of keys without the counterparts.
    hostile.columns.removeAt(2);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, (void)PostedTransactions::keysOf(hostile));
}

void TestAllocationsLogic::moreThanAThousandKeysSplit()
{
    // Multiples of three, so that a key can not be confused with its position in the list. 2500
    // keys must be split into statements of 1000, 1000 and 500.
    QList<qint64> keys;
    for (qint64 key = 1; key <= 2500; ++key)
        keys.append(key * 3);
    const QStringList statements = PostedTransactions::statements(keys);
    QCOMPARE(statements.size(), 3);
    QList<qint64> sent;
    for (const QString &statement : statements) {
        const QStringList lines = statement.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[2].startsWith(u"WHERE  pr.AutoIdx IN (") && lines[2].endsWith(u')'));
        // The beginning "WHERE  pr.AutoIdx IN (" is 22 characters long, counting both blanks after
        // WHERE. What remains without the closing bracket is the list of keys, which is collected
        // across the statements to show that none is lost, repeated or moved.
        const QStringList written = lines[2].mid(22).chopped(1).split(QStringLiteral(", "));
        QVERIFY(written.size() <= PostedTransactions::maxKeys);
        for (const QString &key : written)
            sent.append(key.toLongLong());
    }
    QCOMPARE(sent, keys);
    // A thousand keys are joined by 999 commas and five hundred by 499. This counts over the whole
    // statement, so it also relies on the other lines containing no comma.
    QCOMPARE(statements[0].count(u','), 999);
    QCOMPARE(statements[2].count(u','), 499);
}

void TestAllocationsLogic::cents_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("cents");
    QTest::newRow("as is") << "250.00" << "250.00";
    QTest::newRow("half up") << "0.005" << "0.01";
    QTest::newRow("half away from zero") << "-12.345" << "-12.35";
    // Has to be rounded in one step. Going through three decimals first would give 10.005 and then
    // 10.01.
    QTest::newRow("below half") << "10.0049999" << "10.00";
    // Whatever rounds to zero loses its sign, so "-0.00" is never shown.
    QTest::newRow("small negative is zero") << "-0.004" << "0.00";
    QTest::newRow("carry") << "999.999" << "1000.00";
    QTest::newRow("whole") << "-7" << "-7.00";
    QTest::newRow("leading point") << ".5" << "0.50";
}

void TestAllocationsLogic::cents()
{
    QFETCH(QString, plain);
    QFETCH(QString, cents);
    QCOMPARE(Cents::rounded(plain), cents);
    // The same number given as a double must give the same cents. The row with the leading point
    // is left out because it tests a spelling, which a double does not have.
    if (!plain.startsWith(u'.'))
        QCOMPARE(Cents::rounded(plain.toDouble()), cents);
}

void TestAllocationsLogic::sumsAsTheDiscrepancyQuery_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<ResultTable>("allocations");
    QTest::addColumn<QStringList>("summary");

    // 28: allocated to only; 36 and 37: 10.006 against 10.004, which round apart
    // yet differ by 0.00; 12: two allocations from it; a row naming 40 twice.
    const QList<QVariantList> rows{{12, 12, 13, 60.0, QVariant(), "a"},
                                   {12, 12, 13, 40.004, QVariant(), "b"},
                                   {12, 13, 12, 99.99, QVariant(), "c"},
                                   {28, 29, 28, 250.0, 225.0, "d"},
                                   {36, 36, 37, 10.006, 9.0, "e"},
                                   {36, 37, 36, 10.004, 9.0, "f"},
                                   {40, 40, 40, 5.0, QVariant(), "g"}};
    // The same allocations as exact amounts: numbers become text with four decimals, as a DECIMAL
    // arrives, and NULL stays NULL. Both rows of the test thus describe the same data and differ
    // only in how the sums are carried and shown.
    QList<QVariantList> decimals = rows;
    for (QVariantList &row : decimals) {
        for (int column : {3, 4}) {
            if (!row[column].isNull())
                row[column] = QString::number(row[column].toDouble(), 'f', 4);
        }
    }
    // For 12 the sum from it is 60 + 40.004, which in binary is 100.00399999999999, and the sum to
    // it 99.99; the difference of 0.014 rounds to 0.01. The sums are shown unrounded and only the
    // difference in cents. 28 has no allocation from it, so that sum stays empty but counts as
    // zero, giving -250.00. The row naming 40 on both sides counts once in each sum.
    QTest::newRow("FLOAT amounts")
        << int(ColumnType::Float) << answer(ColumnType::Float, rows)
        << QStringList{"12|one|0.01|100.00399999999999||99.99||12|R12",
                       "28|two | three|-250.00|||250|225|28|R28",
                       "36||0.00|10.006|9|10.004|9|36|R36", "40|four|0.00|5||5||40|R40"};
    // Exact amounts are added without going through a double, so the sum is 100.0040 and keeps its
    // four decimals. The differences are the same as for FLOAT.
    QTest::newRow("exact amounts")
        << int(ColumnType::Decimal) << answer(ColumnType::Decimal, decimals)
        << QStringList{"12|one|0.01|100.0040||99.9900||12|R12",
                       "28|two | three|-250.00|||250.0000|225.0000|28|R28",
                       "36||0.00|10.0060|9.0000|10.0040|9.0000|36|R36",
                       "40|four|0.00|5.0000||5.0000||40|R40"};
}

// Each transaction's sums and difference come from its allocation rows as the
// discrepancy query computes them, beside its findings and its posted row.
void TestAllocationsLogic::sumsAsTheDiscrepancyQuery()
{
    QFETCH(ResultTable, allocations);
    QFETCH(QStringList, summary);
    const AllocationsFound found{allocations, posted({12, 13, 28, 29, 36, 37, 40})};
    const QList<AllocationsTables::Transaction> transactions =
        AllocationsTables::transactions(found.allocations);
    QCOMPARE(transactions.size(), 4);
    // A transaction holds the indexes of its rows in the answer, not copies of them, so the list
    // is only meaningful together with the same allocations table.
    QCOMPARE(transactions[0].rows, (QList<int>{0, 1, 2}));
    // The findings are matched to the transactions by position, one list for each. They are
    // placeholder words here, to show that two findings are joined with " | " in one cell and that
    // an empty list gives an empty cell.
    const ResultTable table = AllocationsTables::summary(
        found, transactions, {{"one"}, {"two", "three"}, {}, {"four"}});
    QCOMPARE(table.columns.size(), 9);
    QCOMPARE(table.columns[1].name, "Finding");
    QCOMPARE(table.columns[2].name, "Trandifference");
    QCOMPARE(texts(table), summary);
}

void TestAllocationsLogic::allocationRowsWithCounterparts()
{
    // Transaction 12 appears once as the giver, once as the receiver, and once with no other side.
    // The counterpart is the side that is not 12: 13 taken from iToRecID in the first row, 14
    // taken from iFromRecID in the second.
    const AllocationsFound found{answer(ColumnType::Float, {{12, 12, 13, 60.0, 1.5, "a"},
                                                            {12, 14, 12, 99.99, 0.0, "c"},
                                                            {12, QVariant(), 12, 1.0, 0.0, "n"}}),
                                 posted({12, 13})};
    const auto transactions = AllocationsTables::transactions(found.allocations);
    // TransactionID is dropped, since it is the same in every row of one transaction. The posted
    // columns get the prefix "counterpart", which keeps their Reference apart from the
    // allocation's own.
    const ResultTable table = AllocationsTables::allocationsOf(found, transactions[0]);
    QStringList titles;
    for (const QueryColumn &column : table.columns)
        titles.append(column.name);
    QCOMPARE(titles, (QStringList{"iFromRecID", "iToRecID", "fAmount", "fAmountForeign",
                                  "Reference", "Counterpart", "counterpart AutoIdx",
                                  "counterpart Reference"}));
    // The counterpart of 14 has no posted row; a row without its other side, none.
    QCOMPARE(texts(table), (QStringList{"12|13|60|1.5|a|13|13|R13", "14|12|99.99|0|c|14||",
                                        "|12|1|0|n|||"}));
}

void TestAllocationsLogic::rowOfTheMainGrid()
{
    const AllocationsFound found{answer(ColumnType::Float, {{12, 12, 13, 60.0, 0.0, "a"},
                                                            {28, 29, 28, 250.0, 0.0, "b"},
                                                            {29, 29, 28, 250.0, 0.0, "b"}}),
                                 posted({})};
    const auto transactions = AllocationsTables::transactions(found.allocations);
    // The transactions are 12, 28 and 29, at the indexes 0, 1 and 2. The result is such an index
    // and not a key.
    QCOMPARE(AllocationsTables::indexFor(found, transactions, 29), 2);
    QCOMPARE(AllocationsTables::indexFor(found, transactions, 12), 0);
    // Without a key a transaction is still chosen, here 28 and not simply the first. A key that is
    // given but not found is different: it gives -1, which a caller has to check before using it
    // as an index.
    QCOMPARE(AllocationsTables::indexFor(found, transactions, std::nullopt), 1);
    QCOMPARE(AllocationsTables::indexFor(found, transactions, 77), -1);
}

void TestAllocationsLogic::findings_data()
{
    QTest::addColumn<ResultTable>("allocations");
    QTest::addColumn<QList<qint64>>("postedKeys");
    QTest::addColumn<QList<QStringList>>("findings");   // of each transaction, in order

    const auto floats = [](const QList<QVariantList> &rows) {
        return answer(ColumnType::Float, rows);
    };
    const QVariant null;
    // The keys counted as posted in tests about amounts, so that no finding about an unposted
    // transaction gets mixed in. A new row using another key needs it added here.
    const QList<qint64> all{11, 12, 13, 14, 15, 28, 29, 30, 36, 37, 38, 40, 41};
    const QString oneSided = QStringLiteral("250.00 allocated from 28 to 29;"
                                            " nothing from 29 back to 28");

    // The allocation appears under both of its transactions. The sentence follows the direction of
    // the money and not the transaction being looked at, so it is the same for both.
    QTest::newRow("one-sided, both of its transactions")
        << floats({{28, 28, 29, 250.0, 0.0, "a"}, {29, 28, 29, 250.0, 0.0, "a"}}) << all
        << QList<QStringList>{{oneSided}, {oneSided}};
    QTest::newRow("one-sided, allocated to it")
        << floats({{28, 29, 28, 250.0, 0.0, "a"}}) << all
        << QList<QStringList>{{"250.00 allocated from 29 to 28; nothing from 28 back to 29"}};
    // Here the wording does depend on the transaction: the amount going out from it comes first.
    // The distance is 1250 - 200 = 1050 and has no sign, so it reads the same from either end.
    QTest::newRow("differing, thousands grouped")
        << floats({{28, 28, 29, 1250.0, 0.0, "a"}, {28, 29, 28, 200.0, 0.0, "b"},
                   {29, 28, 29, 1250.0, 0.0, "a"}, {29, 29, 28, 200.0, 0.0, "b"}})
        << all
        << QList<QStringList>{
               {"1,250.00 from 28 to 29, but 200.00 from 29 to 28 (1,050.00 apart)"},
               {"200.00 from 29 to 28, but 1,250.00 from 28 to 29 (1,050.00 apart)"}};
    QTest::newRow("differing, NUMERIC amounts")
        << answer(ColumnType::Decimal, {{28, 28, 29, "250.0000", "1.0000", "a"},
                                        {28, 29, 28, "200.0000", "1.0000", "b"}})
        << all
        << QList<QStringList>{{"250.00 from 28 to 29, but 200.00 from 29 to 28 (50.00 apart)"}};
    // The answer comes ordered by the rows' keys, not by counterpart.
    QTest::newRow("several counterparts, by key")
        << floats({{12, 12, 15, 30.0, 0.0, "a"}, {12, 14, 12, 40.0, 0.0, "b"}}) << all
        << QList<QStringList>{{"40.00 allocated from 14 to 12; nothing from 12 back to 14",
                               "30.00 allocated from 12 to 15; nothing from 15 back to 12"}};
    // Amounts are summed for each pair before they are compared: 60 and 40 from 13 balance the
    // single 100 to it, although no two rows match. Only 14 is left to report.
    QTest::newRow("a pair that agrees next to one that does not")
        << floats({{12, 12, 13, 100.0, 0.0, "a"}, {12, 12, 14, 50.0, 0.0, "b"},
                   {12, 13, 12, 60.0, 0.0, "c"}, {12, 13, 12, 40.0, 0.0, "d"}})
        << all
        << QList<QStringList>{{"50.00 allocated from 12 to 14; nothing from 14 back to 12"}};
    // Pairs that are out come first, then the counterparts that are not posted. 30 is named even
    // though its amounts balance at 5.00 each way, because the two checks are independent.
    QTest::newRow("unposted counterpart")
        << floats({{28, 28, 29, 250.0, 0.0, "a"}, {28, 28, 30, 5.0, 0.0, "b"},
                   {28, 30, 28, 5.0, 0.0, "c"}})
        << QList<qint64>{28}
        << QList<QStringList>{
               {oneSided, "29 is not a posted transaction", "30 is not a posted transaction"}};
    // The amounts are only 0.002 apart, which is 0.00 in cents, so the pair counts as agreeing.
    // The totals still round to 10.00 and 10.01, and that is what the finding explains. For 37 the
    // same two totals change places.
    QTest::newRow("sub-cent, one counterpart")
        << floats({{36, 36, 37, 10.004, 0.0, "a"}, {36, 37, 36, 10.006, 0.0, "b"},
                   {37, 36, 37, 10.004, 0.0, "a"}, {37, 37, 36, 10.006, 0.0, "b"}})
        << all
        << QList<QStringList>{{"the allocations differ only below a cent: 10.004 from 36,"
                               " 10.006 to it, which round to 10.00 and 10.01"},
                              {"the allocations differ only below a cent: 10.006 from 37,"
                               " 10.004 to it, which round to 10.01 and 10.00"}};
    // Each pair differs by 0.001 and both its sides round to 5.00, so no single pair shows
    // anything. Only the totals, 2 x 5.002 = 10.004 and 2 x 5.003 = 10.006, fall on different
    // sides of half a cent.
    QTest::newRow("sub-cent, pairs that agree at two decimals")
        << floats({{36, 36, 37, 5.002, 0.0, "a"}, {36, 36, 38, 5.002, 0.0, "b"},
                   {36, 37, 36, 5.003, 0.0, "c"}, {36, 38, 36, 5.003, 0.0, "d"}})
        << all
        << QList<QStringList>{{"the allocations differ only below a cent: 10.004 from 36,"
                               " 10.006 to it, which round to 10.00 and 10.01"}};
    // At this size neighbouring doubles lie about 0.002 apart, so two amounts 0.0002 apart become
    // the same double and the finding would vanish. The row passes only if sums, comparison and
    // printing all stay exact.
    QTest::newRow("sub-cent, exact beyond a double's digits")
        << answer(ColumnType::Decimal, {{36, 36, 37, "12345678901234.5649", null, "a"},
                                        {36, 37, 36, "12345678901234.5651", null, "b"}})
        << all
        << QList<QStringList>{{"the allocations differ only below a cent:"
                               " 12,345,678,901,234.5649 from 36, 12,345,678,901,234.5651"
                               " to it, which round to 12,345,678,901,234.56 and"
                               " 12,345,678,901,234.57"}};
    // A NULL amount adds nothing, so the row from 28 to 29 counts as no allocation and the other
    // direction is reported as one-sided. With NULL on both sides, as for 30, there is nothing to
    // report.
    QTest::newRow("NULL amounts")
        << floats({{28, 28, 29, null, 0.0, "a"}, {28, 29, 28, 250.0, 0.0, "b"},
                   {28, 28, 30, null, null, "c"}, {28, 30, 28, null, null, "d"}})
        << all
        << QList<QStringList>{{"250.00 allocated from 29 to 28; nothing from 28 back to 29"}};
    // 28 and 29 agree in fAmount, and their foreign amounts of 225 and 0 must not produce a
    // finding. The pair with 30 shows that the printed amount is fAmount as well.
    QTest::newRow("foreign amounts ignored")
        << floats({{28, 28, 29, 250.0, 225.0, "a"}, {28, 29, 28, 250.0, 0.0, "b"},
                   {28, 28, 30, 10.0, 9.0, "c"}})
        << all
        << QList<QStringList>{{"10.00 allocated from 28 to 30; nothing from 30 back to 28"}};
    // Rows without a second key are reported before any real counterpart, with one sentence for
    // each direction. They are not set against each other, although one goes from 12 and the other
    // to it.
    QTest::newRow("without a counterpart, first")
        << floats({{12, 12, 13, 5.0, 0.0, "a"}, {12, 12, null, 5.0, 0.0, "b"},
                   {12, null, 12, 7.5, 0.0, "c"}})
        << all
        << QList<QStringList>{{"5.00 allocated from 12 to no transaction",
                               "7.50 allocated to 12 from no transaction",
                               "5.00 allocated from 12 to 13; nothing from 13 back to 12"}};
    // Both totals are 10.005 and round alike, so nothing here explains a discrepancy. The
    // transaction still gets a finding, which gives the totals and leaves the rounding to the
    // server, so a listed transaction is not left without an explanation.
    QTest::newRow("totals that round alike: the server's word")
        << floats({{40, 40, 41, 10.005, 0.0, "a"}, {40, 41, 40, 10.005, 0.0, "b"}}) << all
        << QList<QStringList>{
               {"the totals round apart on the server: 10.005 from 40, 10.005 to it"}};
}

// Each transaction's findings say which pair is out, by how much, and in which
// direction; when no pair is a cent out, the totals say why.
void TestAllocationsLogic::findings()
{
    QFETCH(ResultTable, allocations);
    QFETCH(QList<qint64>, postedKeys);
    QFETCH(QList<QStringList>, findings);
    const AllocationsFound found{allocations, posted(postedKeys)};
    const auto transactions = AllocationsTables::transactions(found.allocations);
    // The result has one list for each transaction, in the order of the transactions, which is the
    // form that AllocationsTables::summary takes.
    QCOMPARE(TransactionFindings::of(found, transactions), findings);
}

void TestAllocationsLogic::findingsRefuseWhatIsNoAmount()
{
    for (const QVariant &amount : {QVariant("12,50"), QVariant("1e3"), QVariant("")}) {
        const AllocationsFound found{answer(ColumnType::Text, {{28, 28, 29, amount, "", "a"}}),
                                     posted({28, 29})};
        const auto transactions = AllocationsTables::transactions(found.allocations);
        try {
            (void)TransactionFindings::of(found, transactions);
            QFAIL(qPrintable(QStringLiteral("\"%1\" was taken").arg(amount.toString())));
        } catch (const DatabaseError &error) {
            // The message has to name the column, so that the user can tell which value of the
            // answer was at fault.
            QVERIFY2(error.message().contains(u"fAmount"), qPrintable(error.message()));
        }
    }
}

// No window is needed: the tables are compared as data and text, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestAllocationsLogic)
#include "tst_allocationslogic.moc"
