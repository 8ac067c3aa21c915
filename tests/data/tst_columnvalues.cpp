/*
 * Fills column stores through a block pool and checks that each row reads back as it went in,
 * NULLs included. For the larger tests, values come from functions of the row number, so the
 * expected content is computed again while reading instead of being kept beside the store. Texts
 * pass through a shared pair of helpers, one that appends and one that compares. The recycling
 * test also hands one store's blocks to the pool, fills a second store from it and watches the
 * pool's count of kept blocks.
 */
#include "data/BlockPool.h"
#include "data/ColumnValues.h"

#include <QTest>

#include <algorithm>
#include <functional>

namespace {

using TextOf = std::function<QString(qsizetype)>;   // a null QString stands for NULL

// Mixes NULL, empty, cut and whole texts: row 3 is NULL, rows 0 and 29 are empty, row 12 gives
// "Customer 12 ", and row 16 is cut inside the Greek word. The non-Latin letters make the lengths
// in characters and in UTF-8 bytes differ.
const TextOf shortTexts = [](qsizetype row) {
    if (row % 11 == 3)
        return QString();
    return QStringLiteral("Customer %1 Ωμέγα").arg(row).left(row % 29);
};

void fillTexts(ColumnValues &values, qsizetype rows, const TextOf &textOf, BlockPool &pool)
{
    for (qsizetype row = 0; row < rows; ++row) {
        const QString text = textOf(row);
        // Tests isNull(), not isEmpty(): an empty text must go in as a text, since only a null
        // QString stands for NULL.
        if (text.isNull())
            values.appendNull(pool);
        else
            values.appendText(text, pool);
    }
}

// Fails with the first row that reads back other than textOf says.
void verifyTexts(const ColumnValues &values, qsizetype rows, const TextOf &textOf)
{
    QCOMPARE(values.size(), rows);
    for (qsizetype row = 0; row < rows; ++row) {
        const QString expected = textOf(row);
        const QVariant actual = values.value(row);
        // NULL is compared apart from the text because a null QString equals an empty one, so the
        // last comparison alone would let the two be confused.
        if (values.isNull(row) != expected.isNull() || actual.isNull() != expected.isNull()
            || actual.toString() != expected) {
            QFAIL(qPrintable(QStringLiteral("row %1: '%2' instead of '%3'")
                                 .arg(row)
                                 .arg(actual.toString(), expected)));
        }
    }
}

} // namespace

// The storage of fetched values: what goes in reads back, across block borders,
// and blocks given back to the pool are filled again.
class TestColumnValues : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void texts_data();
    void texts();
    void recycledBlocksAreReused();
    void valuesTheProgramMakes_data();
    void valuesTheProgramMakes();
};

void TestColumnValues::numbers_data()
{
    // 32 and 33 rows lie on either side of one block border; 8193 is one past 8192. With 0 rows
    // only the size and out-of-range checks remain.
    QTest::addColumn<qsizetype>("rows");
    QTest::newRow("none") << qsizetype(0);
    QTest::newRow("first block") << qsizetype(32);
    QTest::newRow("into the second block") << qsizetype(33);
    QTest::newRow("one full block and one more") << qsizetype(8193);
    QTest::newRow("hundreds of full blocks") << qsizetype(1500000);
}

void TestColumnValues::numbers()
{
    QFETCH(qsizetype, rows);
    BlockPool pool;
    ColumnValues integers(ColumnType::Integer);
    ColumnValues floats(ColumnType::Float);
    // Rows 5, 12, 19 and so on are NULL in both columns.
    const auto isNull = [](qsizetype row) { return row % 7 == 5; };
    for (qsizetype row = 0; row < rows; ++row) {
        if (isNull(row)) {
            integers.appendNull(pool);
            floats.appendNull(pool);
        } else {
            // The integers are too large for a double to hold each one exactly: row 1 is 1000003 -
            // 2^62, an odd number, so a detour through floating point would show. Eighths are
            // exact in binary, so the floats can be compared with ==.
            integers.appendInteger(row * 1000003 - (qlonglong(1) << 62), pool);
            floats.appendFloat(double(row) / 8, pool);
        }
    }
    QCOMPARE(integers.size(), rows);
    QCOMPARE(floats.size(), rows);
    for (qsizetype row = 0; row < rows; ++row) {
        const QVariant integer = integers.value(row);
        const QVariant real = floats.value(row);
        const bool ok = isNull(row)
                            ? integer.isNull() && real.isNull() && integers.isNull(row)
                            : integer == QVariant(row * 1000003 - (qlonglong(1) << 62))
                                  && real == QVariant(double(row) / 8);
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(row)));
    }
    // A row one past the end, or a negative one, must give a null value.
    QVERIFY(integers.value(rows).isNull());
    QVERIFY(integers.value(-1).isNull());
}

void TestColumnValues::texts_data()
{
    QTest::addColumn<qsizetype>("rows");
    QTest::addColumn<TextOf>("textOf");

    QTest::newRow("short texts over many blocks") << qsizetype(300000) << shortTexts;
    QTest::newRow("NULL and empty before the first text") << qsizetype(6)
        << TextOf([](qsizetype row) {
               // Rows 0 and 1 are NULL, 2 and 3 empty, 4 and 5 "x", so the first character arrives
               // only after four rows without any.
               return row < 2 ? QString() : row < 4 ? QStringLiteral("") : QStringLiteral("x");
           });
    QTest::newRow("texts longer than a block between short ones") << qsizetype(9)
        << TextOf([](qsizetype row) {
               // Rows 1, 4 and 7 are runs of 40001, 40004 and 40007 equal letters: 'b', 'e' and
               // 'h'.
               if (row % 3 == 1)
                   return QString(40000 + row, QChar(char16_t(u'a' + row)));
               return row == 4 ? QString() : QStringLiteral("é€ %1").arg(row);
           });
    QTest::newRow("texts that fill a block exactly") << qsizetype(5)
        << TextOf([](qsizetype row) {
               // Lengths alternate between 32768 (rows 0, 2, 4) and 32767 (rows 1, 3), each row
               // with its own digit, so a text placed one character off shows.
               return QString(32768 - row % 2, QChar(char16_t(u'0' + row)));
           });
}

void TestColumnValues::texts()
{
    QFETCH(qsizetype, rows);
    QFETCH(TextOf, textOf);
    BlockPool pool;
    ColumnValues values(ColumnType::Text);
    fillTexts(values, rows, textOf, pool);
    verifyTexts(values, rows, textOf);
}

void TestColumnValues::recycledBlocksAreReused()
{
    BlockPool pool;
    const qsizetype rows = 100000;
    ColumnValues first(ColumnType::Text);
    fillTexts(first, rows, shortTexts, pool);
    // Filling only takes blocks; the pool keeps some only once a store has been recycled.
    QCOMPARE(pool.keptBlocks(), std::size_t(0));
    QVERIFY(first.bytes() > rows * qint64(sizeof(qint64)));
    first.recycle(pool);
    QCOMPARE(first.size(), 0);
    QCOMPARE(first.bytes(), 0);
    const std::size_t kept = pool.keptBlocks();
    QVERIFY(kept > 0);

    // Other texts into the same blocks: nothing of the first fill shows through.
    const TextOf reversed = [](qsizetype row) {
        // Reversing keeps each row's length and leaves NULL rows NULL, so the second fill differs
        // from the first only in the order of characters.
        QString text = shortTexts(row);
        if (!text.isNull())
            std::reverse(text.begin(), text.end());
        return text;
    };
    ColumnValues second(ColumnType::Text);
    fillTexts(second, rows, reversed, pool);
    // Fewer kept blocks than before the fill shows that the second store drew on them.
    QVERIFY(pool.keptBlocks() < kept);
    verifyTexts(second, rows, reversed);
    // The recycled store must stay empty although its former blocks now hold other texts.
    QCOMPARE(first.size(), 0);

    pool.clear();
    QCOMPARE(pool.keptBlocks(), std::size_t(0));
}

void TestColumnValues::valuesTheProgramMakes_data()
{
    // The column type travels through the test table as an int and is cast back in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("readBack");
    const auto row = [](const char *name, ColumnType type, int scale, const QVariant &value,
                        const QVariant &readBack) {
        QTest::newRow(name) << int(type) << scale << value << readBack;
    };
    row("integer", ColumnType::Integer, 0, QVariant(-(qlonglong(1) << 62)),
        QVariant(-(qlonglong(1) << 62)));
    // The type of the column decides what comes back: text goes in, a 64-bit integer comes out.
    row("integer from its text", ColumnType::Integer, 0, QVariant("123"), QVariant(123LL));
    row("bit", ColumnType::Bit, 0, QVariant(true), QVariant(true));
    // The double just above 0.3, so a value rounded to fewer digits would not compare equal.
    row("float", ColumnType::Float, 0, QVariant(0.30000000000000004),
        QVariant(0.30000000000000004));
    row("decimal", ColumnType::Decimal, 2, QVariant("-0.05"), QVariant("-0.05"));
    row("empty text", ColumnType::Text, 0, QVariant(QString("")), QVariant(QString("")));
    row("NULL", ColumnType::Text, 0, QVariant(), QVariant());
    row("date", ColumnType::Date, 0, QVariant("2026-11-02"), QVariant("2026-11-02"));
    row("time", ColumnType::Time, 7, QVariant("14:05:09.1234567"),
        QVariant("14:05:09.1234567"));
    row("date and time", ColumnType::DateTime, 3, QVariant("2026-11-02 14:05:09.123"),
        QVariant("2026-11-02 14:05:09.123"));
    // Text that is no date is stored as NULL.
    row("a date that is none", ColumnType::Date, 0, QVariant("30 February"), QVariant());
    // The length is given because the first byte is zero and would otherwise end the literal.
    row("binary", ColumnType::Binary, 0, QVariant(QByteArray("\x00\xff", 2)),
        QVariant(QByteArray("\x00\xff", 2)));
}

// A value made by the program, as value() gives them, reads back as it went in.
void TestColumnValues::valuesTheProgramMakes()
{
    QFETCH(int, type);
    QFETCH(int, scale);
    QFETCH(QVariant, value);
    QFETCH(QVariant, readBack);
    BlockPool pool;
    ColumnValues values(ColumnType(type), scale);
    // A NULL goes in first, so the value under test sits at row 1 and must not be disturbed by the
    // row before it.
    values.append(QVariant(), pool);
    values.append(value, pool);
    QVERIFY(values.value(0).isNull());
    QCOMPARE(values.value(1), readBack);
    QCOMPARE(values.isNull(1), readBack.isNull());
}

// Runs without creating an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestColumnValues)
#include "tst_columnvalues.moc"
