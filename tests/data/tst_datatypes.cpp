// Every column type SQL Server sends, through the real stack (Query -> unixODBC ->
// FreeTDS -> TCP -> the TDS test server's types database): the kind of each column,
// the exact value of each edge value, NULL apart from empty, the text a person reads,
// and values over 1 MB whole.
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "tdsserver/TdsServer.h"
#include "tdsserver/TypesDatabase.h"

#include <QTest>

namespace {

// The 1 MB text of the Long table's (MAX) values.
QString longText(const QString &pair)
{
    // With a character outside the 16-bit range, such as 𠮷, the pair is two UTF-16 units: 262144 *
    // 2 + 2 = 524290 units, or 1048580 bytes, just over 1 MB. The single letters at the ends show
    // a value cut at either side, and the leading one puts each surrogate pair at an odd index.
    return u'a' + pair.repeated(262144) + u'z';
}

} // namespace

// The slots share one server and one connection; a query is local to its slot, so no result set
// outlives the test that opened it.
class TestDataTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void columnKinds();
    void values_data();
    void values();
    void notNullColumns();
    void longValuesWhole();

private:
    // The rows of a statement on the types database; fails the test on an error.
    void open(Query &query, const QString &sql);

    // Declared before the connection, so it is destroyed after it: the connection closes while its
    // server still exists.
    tds::TdsServer m_server;
    Connection m_connection;
};

void TestDataTypes::initTestCase()
{
    // Nothing in this class calls connect(); the queries work from these parameters alone.
    m_connection.setParams(tds::typesdatabase::serve(m_server));
}

void TestDataTypes::open(Query &query, const QString &sql)
{
    // Drops any earlier text first, because addLine() adds to the statement instead of replacing
    // it.
    query.clearSql();
    query.addLine(sql);
    try {
        // A DatabaseError is turned into a test failure here, so that the server's message shows
        // in the test log.
        query.open();
    } catch (const DatabaseError &error) {
        QFAIL(qPrintable(error.message()));
    }
}

// Compares by position: the expected list follows the column order of Kinds, so a column added to
// that table needs its entry at the same place here.
void TestDataTypes::columnKinds()
{
    Query query(m_connection);
    open(query, QStringLiteral("select * from Kinds order by k"));
    using T = ColumnType;
    const QList<QPair<T, int>> expected = {
        {T::Integer, 0}, {T::Bit, 0}, {T::Integer, 0}, {T::Integer, 0}, {T::Integer, 0},
        {T::Integer, 0}, {T::Real, 0}, {T::Float, 0}, {T::Money, 4}, {T::Money, 4},
        {T::Decimal, 10}, {T::Decimal, 2}, {T::Date, 0}, {T::Time, 7}, {T::Time, 0},
        {T::DateTime, 3}, {T::DateTime, 0}, {T::DateTime, 7}, {T::DateTime, 0},
        {T::DateTimeOffset, 7}, {T::DateTimeOffset, 3}, {T::Guid, 0}, {T::Text, 0},
        {T::Text, 0}, {T::Text, 0}, {T::Text, 0}, {T::Text, 0}, {T::Text, 0}, {T::Text, 0},
        {T::Text, 0}, {T::Binary, 0}, {T::Binary, 0}, {T::Binary, 0}, {T::Text, 0}};
    // The sizes must agree before the loop, which indexes the query's columns by the length of the
    // expected list.
    QCOMPARE(query.columns().size(), expected.size());
    for (int c = 0; c < expected.size(); ++c) {
        const QueryColumn &column = query.columns().at(c);
        QVERIFY2(column.type == expected.at(c).first, qPrintable(column.name));
        // The scale counts for neither integers nor texts; their 0 in the list is a filler and is
        // not compared.
        if (column.type != T::Integer && column.type != T::Text)
            QVERIFY2(column.scale == expected.at(c).second, qPrintable(column.name));
    }
}

void TestDataTypes::values_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    // The type inside the variant matters too, since values() compares it: false is a bool, 0LL a
    // qlonglong, and a plain literal becomes a QString.
    QTest::addColumn<QVariant>("value");   // as the query gives it; null for NULL
    QTest::addColumn<QString>("text");     // as a person reads it

    // Names each row after its key and column, for instance "4 dtm", so a failure says which cell
    // was wrong.
    const auto row = [](int k, const char *column, const QVariant &value, const QString &text) {
        QTest::addRow("%d %s", k, column) << k << QString::fromLatin1(column) << value << text;
    };
    // A variant without a value stands for NULL. QString("") and QByteArray("") below are values
    // that happen to be empty, and isNull() tells the two apart.
    const QVariant null;
    // The smallest values (row 1), the largest (row 2), none (row 3), some between (4).
    row(1, "b", false, "0");
    row(2, "b", true, "1");
    row(4, "b", true, "1");
    row(3, "b", null, "");
    row(1, "ti", 0LL, "0");
    row(2, "ti", 255LL, "255");
    row(1, "si", -32768LL, "-32768");
    row(2, "i", 2147483647LL, "2147483647");
    // The cast picks qlonglong, because the type behind INT64_MIN is long on some platforms and
    // would give the variant another type.
    row(1, "bi", qlonglong(INT64_MIN), "-9223372036854775808");
    row(2, "bi", qlonglong(INT64_MAX), "9223372036854775807");
    // A real arrives widened to double, so the expected value is the float's exact widening, while
    // the text keeps only the digits a float needs: 0.1F is 0.10000000149011612 as a double but
    // reads as 0.1.
    row(1, "r", double(-3.4028234663852886e38F), "-340282350000000000000000000000000000000");
    row(4, "r", double(0.1F), "0.1");
    // The largest double has 309 digits before the point: the 17 written here and 292 zeros, with
    // no exponent.
    row(2, "f", 1.7976931348623157e308, "17976931348623157" + QString(292, u'0'));
    row(4, "f", 0.30000000000000004, "0.30000000000000004");
    // Money and decimals are expected as text, since a double cannot hold 922337203685477.5807
    // exactly.
    row(1, "m", "-922337203685477.5808", "-922337203685477.5808");
    row(2, "m", "922337203685477.5807", "922337203685477.5807");
    row(4, "m", "-1234.5600", "-1234.5600");
    row(1, "sm", "-214748.3648", "-214748.3648");
    row(4, "sm", "0.0001", "0.0001");
    row(3, "m", null, "");
    row(2, "d", "9999999999999999999999999999.9999999999",
        "9999999999999999999999999999.9999999999");
    row(4, "d", "0.0000000001", "0.0000000001");
    row(4, "n", "-0.50", "-0.50");
    row(1, "dt", "0001-01-01", "0001-01-01");
    row(2, "dt", "9999-12-31", "9999-12-31");
    row(3, "dt", null, "");
    row(1, "t", "00:00:00.0000000", "00:00:00.0000000");
    row(2, "t", "23:59:59.9999999", "23:59:59.9999999");
    row(4, "t0", "14:05:10", "14:05:10");
    row(1, "dtm", "1753-01-01 00:00:00.000", "1753-01-01 00:00:00.000");
    row(2, "dtm", "9999-12-31 23:59:59.997", "9999-12-31 23:59:59.997");
    row(4, "dtm", "2026-11-02 14:05:09.003", "2026-11-02 14:05:09.003");   // 1/300 s
    row(1, "sdt", "1900-01-01 00:00:00", "1900-01-01 00:00:00");
    row(2, "sdt", "2079-06-06 23:59:00", "2079-06-06 23:59:00");
    row(4, "sdt", "2026-11-02 14:06:00", "2026-11-02 14:06:00");
    row(1, "dt2", "0001-01-01 00:00:00.0000000", "0001-01-01 00:00:00.0000000");
    row(2, "dt2", "9999-12-31 23:59:59.9999999", "9999-12-31 23:59:59.9999999");
    row(4, "dt2", "2026-11-02 14:05:09.1234567", "2026-11-02 14:05:09.1234567");
    row(2, "dt20", "9999-12-31 23:59:59", "9999-12-31 23:59:59");
    row(1, "dto", "0001-01-01 00:00:00.0000000 -14:00", "0001-01-01 00:00:00.0000000 -14:00");
    row(2, "dto", "9999-12-31 23:59:59.9999999 +14:00", "9999-12-31 23:59:59.9999999 +14:00");
    row(4, "dto", "2026-11-02 14:05:09.1234567 +01:00", "2026-11-02 14:05:09.1234567 +01:00");
    // With an hour part of zero the minus sign has only the minutes to belong to, and it must
    // still be kept.
    row(1, "dto3", "0001-01-01 00:00:00.000 -00:01", "0001-01-01 00:00:00.000 -00:01");
    row(4, "dto3", "2026-11-02 00:30:00.001 -05:30", "2026-11-02 00:30:00.001 -05:30");
    row(3, "dto", null, "");
    row(1, "g", "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000");
    row(4, "g", "6F9619FF-8B86-D011-B42D-00C04FC964FF", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    row(3, "g", null, "");
    // The padding blanks of fixed-width text belong to the value and are not trimmed, neither in
    // the value nor in the text.
    row(1, "c", "     ", "     ");
    row(4, "c", "ab   ", "ab   ");
    row(2, "vc", "Ünïcödé € 1252", "Ünïcödé € 1252");
    row(1, "vc", QString(""), "");
    row(3, "vc", null, "");
    row(4, "nc", "Ω  ", "Ω  ");
    row(2, "nvc", "山田 𠮷 太郎", "山田 𠮷 太郎");
    row(2, "vcm", "varchar(max)", "varchar(max)");
    row(1, "nvcm", QString(""), "");
    row(2, "nvcm", "nvarchar(max) 𠮷", "nvarchar(max) 𠮷");
    row(3, "nvcm", null, "");
    row(2, "tx", "text ü", "text ü");
    row(1, "tx", QString(""), "");
    row(2, "ntx", "ntext 𠮷", "ntext 𠮷");
    row(3, "ntx", null, "");
    row(1, "bin", QByteArray(4, '\0'), "0x00000000");
    row(4, "bin", QByteArray::fromHex("01000000"), "0x01000000");
    row(2, "vb", QByteArray::fromHex("00FF00FF00FF00FF00FF"), "0x00FF00FF00FF00FF00FF");
    // Empty binary reads as "0x", so a person can tell it from NULL, which reads as nothing.
    row(1, "vb", QByteArray(""), "0x");
    row(3, "vb", null, "");
    row(2, "vbm", QByteArray::fromHex("0102"), "0x0102");
    row(1, "vbm", QByteArray(""), "0x");
    row(2, "x", "<a b=\"1\">x</a>", "<a b=\"1\">x</a>");
    row(3, "x", null, "");
}

void TestDataTypes::values()
{
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    Query query(m_connection);
    open(query, QStringLiteral("select k, %1 from Kinds order by k").arg(column));
    QCOMPARE(query.rowCount(), 4);
    // Rows are found by position, so the key is checked first: row 1 must be at index 0.
    QCOMPARE(query.value(row - 1, 0).toLongLong(), row);
    const QVariant got = query.value(row - 1, 1);
    QCOMPARE(got.isNull(), value.isNull());
    if (!value.isNull()) {
        // Types are compared before values because QVariant's == can find different numeric types
        // equal, such as true and 1.
        QCOMPARE(got.metaType(), value.metaType());
        QCOMPARE(got, value);
    }
    QCOMPARE(Query::displayText(got, query.columns().at(1).type), text);
}

void TestDataTypes::notNullColumns()
{
    Query query(m_connection);
    open(query, QStringLiteral("select * from Fixed"));
    QCOMPARE(query.rowCount(), 1);
    QStringList texts;
    for (int c = 0; c < query.columns().size(); ++c)
        texts.append(Query::displayText(query.value(0, c), query.columns().at(c).type));
    // Comparing whole lists also catches a missing or extra column.
    QCOMPARE(texts, (QStringList{"1", "200", "-300", "70000", "5000000000", "1.5", "-2.25",
                                 "12.3456", "-7.0001", "2000-02-29 23:59:59.997",
                                 "2000-02-29 23:59:00"}));
}

// Over 1 MB each, more than a server sends without the text size the connection sets.
void TestDataTypes::longValuesWhole()
{
    Query query(m_connection);
    open(query, QStringLiteral("select * from Long"));
    QCOMPARE(query.rowCount(), 1);
    const QString wide = longText(QStringLiteral("𠮷"));
    // The size gives a readable failure; the contents are then compared with QVERIFY, which does
    // not print them.
    QCOMPARE(query.value(0, 0).toString().size(), wide.size());
    QVERIFY(query.value(0, 0).toString() == wide);
    QVERIFY(query.value(0, 1).toString() == longText(QStringLiteral("é")));
    QVERIFY(query.value(0, 2).toString() == wide);
    const QByteArray bytes = query.value(0, 3).toByteArray();
    // size() counts UTF-16 units of two bytes each, so 524290 units make 1048580 bytes.
    QCOMPARE(bytes.size(), wide.size() * 2);
    QVERIFY(bytes == QByteArray(reinterpret_cast<const char *>(wide.utf16()), bytes.size()));
}

QTEST_GUILESS_MAIN(TestDataTypes)
#include "tst_datatypes.moc"
