// Workbooks made from plain sheets and read back with an independent reader
// (openpyxl): every cell's type, value and number format, the sheets' layout,
// and what is refused.

#include "support/ReadWorkbook.h"
#include "workbook/SheetDate.h"
#include "workbook/SheetText.h"
#include "workbook/SourceSheet.h"
#include "workbook/Workbook.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

// Lets a WorkbookSource be a column of test data, as sourceSheet_data uses it.
Q_DECLARE_METATYPE(WorkbookSource)

namespace {

// A sheet over a fixed table of texts.
WorkbookSheet sheetOf(const QString &name, const QList<QueryColumn> &columns,
                      const QList<QStringList> &rows)
{
    // The function keeps its own copy of the rows, so the sheet stays usable after the caller's
    // list is gone. Every row needs a text for each column, because at() does not allow an index
    // outside the list. The empty second value means no figures above the table.
    return {name, {}, columns, int(rows.size()),
            [rows](int row, int column) { return rows.at(row).at(column); }};
}

} // namespace

// The first tests call the helpers for digits, sheet names and dates directly. Those on cells and
// layout go through roundTrip(), which builds a workbook, writes it and has the independent reader
// open it. The last ones expect Workbook::build to throw, and so write no file.
class TestWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void significantDigits_data();
    void significantDigits();
    void sheetName_data();
    void sheetName();
    void dateSerial_data();
    void dateSerial();

    void cells_data();
    void cells();
    void layout();
    void noRows();
    void severalSheetsWithFigures();
    void sourceSheet_data();
    void sourceSheet();

    void tooManyRowsRefused_data();
    void tooManyRowsRefused();
    void textTooLongForACellSaysWhere();

private:
    // Deleted with the test object. Every round trip writes the same file in it, so a book has to
    // be read before the next one is made.
    QTemporaryDir m_folder;
    // Builds the sheets, writes the file and reads it back.
    ReadBook roundTrip(const QList<WorkbookSheet> &sheets, int *numbersAsText = nullptr);
};

// A file that can't be written comes back as a book with an error and no sheets, just like one
// that can't be read. Callers therefore check the error before they take a sheet. The count of
// numbers kept as text is handed out only to a caller that asks for it.
ReadBook TestWorkbook::roundTrip(const QList<WorkbookSheet> &sheets, int *numbersAsText)
{
    const Workbook::File made = Workbook::build(sheets);
    if (numbersAsText)
        *numbersAsText = made.numbersAsText;
    QFile file(m_folder.filePath(QStringLiteral("book.xlsx")));
    if (!file.open(QIODevice::WriteOnly) || file.write(made.bytes) != made.bytes.size())
        return {{}, file.errorString()};
    // Closing writes out what is still buffered, and the reader opens the file by its name.
    file.close();
    return readWorkbook(file.fileName());
}

// Counts from the first to the last digit that is not zero, on either side of the point: "-0.050"
// leaves 5 and counts 1, "1200" leaves 12 and counts 2. Zero alone counts 0, and a text that is
// not a plain decimal number gives -1.
void TestWorkbook::significantDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digits");

    QTest::newRow("zero with decimals") << "0.00" << 0;
    QTest::newRow("leading and trailing zeros") << "-0.050" << 1;
    QTest::newRow("whole tens") << "1200" << 2;
    QTest::newRow("15 digits") << "1234567890123.45" << 15;
    QTest::newRow("16 digits") << "-12345678901234.56" << 16;
    // 18 digits are written, but the last three are zeros, so 15 count and a spreadsheet's number
    // can still hold the value.
    QTest::newRow("16 places, 15 significant") << "1234567890123450.00" << 15;
    QTest::newRow("largest BIGINT") << "9223372036854775807" << 19;
    QTest::newRow("plus sign") << "+7" << 1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("sign alone") << "-" << -1;
    QTest::newRow("two points") << "1.2.3" << -1;
    // Only plain digits are counted, so a number with an exponent is turned down even though it is
    // valid elsewhere.
    QTest::newRow("exponent") << "1e20" << -1;
}

void TestWorkbook::significantDigits()
{
    QFETCH(QString, text);
    QFETCH(int, digits);
    QCOMPARE(SheetText::significantDigits(text), digits);
}

// A date cell is a number of days with the time as a fraction. Here the two are given apart, in
// days and milliseconds, so that the expected values are exact.
void TestWorkbook::dateSerial_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColumnType>("type");
    QTest::addColumn<qint64>("days");           // since 1899-12-30; -1: no date cell
    QTest::addColumn<qint64>("milliseconds");   // of the day

    using T = ColumnType;
    // 14:05:09 in milliseconds: 50,709 seconds, or 50,709,000.
    const qint64 day = (14 * 3600 + 5 * 60 + 9) * 1000;
    // Spreadsheets differ before this day, because some count a 29 February 1900 that never was.
    // Day 61 is the first they agree on, so the day before it gets no date cell.
    QTest::newRow("first day spreadsheets count alike") << "1900-03-01" << T::Date << 61LL << 0LL;
    QTest::newRow("the day before") << "1900-02-28" << T::Date << -1LL << 0LL;
    // SQL Server's datetime moves in steps of 1/300 s, which show as milliseconds ending in 0, 3
    // or 7. Such a value has to survive to the millisecond.
    QTest::newRow("datetime's 1/300 s") << "2026-11-02 14:05:09.003" << T::DateTime << 46328LL
                                        << day + 3;
    QTest::newRow("largest datetime") << "9999-12-31 23:59:59.997" << T::DateTime << 2958465LL
                                      << 86399997LL;
    // The digits after the third are zeros, so nothing is lost by leaving them out. In the next
    // row they are not, and the value gets no date cell.
    QTest::newRow("seven digits, whole milliseconds")
        << "2026-11-02 14:05:09.1230000" << T::DateTime << 46328LL << day + 123;
    QTest::newRow("below a millisecond")
        << "2026-11-02 14:05:09.1234567" << T::DateTime << -1LL << 0LL;
    // A time without a date counts as day 0, which leaves just the fraction.
    QTest::newRow("time of day") << "14:05:09" << T::Time << 0LL << day;
    // A date cell has no place for the offset, so such a value is not turned into one.
    QTest::newRow("with an offset")
        << "2026-11-02 14:05:09.123 +01:00" << T::DateTimeOffset << -1LL << 0LL;
    // The column's type decides, not the look of the text: a date in a text column stays text.
    QTest::newRow("not a date column") << "2026-11-02" << T::Text << -1LL << 0LL;
}

void TestWorkbook::dateSerial()
{
    QFETCH(QString, text);
    QFETCH(ColumnType, type);
    QFETCH(qint64, days);
    QFETCH(qint64, milliseconds);
    const std::optional<double> serial = SheetDate::serial(text, type);
    // Days of -1 stand for no serial at all; the milliseconds of those rows are not looked at.
    QCOMPARE(serial.has_value(), days >= 0);
    // The fraction of a day is seldom exact in a double, so the serial is turned back into
    // milliseconds and rounded before it is compared.
    if (serial)
        QCOMPARE(qRound64(*serial * 86'400'000.0), days * 86'400'000 + milliseconds);
}

// A worksheet's name may have at most 31 characters, none of them [ ] : * ? / or \, and no
// apostrophe at either end.
void TestWorkbook::sheetName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "AR C0001" << "AR C0001";
    // Each forbidden character becomes one underscore, so the length stays the same: "[1]:" turns
    // into "_1__".
    QTest::newRow("forbidden characters") << "A[1]:2*?/\\" << "A_1__2____";
    QTest::newRow("apostrophes at the ends") << "'C01'" << "_C01_";
    QTest::newRow("apostrophe inside") << "O'Brien" << "O'Brien";
    QTest::newRow("31 characters kept") << QString(31, u'x') << QString(31, u'x');
    QTest::newRow("longer cut") << QString(40, u'x') << QString(31, u'x');
    // 32 characters are cut to 31, which leaves one whole emoji. Counted in UTF-16 units the cut
    // at 31 would fall in the middle of the first emoji and leave half a pair.
    QTest::newRow("characters, not UTF-16 units")
        << QString(30, u'x') + QStringLiteral("😀😀") << QString(30, u'x') + QStringLiteral("😀");
}

void TestWorkbook::sheetName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QCOMPARE(SheetText::sheetName(name), written);
}

// Each row becomes a sheet of one cell. The type and scale are those of the query's column, and
// readType and format are what the reader has to find in the file.
void TestWorkbook::cells_data()
{
    QTest::addColumn<int>("type");          // ColumnType
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");      // as the grid shows it
    QTest::addColumn<QString>("readType");  // "n", "s", or "" for no value
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("asText");       // a number kept as text

    const int integer = int(ColumnType::Integer);
    const int decimal = int(ColumnType::Decimal);
    const int floating = int(ColumnType::Float);
    const int text = int(ColumnType::Text);
    const int other = int(ColumnType::Other);

    QTest::newRow("negative amount") << decimal << 2 << "-98753.09" << "n" << "#,##0.00" << false;
    QTest::newRow("zero amount") << decimal << 2 << "0.00" << "n" << "#,##0.00" << false;
    QTest::newRow("15 digits") << decimal << 2 << "-1234567890123.45" << "n" << "#,##0.00"
                               << false;
    // A double is sure to keep 15 significant digits. With 16 the amount could change in the file,
    // so it is written as text, digit for digit, and counted as such.
    QTest::newRow("16 digits") << decimal << 2 << "12345678901234.56" << "s" << "General"
                               << true;
    // The significant digits decide, not the places written: this one has 15 and stays a number.
    QTest::newRow("16 places, 15 significant")
        << decimal << 2 << "1234567890123450.00" << "n" << "#,##0.00" << false;
    // The number of decimals in the format follows the column's scale, and a scale of 0 leaves out
    // the point as well.
    QTest::newRow("six decimals") << decimal << 6 << "0.000001" << "n" << "#,##0.000000" << false;
    QTest::newRow("no decimals") << decimal << 0 << "-5" << "n" << "#,##0" << false;
    // Whole numbers get no grouping, so an id shows as 1001 and not as 1,001.
    QTest::newRow("integer") << integer << 0 << "1001" << "n" << "0" << false;
    QTest::newRow("negative integer") << integer << 0 << "-17" << "n" << "0" << false;
    QTest::newRow("15-digit integer") << integer << 0 << "999999999999999" << "n" << "0"
                                      << false;
    QTest::newRow("largest BIGINT") << integer << 0 << "9223372036854775807" << "s" << "General"
                                    << true;
    QTest::newRow("float") << floating << 0 << "0.3" << "n" << "General" << false;
    // Has 21 places but one significant digit, so it remains a number.
    QTest::newRow("large float") << floating << 0 << "100000000000000000000" << "n"
                                 << "General" << false;
    // An empty text stands for NULL, and no cell is written for it, whatever the column's type.
    QTest::newRow("NULL decimal") << decimal << 2 << "" << "" << "" << false;
    QTest::newRow("NULL text") << text << 0 << "" << "" << "" << false;
    // Texts that begin with =, +, - or @ have to come back as plain text cells with the same
    // characters, and not as formulas.
    QTest::newRow("equals sign") << text << 0 << "=SUM(A1:A9)" << "s" << "General" << false;
    QTest::newRow("plus sign") << text << 0 << "+1" << "s" << "General" << false;
    QTest::newRow("minus sign") << text << 0 << "-2+3" << "s" << "General" << false;
    QTest::newRow("at sign") << text << 0 << "@cmd" << "s" << "General" << false;
    // The column is text, so the leading zeros stay. As a number it would turn into 123.
    QTest::newRow("digits as text") << text << 0 << "00123" << "s" << "General" << false;
    QTest::newRow("spaces kept") << text << 0 << "  padded  " << "s" << "General" << false;
    QTest::newRow("line break") << text << 0 << "one\ntwo" << "s" << "General" << false;
    QTest::newRow("CR LF") << text << 0 << "one\r\ntwo" << "s" << "General" << false;
    // XML 1.0 has no way to hold the character U+0001, so the workbook format writes it as an
    // escape of the form _x0001_, which the reader turns back.
    QTest::newRow("tab and control") << text << 0 << "a\tb\x01" << "s" << "General" << false;
    // A text that already looks like such an escape has to be escaped itself. Otherwise _x0041_
    // would be read back as the letter A.
    QTest::newRow("escape-like text") << text << 0 << "a_x0041_b_x005F_" << "s" << "General"
                                      << false;
    // The same with a capital X, which must also come back as it was and not as a carriage return.
    QTest::newRow("escape-like, capital X") << text << 0 << "_X000D_" << "s" << "General"
                                            << false;
    QTest::newRow("Latin") << text << 0 << "Müller & Söhne" << "s" << "General" << false;
    QTest::newRow("Greek") << text << 0 << "Ωμέγα Α.Ε." << "s" << "General" << false;
    QTest::newRow("Cyrillic") << text << 0 << "ООО «Ромашка»" << "s" << "General" << false;
    QTest::newRow("Hebrew") << text << 0 << "שלום בע\"מ" << "s" << "General" << false;
    QTest::newRow("Arabic") << text << 0 << "شركة النور" << "s" << "General" << false;
    QTest::newRow("Devanagari") << text << 0 << "नमस्ते" << "s" << "General" << false;
    QTest::newRow("Thai") << text << 0 << "บริษัท" << "s" << "General" << false;
    QTest::newRow("Chinese") << text << 0 << "北京贸易有限公司" << "s" << "General" << false;
    QTest::newRow("Japanese") << text << 0 << "株式会社カタカナ" << "s" << "General" << false;
    QTest::newRow("Korean") << text << 0 << "주식회사 한글" << "s" << "General" << false;
    // These characters take two UTF-16 units each and have to stay in one piece.
    QTest::newRow("beyond the BMP") << text << 0 << "𠀋 😀" << "s" << "General" << false;
    // The column's type is Other, so the text is not turned into a date.
    QTest::newRow("date") << other << 0 << "2024-01-31" << "s" << "General" << false;
}

void TestWorkbook::cells()
{
    QFETCH(int, type);
    QFETCH(int, scale);
    QFETCH(QString, text);
    QFETCH(QString, readType);
    QFETCH(QString, format);
    QFETCH(bool, asText);

    // Starts at -1, so a count that was never handed out fails for both 0 and 1.
    int numbersAsText = -1;
    const ReadBook book = roundTrip(
        {sheetOf(QStringLiteral("S"), {{QStringLiteral("value"), ColumnType(type), scale}},
                 {{text}})},
        &numbersAsText);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(numbersAsText, asText ? 1 : 0);
    const ReadSheet &sheet = book.sheets.at(0);
    QCOMPARE(sheet.cells.value(QStringLiteral("A1")).value.toString(), QStringLiteral("value"));
    // The cell has to be missing altogether; one with an empty text in it would not do.
    if (readType.isEmpty()) {
        QVERIFY(!sheet.cells.contains(QStringLiteral("A2")));
        return;
    }
    const ReadCell cell = sheet.cells.value(QStringLiteral("A2"));
    QCOMPARE(cell.type, readType);
    QCOMPARE(cell.format, format);
    // Numbers are compared by value, since the grid's "0.00" and the file's 0 are the same amount.
    // Texts must match character for character.
    if (readType == u"n")
        QCOMPARE(cell.value.toDouble(), text.toDouble());
    else
        QCOMPARE(cell.value.toString(), text);
    // Numbers kept as text line up with the numbers beside them.
    QCOMPARE(cell.align, asText ? QStringLiteral("right") : QString());
}

// One sheet holds a case for each rule on widths: a long amount, a narrow id, a text far too long,
// and wide characters. The empty texts show that gaps do not shorten the filter's range.
void TestWorkbook::layout()
{
    const QString longText(200, u'x');
    const ReadBook book = roundTrip({sheetOf(
        QStringLiteral("AR C0001"),
        {{QStringLiteral("Trandifference"), ColumnType::Decimal, 2},
         {QStringLiteral("id"), ColumnType::Integer, 0},
         {QStringLiteral("cAllocs"), ColumnType::Text, 0},
         {QStringLiteral("name"), ColumnType::Text, 0}},
        {{"-98753.09", "1", longText, "山田"},
         {"-123456789012.50", "2", "", "北京贸易有限公司北京贸易有限公司"},
         {"", "3", "x", ""}})});
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 1);
    const ReadSheet &sheet = book.sheets.at(0);
    QCOMPARE(sheet.name, QStringLiteral("AR C0001"));
    // Freezing at A2 keeps row 1, the titles, in view while the rows scroll.
    QCOMPARE(sheet.freeze, QStringLiteral("A2"));
    // Four columns, and the title row with the three rows below it.
    QCOMPARE(sheet.filter, QStringLiteral("A1:D4"));
    // Zero pages high sets no limit, so the sheet is fitted to one page in width and runs over as
    // many pages as its rows need. The titles are repeated on each.
    QCOMPARE(sheet.print, QStringLiteral("landscape, 1 page(s) wide, 0 high, titles $1:$1"));
    for (const char *title : {"A1", "B1", "C1", "D1"})
        QVERIFY2(sheet.cells.value(QLatin1String(title)).bold, title);
    QVERIFY(!sheet.cells.value(QStringLiteral("A2")).bold);
    // Wide enough for "-123,456,789,012.50"; the long text bounded; the title and
    // its filter button fit over a narrow column; wide characters count double.
    QVERIFY(sheet.widths.value(QStringLiteral("A")) >= 19);
    QVERIFY(sheet.widths.value(QStringLiteral("B")) >= 5);
    // The 200 characters are bounded at 60. The width in the file has a fraction on top for the
    // padding, which qFloor drops.
    QCOMPARE(qFloor(sheet.widths.value(QStringLiteral("C"))), 60);   // and the cell padding
    // The longest name has 16 Chinese characters, which count double and so need 32.
    QVERIFY(sheet.widths.value(QStringLiteral("D")) >= 32);
}

// A grid without rows still gives a proper sheet: the titles alone, with a filter over just that
// row. The reader's cells are sorted by address, so the keys can be compared as a list.
void TestWorkbook::noRows()
{
    const ReadBook book = roundTrip({sheetOf(QStringLiteral("All AR accounts"),
                                             {{QStringLiteral("account")},
                                              {QStringLiteral("Trandifference"),
                                               ColumnType::Decimal, 2}},
                                             {})});
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    const ReadSheet &sheet = book.sheets.at(0);
    QCOMPARE(sheet.cells.keys(), QStringList({"A1", "B1"}));
    QCOMPARE(sheet.filter, QStringLiteral("A1:B1"));
    QCOMPARE(sheet.freeze, QStringLiteral("A2"));
}

void TestWorkbook::severalSheetsWithFigures()
{
    WorkbookSheet summary = sheetOf(
        QStringLiteral("Summary"),
        {{QStringLiteral("Account")}, {QStringLiteral("Out-of-balance total"),
                                       ColumnType::Decimal, 2}},
        {{"C0002", "300.00"}, {"C0001", "12.50"}});
    // Figures are lines of caption and value above the table. Each value has a type and scale of
    // its own, so 1234 becomes a number cell while the server's address stays text.
    summary.figures = {{QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("Transactions"), QStringLiteral("1234"),
                        ColumnType::Decimal, 0}};
    const ReadBook book = roundTrip(
        {summary, sheetOf(QStringLiteral("All AR accounts"), {{QStringLiteral("account")}},
                          {{"C0001"}})});
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 2);
    const ReadSheet &first = book.sheets.at(0);
    QCOMPARE(first.name, QStringLiteral("Summary"));
    QCOMPARE(first.cells.value("A1").value.toString(), QStringLiteral("Server"));
    QVERIFY(first.cells.value("A1").bold);
    QCOMPARE(first.cells.value("B1").value.toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(first.cells.value("B2").type, QStringLiteral("n"));
    QCOMPARE(first.cells.value("B2").value.toDouble(), 1234.0);
    QCOMPARE(first.cells.value("B2").format, QStringLiteral("#,##0"));
    // A blank line, then the table under its titles, filtered but not frozen.
    QVERIFY(!first.cells.contains("A3"));
    QCOMPARE(first.cells.value("A4").value.toString(), QStringLiteral("Account"));
    QVERIFY(first.cells.value("A4").bold);
    QCOMPARE(first.cells.value("B5").value.toDouble(), 300.0);
    QCOMPARE(first.cells.value("B6").format, QStringLiteral("#,##0.00"));
    // The two figures take rows 1 and 2, row 3 is blank, the titles are in row 4 and the data in
    // rows 5 and 6. The filter therefore starts at A4.
    QCOMPARE(first.filter, QStringLiteral("A4:B6"));
    QCOMPARE(first.freeze, QString());
    // The row repeated on each printed page moves down with the titles, to row 4.
    QCOMPARE(first.print, QStringLiteral("landscape, 1 page(s) wide, 0 high, titles $4:$4"));
    // Captions of figures count towards the column's width too: "Transactions" has 12 characters,
    // more than any text of the table in that column.
    QVERIFY(first.widths.value(QStringLiteral("A")) >= 12);   // "Transactions"
    QCOMPARE(book.sheets.at(1).name, QStringLiteral("All AR accounts"));
    QCOMPARE(book.sheets.at(1).cells.value("A2").value.toString(), QStringLiteral("C0001"));
}

void TestWorkbook::sourceSheet_data()
{
    QTest::addColumn<WorkbookSource>("source");
    QTest::addColumn<QStringList>("lines");   // caption=value, from A1 down
    const QDateTime at(QDate(2026, 12, 18), QTime(9, 30, 5));
    // The program's own text is asked for and not written out, so the test does not have to know
    // it.
    const QString program = QStringLiteral("Program=") + SourceSheet::program();
    QTest::newRow("one account") << WorkbookSource{QStringLiteral("srv\\INST,1433"),
                                                   {QStringLiteral("DemoAccounts")},
                                                   {QStringLiteral("AR")},
                                                   QStringLiteral("C0001"), at}
                                 << QStringList{"Server=srv\\INST,1433",
                                                "Database=DemoAccounts", "Module=AR",
                                                "Account=C0001",
                                                "Checked at=2026-12-18 09:30:05", program};
    // Two databases and two modules turn both captions plural. The account is empty, so there is
    // no Account line at all.
    QTest::newRow("whole server") << WorkbookSource{QStringLiteral("::1"),
                                                    {QStringLiteral("A"), QStringLiteral("B")},
                                                    {QStringLiteral("AR"), QStringLiteral("AP")},
                                                    {}, at}
                                  << QStringList{"Server=::1", "Databases=A, B",
                                                 "Modules=AR, AP",
                                                 "Checked at=2026-12-18 09:30:05", program};
}

void TestWorkbook::sourceSheet()
{
    QFETCH(WorkbookSource, source);
    QFETCH(QStringList, lines);
    const ReadBook book = roundTrip({SourceSheet::of(source)});
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    const ReadSheet &sheet = book.sheets.at(0);
    QCOMPARE(sheet.name, QStringLiteral("Source"));
    QStringList read;
    // Reads down column A until the first empty cell, so a gap between the lines would show up as
    // lines missing from the comparison.
    for (int row = 1; sheet.cells.contains(QStringLiteral("A%1").arg(row)); ++row) {
        const ReadCell value = sheet.cells.value(QStringLiteral("B%1").arg(row));
        read.append(sheet.cells.value(QStringLiteral("A%1").arg(row)).value.toString() + '='
                    + value.value.toString());
        if (read.last().startsWith(QStringLiteral("Checked at")))
            QCOMPARE(value.type, QStringLiteral("d"));   // a date cell
    }
    // The whole list is compared, which also checks the order and that nothing else is on the
    // sheet.
    QCOMPARE(read, lines);
    // The sheet has no table, so there is no title row to repeat in print.
    QCOMPARE(sheet.print, QStringLiteral("landscape, 1 page(s) wide, 0 high, titles None"));
}

void TestWorkbook::tooManyRowsRefused_data()
{
    QTest::addColumn<int>("figures");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("most");

    // The titles take one row themselves, so a table as long as the whole sheet is one row too
    // many: 1,048,576 rows, where 1,048,575 fit.
    QTest::newRow("a whole sheet of rows") << 0 << Workbook::sheetRows << "1,048,575";
    // Three figures, a blank line and the titles take five rows, which leaves 1,048,571. The table
    // has sheetRows - 4 rows, or 1,048,572, just one more than that.
    QTest::newRow("one row too many below figures")
        << 3 << Workbook::sheetRows - 4 << "1,048,571";
}

void TestWorkbook::tooManyRowsRefused()
{
    QFETCH(int, figures);
    QFETCH(int, rows);
    QFETCH(QString, most);

    // Set by the sheet's cell function, to show whether any cell was asked for.
    bool read = false;
    WorkbookSheet sheet{QStringLiteral("All AR accounts"), {}, {{QStringLiteral("account")}},
                        rows, [&read](int, int) {
                            read = true;
                            return QString();
                        }};
    // Makes the list as long as the figures asked for; with 0 it stays empty.
    sheet.figures.fill({QStringLiteral("Server"), QStringLiteral("x")}, figures);
    try {
        (void)Workbook::build({sheet});
        QFAIL("built");
    } catch (const std::runtime_error &error) {
        // The number of rows is written with commas, as in "1,048,576 rows", whatever the locale
        // of the machine the test runs on.
        const QString expected =
            QStringLiteral("\u201CAll AR accounts\u201D has %1 rows, more than the %2 a "
                           "worksheet holds below its titles. Export it as CSV instead.")
                .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(rows), most);
        QCOMPARE(QString::fromStdString(error.what()), expected);
    }
    // The refusal has to come from the row count alone, before a million rows are fetched for
    // nothing.
    QVERIFY(!read);
}

// A cell holds at most 32,767 characters, and the text here has 40,000. Refusing it is not enough:
// the message has to lead the user to the cell.
void TestWorkbook::textTooLongForACellSaysWhere()
{
    try {
        (void)Workbook::build({sheetOf(QStringLiteral("AR C0001"),
                                       {{QStringLiteral("id")}, {QStringLiteral("cAllocs")}},
                                       {{"1", "a"}, {"2", QString(40000, u'x')}})});
        QFAIL("built");
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromStdString(error.what());
        // The row is the sheet's own and not the table's: the titles are row 1, so the second row
        // of data is row 3. The column is named by its title.
        QVERIFY2(message.startsWith(QStringLiteral(
                     "Sheet \u201CAR C0001\u201D, row 3, column \u201CcAllocs\u201D: ")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("32,767")), qPrintable(message));
    }
}

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
