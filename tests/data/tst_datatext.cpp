/*
 * Checks the conversions between raw driver values and readable text with tables of inputs and
 * expected results, and checks how typed values compare. A data slot fills such a table, and the
 * slot of the same name without the suffix fetches one row at a time and compares. The date rows
 * take a longer path: ValueText builds the stored form from ticks, then display turns it into
 * text. Expected texts are spelled out in full, so a change in rounding, padding or line order
 * fails a row by name. Rows are independent of each other, so one can be added without touching
 * the rest.
 */
#include "data/CivilTime.h"
#include "data/DecimalTotal.h"
#include "data/OdbcDiagnostics.h"
#include "data/Query.h"
#include "data/ValueOrder.h"
#include "data/ValueText.h"

#include <QLocale>
#include <QTest>

#include <charconv>

using Records = QList<DiagnosticRecord>;

// The texts a person reads: driver diagnostics, decimals and amounts; the order
// values sort in.
class TestDataText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: it calls the one ending in _data first, then runs its
    // partner once for each row added there. A renamed slot loses its table unless both names
    // change together.
    void errorFromRecords_data();
    void errorFromRecords();
    void connectError_data();
    void connectError();
    void decimal_data();
    void decimal();
    void money_data();
    void money();
    void floating_data();
    void floating();
    void single_data();
    void single();
    void dateAndTime_data();
    void dateAndTime();
    void guidAndBinary();
    void gridTextCutsLongValues();
    void amount_data();
    void amount();
    void grouped_data();
    void grouped();
    void figure_data();
    void figure();
    void displayText_data();
    void displayText();
    void decimalTotal_data();
    void decimalTotal();
    void valueOrder_data();
    void valueOrder();
};

// The message, the SQLSTATE and the native number are checked together, because the last two must
// come from the record whose text ends up on the first line, whatever order the driver sent.
void TestDataText::errorFromRecords_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<int>("nativeError");

    // This line says nothing about the cause, so it is expected to vanish when a record with a
    // better explanation is present, and to stay when it is the only one.
    const DiagnosticRecord generic{"08001", 0,
                                   "[FreeTDS][SQL Server]Unable to connect to data source"};
    // The prefix in square brackets is stripped as well, and the state changes from the generic
    // 08001 to 42000 with number 18456.
    QTest::newRow("bad password: the login failure, not the generic line")
        << Records{{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'tester'."},
                   generic}
        << "Login failed for user 'tester'." << "42000" << 18456;
    QTest::newRow("generic line alone stays")
        << Records{generic} << "Unable to connect to data source" << "08001" << 0;
    // This row and the next hold the same records with the first two swapped and expect the same
    // result. Error 4060 names the cause, so it leads and gives the number, while 18456 follows on
    // its own line.
    QTest::newRow("unknown database: both server messages, in order")
        << Records{{"42000", 4060,
                    "[FreeTDS][SQL Server]Cannot open database \"Please select\" requested by "
                    "the login. The login failed."},
                   {"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."},
                   generic}
        << "Cannot open database \"Please select\" requested by the login. The login failed.\n"
           "Login failed for user 'sa'."
        << "42000" << 4060;
    QTest::newRow("the cause before the login failure, as FreeTDS orders them")
        << Records{{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."},
                   {"42000", 4060,
                    "[FreeTDS][SQL Server]Cannot open database \"acc\" requested by the "
                    "login. The login failed."},
                   generic}
        << "Cannot open database \"acc\" requested by the login. The login failed.\n"
           "Login failed for user 'sa'."
        << "42000" << 4060;
    // The record with number 208 moves ahead of the one with number 0. The latter is kept as a
    // second line, so a zero number alone is no reason to drop a record.
    QTest::newRow("server error number beats the driver's own line")
        << Records{{"HY000", 0, "[FreeTDS][SQL Server]General error"},
                   {"42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'Client'."}}
        << "Invalid object name 'Client'.\nGeneral error" << "42S02" << 208;
    // State 08S01 outranks a numbered server error even when it arrives later: a broken link
    // matters more to the reader than the statement that was running.
    QTest::newRow("lost link comes first")
        << Records{{"42S02", 208, "[FreeTDS][SQL Server]Invalid object name 'x'."},
                   {"08S01", 20017, "[FreeTDS][SQL Server]Unexpected EOF from the server"}}
        << "Unexpected EOF from the server\nInvalid object name 'x'." << "08S01" << 20017;
    // The third record consists of its prefix only. It becomes empty once that is stripped, and
    // must not leave a blank line behind.
    QTest::newRow("duplicates and empty messages dropped")
        << Records{{"42000", 50000, "[FreeTDS][SQL Server]Boom"},
                   {"42000", 50000, "[FreeTDS][SQL Server]Boom"},
                   {"HY000", 0, "[FreeTDS][SQL Server]"}}
        << "Boom" << "42000" << 50000;
    QTest::newRow("driver manager prefix")
        << Records{{"IM002", 0, "[unixODBC][Driver Manager]Data source name not found"}}
        << "Data source name not found" << "IM002" << 0;
    // Only the groups at the very start are a prefix. Stripping every bracketed part would lose
    // the name the server complains about.
    QTest::newRow("brackets inside the text are kept")
        << Records{{"42000", 102, "[FreeTDS][SQL Server]Incorrect syntax near '[a]'."}}
        << "Incorrect syntax near '[a]'." << "42000" << 102;
    // With nothing to pick from, the caller's fallback becomes the message, the state stays empty
    // and the number is 0.
    QTest::newRow("no record: the fallback")
        << Records{} << "The statement failed" << "" << 0;
}

void TestDataText::errorFromRecords()
{
    QFETCH(Records, records);
    QFETCH(QString, message);
    QFETCH(QString, sqlState);
    QFETCH(int, nativeError);
    // The fallback is passed for every row, so the rows with records also prove that it does not
    // leak into a real message.
    const DatabaseError error = OdbcDiagnostics::toError(records, "The statement failed");
    QCOMPARE(error.message(), message);
    QCOMPARE(error.sqlState(), sqlState);
    QCOMPARE(error.nativeError(), nativeError);
    // what() must carry the same text in UTF-8, so code that catches a plain std::exception loses
    // nothing.
    QCOMPARE(QString::fromUtf8(error.what()), error.message());
}

// Connection failures are reworded for the reader: these rows fix when the wait, the host and the
// port are put into the text, and when the server's own words are left alone.
void TestDataText::connectError_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");

    const DiagnosticRecord generic{"08001", 0,
                                   "[FreeTDS][SQL Server]Unable to connect to data source"};
    const DiagnosticRecord unavailable{
        "08S01", 20009,
        "[FreeTDS][SQL Server]Unable to connect: "
        "Adaptive Server is unavailable or does not exist"};
    // The 7 in the expected text is the timeout that connectError() passes in, so the two must
    // change together. The port has no place in this message.
    QTest::newRow("login timeout names the wait")
        << Records{{"HYT00", 0, "[FreeTDS][SQL Server]Timeout expired"}, generic} << "1450"
        << "Unable to connect: the server did not answer within 7 seconds";
    QTest::newRow("unreachable names host and port")
        << Records{unavailable, generic} << "1"
        << "Unable to connect: the server is unavailable or does not exist (127.0.0.1, port 1)";
    // An empty port drops the whole port part, including its comma, and leaves only the host in
    // the parentheses.
    QTest::newRow("unreachable without a port")
        << Records{unavailable} << ""
        << "Unable to connect: the server is unavailable or does not exist (127.0.0.1)";
    QTest::newRow("connection failed, product name replaced")
        << Records{{"08001", 20002, "[FreeTDS][SQL Server]Adaptive Server connection failed"},
                   generic}
        << "1450" << "The server connection failed";
    // A login failure means the server was reached, so host, port and wait would only distract.
    QTest::newRow("login failure unchanged")
        << Records{{"42000", 18456, "[FreeTDS][SQL Server]Login failed for user 'sa'."},
                   generic}
        << "1450" << "Login failed for user 'sa'.";
}

void TestDataText::connectError()
{
    QFETCH(Records, records);
    QFETCH(QString, port);
    QFETCH(QString, message);
    const DatabaseError error =
        OdbcDiagnostics::toConnectError(records, {"127.0.0.1", port}, 7);
    QCOMPARE(error.message(), message);
    // The table has no column for the state, so this only requires that rewording the message does
    // not lose it.
    QVERIFY(!error.sqlState().isEmpty());
}

// Decimals go from text to text. The only repair is a zero put before a bare point, after the sign
// if there is one: -.05 becomes -0.05.
void TestDataText::decimal_data()
{
    QTest::addColumn<QByteArray>("driverText");
    QTest::addColumn<QString>("text");

    QTest::newRow("negative with cents") << QByteArray("-123.45") << "-123.45";
    QTest::newRow("trailing zeros kept") << QByteArray("5.00") << "5.00";
    QTest::newRow("no leading zero") << QByteArray(".50") << "0.50";
    QTest::newRow("negative, no leading zero") << QByteArray("-.05") << "-0.05";
    QTest::newRow("no scale") << QByteArray("42") << "42";
    // 34 digits before the point and 4 after it. A detour through double would keep only about 17
    // of them.
    QTest::newRow("38 digits") << QByteArray("-1234567890123456789012345678901234.5678")
                               << "-1234567890123456789012345678901234.5678";
}

void TestDataText::decimal()
{
    QFETCH(QByteArray, driverText);
    QFETCH(QString, text);
    QCOMPARE(ValueText::decimal(driverText), text);
}

// Money is shown with four decimals, so shorter input is padded: 12.5 becomes 12.5000, and 7 gains
// a point as well.
void TestDataText::money_data()
{
    QTest::addColumn<QByteArray>("driverText");
    QTest::addColumn<QString>("text");
    // The lowest value of the SQL Server money type, with 19 significant digits, more than a
    // double can hold.
    QTest::newRow("four decimals kept") << QByteArray("-922337203685477.5808")
                                        << "-922337203685477.5808";
    QTest::newRow("fewer decimals padded") << QByteArray("12.5") << "12.5000";
    QTest::newRow("no point") << QByteArray("7") << "7.0000";
    QTest::newRow("no leading zero") << QByteArray("-.0001") << "-0.0001";
}

void TestDataText::money()
{
    QFETCH(QByteArray, driverText);
    QFETCH(QString, text);
    QCOMPARE(ValueText::money(driverText), text);
}

// Expected texts use the fewest digits that identify the double, written without an exponent at
// either end of the range.
void TestDataText::floating_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("0.1 + 0.2: the digits that tell it from 0.3")
        << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("cents") << -1234.56 << "-1234.56";
    QTest::newRow("whole number") << 100.0 << "100";
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of a negative zero is dropped, since -0 would puzzle a reader.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("small, no exponent") << 0.00001 << "0.00001";
    QTest::newRow("15 significant digits") << 123456789.123456 << "123456789.123456";
    QTest::newRow("1/3: seventeen digits") << 1.0 / 3.0 << "0.3333333333333333";
    // 17 digits followed by 292 zeros make the 309 digits that a number near 1.8e308 has before
    // its point.
    QTest::newRow("largest double: its shortest digits, then zeros")
        << 1.7976931348623157e308
        << "17976931348623157" + QString(292, u'0');
}

// The shortest text must read back as the very same double.
void TestDataText::floating()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const QString shown = ValueText::floating(value);
    QCOMPARE(shown, text);
    QCOMPARE(shown.toDouble(), value);
}

// The digits must be chosen at float precision. Widened to double first, 0.1F would come out as
// 0.10000000149011612.
void TestDataText::single_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("the float nearest 0.1") << 0.1F << "0.1";
    QTest::newRow("1/3") << 1.0F / 3.0F << "0.33333334";
    QTest::newRow("largest float") << 3.4028234663852886e38F
                                   << "340282350000000000000000000000000000000";
    QTest::newRow("negative") << -2.5F << "-2.5";
    QTest::newRow("small") << 1.5e-7F << "0.00000015";
}

void TestDataText::single()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(ValueText::single(value), text);
    // Parsed straight to float, because reading a double and then narrowing it could round twice.
    // The text holds only ASCII characters, so Latin-1 loses nothing.
    const QByteArray shown = text.toLatin1();
    float back = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), back);   // rounds correctly
    QCOMPARE(back, value);
}

void TestDataText::dateAndTime_data()
{
    QTest::addColumn<QVariant>("value");   // of the column type below, as a query gives it
    QTest::addColumn<ColumnType>("type");
    QTest::addColumn<QString>("text");

    // Ticks of 100 ns since 0001-01-01, as the data layer keeps them.
    const auto at = [](int y, int m, int d, qint64 ofDay) {
        // Day number 0 is 0001-01-01, as the row for the first date shows, so whole days times
        // ticks per day plus the ticks since midnight give the full count.
        return CivilTime::dayNumber({y, m, d}) * CivilTime::ticksPerDay + ofDay;
    };
    const qint64 second = CivilTime::ticksPerSecond;
    // 14:05:09 is 50400 + 300 + 9 = 50709 seconds after midnight, scaled to ticks.
    const qint64 afternoon = (14 * 3600 + 5 * 60 + 9) * second;
    QTest::newRow("date") << QVariant(ValueText::date(CivilTime::dayNumber({2026, 11, 2})))
                          << ColumnType::Date << "2026-11-02";
    QTest::newRow("first date") << QVariant(ValueText::date(0)) << ColumnType::Date
                                << "0001-01-01";
    QTest::newRow("last date")
        << QVariant(ValueText::date(CivilTime::dayNumber({9999, 12, 31}))) << ColumnType::Date
        << "9999-12-31";
    // 1230000 ticks of 100 ns are 0.123 s. The second argument is the number of decimals, here 3,
    // so .123 is shown.
    QTest::newRow("datetime: milliseconds")
        << QVariant(ValueText::dateTime(at(2026, 11, 2, afternoon + 1230000), 3))
        << ColumnType::DateTime << "2026-11-02 14:05:09.123";
    // 23 * 60 + 59 = 1439 minutes, the last minute of the day. With 0 decimals the point
    // disappears too.
    QTest::newRow("smalldatetime: no decimals")
        << QVariant(ValueText::dateTime(at(2079, 6, 6, (23 * 60 + 59) * 60 * second), 0))
        << ColumnType::DateTime << "2079-06-06 23:59:00";
    // The last tick before midnight on the last day. Rounding up here would run into a year with
    // five digits.
    QTest::newRow("datetime2(7): seven digits")
        << QVariant(ValueText::dateTime(at(9999, 12, 31, CivilTime::ticksPerDay - 1), 7))
        << ColumnType::DateTime << "9999-12-31 23:59:59.9999999";
    QTest::newRow("datetime2(7): trailing zeros kept")
        << QVariant(ValueText::dateTime(at(2000, 2, 29, 5000000), 7)) << ColumnType::DateTime
        << "2000-02-29 00:00:00.5000000";
    QTest::newRow("time(3)") << QVariant(ValueText::time(afternoon + 9990000, 3))
                             << ColumnType::Time << "14:05:09.999";
    QTest::newRow("time(0)") << QVariant(ValueText::time(0, 0)) << ColumnType::Time
                             << "00:00:00";
    // The offset is in minutes, and the ticks are already local time at that offset: 14:05:09 goes
    // in and comes out unshifted, with 60 shown as +01:00.
    QTest::newRow("datetimeoffset east")
        << QVariant(ValueText::dateTimeOffset(at(2026, 11, 2, afternoon + 1234567), 7, 60))
        << ColumnType::DateTimeOffset << "2026-11-02 14:05:09.1234567 +01:00";
    // -330 minutes are 5 * 60 + 30 west. The sign is written once, in front, and must not show up
    // again on the minutes.
    QTest::newRow("datetimeoffset west, half hours")
        << QVariant(ValueText::dateTimeOffset(at(2026, 11, 2, 0), 0, -330))
        << ColumnType::DateTimeOffset << "2026-11-02 00:00:00 -05:30";
}

void TestDataText::dateAndTime()
{
    QFETCH(QVariant, value);
    QFETCH(ColumnType, type);
    QFETCH(QString, text);
    // Display gets the stored form together with its column type, so a row fails if either the
    // building or the showing goes wrong.
    QCOMPARE(ValueText::display(value, type), text);
}

void TestDataText::guidAndBinary()
{
    // These eight bytes are printed in array order, two before the last dash and six after it,
    // while the first three parts are printed as numbers.
    const uchar tail[8] = {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF};
    QCOMPARE(ValueText::guid(0x6F9619FF, 0x8B86, 0xD011, tail),
             QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    // Zeros show that every part is padded to its full width.
    const uchar zeros[8] = {};
    QCOMPARE(ValueText::guid(0, 0, 0, zeros),
             QStringLiteral("00000000-0000-0000-0000-000000000000"));
    QCOMPARE(ValueText::display(QByteArray::fromHex("00ff1a"), ColumnType::Binary),
             QStringLiteral("0x00FF1A"));
    // A binary value without bytes keeps the bare 0x, which tells it apart from NULL, shown as
    // empty text in the next check.
    QCOMPARE(ValueText::display(QByteArray(""), ColumnType::Binary), QStringLiteral("0x"));
    QCOMPARE(ValueText::display(QVariant(), ColumnType::Binary), QString());
}

void TestDataText::gridTextCutsLongValues()
{
    const QString limit(ValueText::gridCharacters, u'x');
    // A text of exactly the limit is left whole. One character more and the first gridCharacters
    // characters stay, followed by an ellipsis, so a cut text is one longer than the limit.
    QCOMPARE(ValueText::gridText(limit, ColumnType::Text), limit);
    QCOMPARE(ValueText::gridText(limit + u'y', ColumnType::Text), limit + u'\u2026');
    // For binary the limit counts characters shown, 0x included, not bytes. 600 bytes give 1202
    // characters, so the byte count has to grow if gridCharacters ever reaches that.
    const QString hex = QStringLiteral("0x") + QStringLiteral("AB").repeated(600);
    QCOMPARE(ValueText::gridText(QByteArray(600, '\xAB'), ColumnType::Binary),
             hex.first(ValueText::gridCharacters) + u'\u2026');
}

// Unlike floating(), this rounds to 15 significant digits, which removes binary noise at the price
// of an exact way back: 0.1 + 0.2 reads 0.3 here and 0.30000000000000004 there.
void TestDataText::amount_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("binary noise of 0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("cents") << -1234.56 << "-1234.56";
    QTest::newRow("whole number") << 100.0 << "100";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("small, no exponent") << 0.00001 << "0.00001";
    QTest::newRow("15 significant digits") << 123456789.123456 << "123456789.123456";
    QTest::newRow("1/3") << 1.0 / 3.0 << "0.333333333333333";
}

void TestDataText::amount()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ValueText::amount(value), text);
}

// Commas go in every three digits, counted leftwards from the point, and the decimals stay as they
// are.
void TestDataText::grouped_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("text");

    QTest::newRow("below a thousand") << "999.99" << "999.99";
    QTest::newRow("thousands") << "98753.09" << "98,753.09";
    QTest::newRow("millions, whole") << "1234567" << "1,234,567";
    QTest::newRow("decimals not grouped") << "1000.0045678" << "1,000.0045678";
    // The sign must not count as a digit, or this would read -,123.45.
    QTest::newRow("negative, three digits") << "-123.45" << "-123.45";
    QTest::newRow("negative, six digits") << "-123456.00" << "-123,456.00";
}

void TestDataText::grouped()
{
    QFETCH(QString, plain);
    QFETCH(QString, text);
    QCOMPARE(ValueText::grouped(plain), text);
}

// Two decimals are the minimum, not a limit: shorter figures are padded, zeros beyond the second
// decimal go, and other digits stay. So 1234.56780 becomes 1,234.5678 and 12 becomes 12.00.
void TestDataText::figure_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole number") << "12" << "12.00";
    QTest::newRow("zero") << "0" << "0.00";
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("one decimal") << "2469135.7" << "2,469,135.70";
    QTest::newRow("cents") << "2469135.78" << "2,469,135.78";
    QTest::newRow("trailing zeros beyond the cents") << "98753.090000" << "98,753.09";
    QTest::newRow("sub-cent digits kept") << "-0.125" << "-0.125";
    QTest::newRow("sub-cent with trailing zero") << "1234.56780" << "1,234.5678";
    QTest::newRow("negative millions") << "-1234567.5" << "-1,234,567.50";
    // Nineteen digits, which come through only if the text is never turned into a double.
    QTest::newRow("beyond double precision")
        << "19999999999999999.99" << "19,999,999,999,999,999.99";
}

// Figures for reading: one style, whatever the locale, nothing rounded.
void TestDataText::figure()
{
    QFETCH(QString, plain);
    QFETCH(QString, text);
    // A default-constructed QLocale takes the current default, so it has to be created before the
    // switch. German swaps the roles of comma and point, which would show at once in the expected
    // texts.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(ValueText::figure(plain), text);
    QLocale::setDefault(before);
}

// The column type decides how a value is shown, not the type inside the QVariant. NULL is empty
// text for the types tried here.
void TestDataText::displayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<ColumnType>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("NULL integer") << QVariant() << ColumnType::Integer << "";
    QTest::newRow("NULL text") << QVariant() << ColumnType::Text << "";
    QTest::newRow("integer") << QVariant(qlonglong(-42)) << ColumnType::Integer << "-42";
    QTest::newRow("decimal as sent") << QVariant("-0.10") << ColumnType::Decimal << "-0.10";
    QTest::newRow("float, shortest exact") << QVariant(2.675 * 3) << ColumnType::Float
                                           << "8.024999999999999";
    // A real arrives widened to double. Only its column type says to go back to float, which gives
    // 0.1 instead of the widened digits.
    QTest::newRow("real, single precision") << QVariant(double(0.1F)) << ColumnType::Real
                                            << "0.1";
    QTest::newRow("text") << QVariant("Ærøskøbing") << ColumnType::Text << "Ærøskøbing";
    QTest::newRow("empty text") << QVariant(QString("")) << ColumnType::Text << "";
    // Bits read 1 and 0, not the true and false that QVariant would give for a bool.
    QTest::newRow("bit 1") << QVariant(true) << ColumnType::Bit << "1";
    QTest::newRow("bit 0") << QVariant(false) << ColumnType::Bit << "0";
    QTest::newRow("NULL bit") << QVariant() << ColumnType::Bit << "";
    QTest::newRow("money as sent") << QVariant("-12.3400") << ColumnType::Money << "-12.3400";
    QTest::newRow("guid as kept") << QVariant("6F9619FF-8B86-D011-B42D-00C04FC964FF")
                                  << ColumnType::Guid << "6F9619FF-8B86-D011-B42D-00C04FC964FF";
}

void TestDataText::displayText()
{
    QFETCH(QVariant, value);
    QFETCH(ColumnType, type);
    QFETCH(QString, text);
    QCOMPARE(Query::displayText(value, type), text);
}

void TestDataText::decimalTotal_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("refused");
    QTest::newRow("nothing") << QStringList{} << "0.00" << 0;
    // The sum has to be exactly zero and still show the two decimals asked for, without a minus
    // sign.
    QTest::newRow("cents that floats would blur")
        << QStringList{"0.10", "0.20", "-0.30"} << "0.00" << 0;
    QTest::newRow("below zero, leading zero kept") << QStringList{"-0.05", "0.01"} << "-0.04" << 0;
    // In hundredths the total is 19999999999999999980, more than 64 bits can hold, signed or
    // unsigned.
    QTest::newRow("eighteen digits, many times")
        << QStringList(20, "9999999999999999.99") << "199999999999999999.80" << 0;
    QTest::newRow("fewer decimals and none") << QStringList{"1.5", "2", "+3.25"} << "6.75" << 0;
    // Only 1.00 is added. The other five are refused: 1.234 has more decimals than the total
    // keeps, and the rest are not plain decimal numbers.
    QTest::newRow("not numbers") << QStringList{"1.234", "x", "", "-", "1e5", "1.00"} << "1.00"
                                 << 5;
}

void TestDataText::decimalTotal()
{
    QFETCH(QStringList, values);
    QFETCH(QString, total);
    QFETCH(int, refused);
    // The total keeps two decimals. add() reports whether it took the value, and a refused one
    // must leave the sum as it was.
    DecimalTotal sum(2);
    int notAdded = 0;
    for (const QString &value : values)
        notAdded += sum.add(value) ? 0 : 1;
    QCOMPARE(sum.text(), total);
    QCOMPARE(notAdded, refused);
}

void TestDataText::valueOrder_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("order");
    const QVariant null;
    const int decimal = int(ColumnType::Decimal);
    QTest::newRow("NULL first") << null << QVariant("-5.00") << decimal << -1;
    QTest::newRow("two NULLs") << null << null << int(ColumnType::Text) << 0;
    // As text, 9.00 would sort after 10.00 because 9 is greater than 1.
    QTest::newRow("decimals by value, not as text") << QVariant("9.00") << QVariant("10.00")
                                                    << decimal << -1;
    QTest::newRow("negative decimals") << QVariant("-10.00") << QVariant("-9.99") << decimal
                                       << -1;
    // Doubles of this size lie 0.25 apart, so both values would collapse into one and compare as
    // equal.
    QTest::newRow("the eighteenth digit counts")
        << QVariant("1234567890123456.01") << QVariant("1234567890123456.02") << decimal << -1;
    QTest::newRow("minus zero is zero") << QVariant("-0.00") << QVariant("0") << decimal << 0;
    QTest::newRow("integers") << QVariant(qlonglong(-3)) << QVariant(qlonglong(2))
                              << int(ColumnType::Integer) << -1;
    QTest::newRow("floats") << QVariant(10.5) << QVariant(9.75) << int(ColumnType::Float) << 1;
    QTest::newRow("bits") << QVariant(false) << QVariant(true) << int(ColumnType::Bit) << -1;
    // A text comparison would turn this round: after the shared -9 it would set 2 against the
    // point.
    QTest::newRow("money by value") << QVariant("-922337203685477.5808")
                                    << QVariant("-9.9999") << int(ColumnType::Money) << -1;
    QTest::newRow("dates") << QVariant("0999-12-31") << QVariant("2026-01-01")
                           << int(ColumnType::Date) << -1;
    QTest::newRow("datetime2 to 100 ns") << QVariant("2026-11-02 14:05:09.1234567")
                                         << QVariant("2026-11-02 14:05:09.1234568")
                                         << int(ColumnType::DateTime) << -1;
    // 14:00 at +01:00 is 13:00 UTC, which is before 13:30 UTC although its text sorts later.
    QTest::newRow("datetimeoffset by the instant, not the text")
        << QVariant("2026-11-02 14:00:00.0000000 +01:00")
        << QVariant("2026-11-02 13:30:00.0000000 +00:00") << int(ColumnType::DateTimeOffset)
        << -1;
    // 00:30 at -05:30 is 06:00 UTC, so the two are equal despite different clock times.
    QTest::newRow("datetimeoffset, the same instant")
        << QVariant("2026-11-02 00:30:00 -05:30") << QVariant("2026-11-02 06:00:00 +00:00")
        << int(ColumnType::DateTimeOffset) << 0;
    QTest::newRow("binary by bytes") << QVariant(QByteArray::fromHex("00FF"))
                                     << QVariant(QByteArray::fromHex("0100"))
                                     << int(ColumnType::Binary) << -1;
}

void TestDataText::valueOrder()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(int, type);
    QFETCH(int, order);
    // Only the sign of the result matters, so compare() is free to return any negative or positive
    // number.
    const auto sign = [](int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); };
    QCOMPARE(sign(ValueOrder::compare(a, b, ColumnType(type))), order);
    // Swapping the operands must flip the sign and leave 0 alone. A sort relies on this, and it
    // also covers NULL as the second operand.
    QCOMPARE(sign(ValueOrder::compare(b, a, ColumnType(type))), -order);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestDataText)
#include "tst_datatext.moc"
