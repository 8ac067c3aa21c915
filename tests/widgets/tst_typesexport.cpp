// Every column type SQL Server sends, from the TDS test server through the real
// stack (Query -> unixODBC -> FreeTDS -> TCP) to what a person takes away from a
// grid: the cell's text, the clipboard, the CSV file, and the workbook read back
// by an independent reader.

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "data/TableSortModel.h"
#include "support/ModalWatcher.h"
#include "support/ReadWorkbook.h"
#include "support/StrictCsv.h"
#include "tdsserver/TdsServer.h"
#include "tdsserver/TypesDatabase.h"
#include "widgets/GridActions.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// "A", ..., "Z", "AA", ...: the letters of a sheet's column, from 0.
QString letters(int column)
{
    QString name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

} // namespace

class TestTypesExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everyTypeAlike_data();
    void everyTypeAlike();
    void workbookCountsWhatItWroteAsText();
    void longValuesCutOnlyInTheGrid();
    void sortedByValue_data();
    void sortedByValue();

private:
    // The rows of a statement on the types database in view, with the grid's
    // actions; fails the test on an error.
    void show(const QString &sql);
    // Runs an export action, answering its save dialog with path.
    void exportTo(const char *actionName, const QString &path);
    int columnNamed(const QString &name) const;

    tds::TdsServer m_server;
    Connection m_connection;
    Query m_query{m_connection};
    QueryModel m_model;
    TableSortModel m_sorted{&m_model};
    QTableView m_view;
    QTemporaryDir m_folder;
    ModalWatcher m_watcher;

    // What the grid of Kinds handed on, taken once.
    QStringList m_clipboardLines;
    StrictCsv m_csv;
    ReadBook m_book;
    QString m_workbookMessage;
};

void TestTypesExport::initTestCase()
{
    m_connection.setParams(tds::typesdatabase::serve(m_server));
    m_view.setModel(&m_sorted);
    GridActions::attach(&m_view, [] { return QStringLiteral("types"); });
    m_view.show();

    show(QStringLiteral("select * from Kinds order by k"));
    m_view.selectAll();
    m_view.findChild<QAction *>(QStringLiteral("actCopyWithTitles"))->trigger();
    m_clipboardLines = QApplication::clipboard()->text().split(u'\n');

    const QString csvPath = m_folder.filePath(QStringLiteral("types.csv"));
    exportTo("actExportCsv", csvPath);
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    m_csv = StrictCsv::parse(csv.readAll().mid(3));
    QVERIFY2(m_csv.error.isEmpty(), qPrintable(m_csv.error));

    const QString bookPath = m_folder.filePath(QStringLiteral("types.xlsx"));
    const auto box = m_watcher.closeNextMessageBox();
    exportTo("actExportWorkbook", bookPath);
    QVERIFY(box->seen);
    m_workbookMessage = box->text;
    m_book = readWorkbook(bookPath);
    QVERIFY2(m_book.error.isEmpty(), qPrintable(m_book.error));
    QCOMPARE(m_book.sheets.size(), 1);
}

void TestTypesExport::show(const QString &sql)
{
    m_model.setQuery(nullptr);
    m_query.clearSql();
    m_query.addLine(sql);
    try {
        m_query.open();
    } catch (const DatabaseError &error) {
        QFAIL(qPrintable(error.message()));
    }
    m_model.setQuery(&m_query);
}

void TestTypesExport::exportTo(const char *actionName, const QString &path)
{
    m_watcher.onNext<QFileDialog>([path](QFileDialog *dialog) {
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    m_view.findChild<QAction *>(QLatin1String(actionName))->trigger();
}

int TestTypesExport::columnNamed(const QString &name) const
{
    for (int column = 0; column < m_sorted.columnCount(); ++column) {
        if (m_sorted.headerData(column, Qt::Horizontal).toString() == name)
            return column;
    }
    return -1;
}

void TestTypesExport::everyTypeAlike_data()
{
    QTest::addColumn<int>("row");           // Kinds.k
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");      // in the grid, on the clipboard and in the CSV
    QTest::addColumn<QString>("cellType");  // the workbook's: n number, d date, s text, "" none
    QTest::addColumn<QString>("cellValue"); // as the reader gives it; empty: the number of text
    QTest::addColumn<QString>("format");

    const auto row = [](int k, const char *column, const QString &text, const char *type,
                        const QString &value, const char *format) {
        QTest::addRow("%d %s", k, column) << k << QString::fromLatin1(column) << text
                                          << QString::fromLatin1(type) << value
                                          << QString::fromLatin1(format);
    };
    const QString none;
    // The smallest values (row 1), the largest (2), NULL (3), some between (4).
    row(1, "b", "0", "n", "0", "General");
    row(2, "b", "1", "n", "1", "General");
    row(3, "b", "", "", none, "");
    row(1, "ti", "0", "n", "0", "0");
    row(1, "bi", "-9223372036854775808", "s", "-9223372036854775808", "General");
    row(4, "bi", "-1", "n", "-1", "0");
    row(4, "r", "0.1", "n", none, "General");
    // The cell keeps 16 significant digits, as the workbook writer writes them.
    row(4, "f", "0.30000000000000004", "n", "0.3", "General");
    row(2, "f", "17976931348623157" + QString(292, u'0'), "s",
        "17976931348623157" + QString(292, u'0'), "General");
    row(1, "m", "-922337203685477.5808", "s", "-922337203685477.5808", "General");
    row(4, "m", "-1234.5600", "n", "-1234.56", "#,##0.0000");
    row(4, "sm", "0.0001", "n", "0.0001", "#,##0.0000");
    row(2, "d", "9999999999999999999999999999.9999999999", "s",
        "9999999999999999999999999999.9999999999", "General");
    row(4, "n", "-0.50", "n", "-0.5", "#,##0.00");
    row(1, "dt", "0001-01-01", "s", "0001-01-01", "General");
    row(2, "dt", "9999-12-31", "d", "9999-12-31 00:00:00", "yyyy-mm-dd");
    row(4, "dt", "2026-11-02", "d", "2026-11-02 00:00:00", "yyyy-mm-dd");
    row(3, "dt", "", "", none, "");
    row(2, "t", "23:59:59.9999999", "s", "23:59:59.9999999", "General");
    row(4, "t0", "14:05:10", "d", "14:05:10", "hh:mm:ss");
    row(1, "dtm", "1753-01-01 00:00:00.000", "s", "1753-01-01 00:00:00.000", "General");
    row(2, "dtm", "9999-12-31 23:59:59.997", "d", "9999-12-31 23:59:59.997000",
        "yyyy-mm-dd hh:mm:ss.000");
    row(4, "dtm", "2026-11-02 14:05:09.003", "d", "2026-11-02 14:05:09.003000",
        "yyyy-mm-dd hh:mm:ss.000");
    row(1, "sdt", "1900-01-01 00:00:00", "s", "1900-01-01 00:00:00", "General");
    row(4, "sdt", "2026-11-02 14:06:00", "d", "2026-11-02 14:06:00", "yyyy-mm-dd hh:mm:ss");
    row(4, "dt2", "2026-11-02 14:05:09.1234567", "s", "2026-11-02 14:05:09.1234567",
        "General");
    row(2, "dt20", "9999-12-31 23:59:59", "d", "9999-12-31 23:59:59", "yyyy-mm-dd hh:mm:ss");
    row(4, "dto", "2026-11-02 14:05:09.1234567 +01:00", "s",
        "2026-11-02 14:05:09.1234567 +01:00", "General");
    row(4, "g", "6F9619FF-8B86-D011-B42D-00C04FC964FF", "s",
        "6F9619FF-8B86-D011-B42D-00C04FC964FF", "General");
    row(4, "c", "ab   ", "s", "ab   ", "General");
    row(2, "nvc", "山田 𠮷 太郎", "s", "山田 𠮷 太郎", "General");
    row(4, "nvcm", "", "", none, "");   // empty: as NULL, for every export
    row(2, "ntx", "ntext 𠮷", "s", "ntext 𠮷", "General");
    row(2, "bin", "0xDEADBEEF", "s", "0xDEADBEEF", "General");
    row(1, "vb", "0x", "s", "0x", "General");
    row(2, "x", "<a b=\"1\">x</a>", "s", "<a b=\"1\">x</a>", "General");
}

void TestTypesExport::everyTypeAlike()
{
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, cellType);
    QFETCH(QString, cellValue);
    QFETCH(QString, format);

    show(QStringLiteral("select * from Kinds order by k"));
    const int c = columnNamed(column);
    QVERIFY(c >= 0);
    QCOMPARE(m_sorted.index(row - 1, c).data().toString(), text);
    QCOMPARE(m_clipboardLines.value(0).split(u'\t').value(c), column);
    QCOMPARE(m_clipboardLines.value(row).split(u'\t').value(c), text);
    QCOMPARE(m_csv.records.value(0).value(c), column);
    QCOMPARE(m_csv.records.value(row).value(c), text);

    const ReadCell cell = m_book.sheets.at(0).cells.value(letters(c) + QString::number(row + 1));
    QCOMPARE(cell.type, cellType);
    if (cellType.isEmpty())
        return;
    QCOMPARE(cell.format, format);
    if (cellValue.isNull())
        QCOMPARE(cell.value.toDouble(), text.toDouble());
    else if (cellType == u"n")
        QCOMPARE(cell.value.toDouble(), cellValue.toDouble());
    else
        QCOMPARE(cell.value.toString(), cellValue);
}

// Numbers of more than 15 digits (bigint, money, decimal) and dates a date cell
// cannot hold go as text, and the message counts both.
void TestTypesExport::workbookCountsWhatItWroteAsText()
{
    QVERIFY2(m_workbookMessage.contains(QStringLiteral("numbers have more than 15")),
             qPrintable(m_workbookMessage));
    QVERIFY2(m_workbookMessage.contains(QStringLiteral("dates or times are ones")),
             qPrintable(m_workbookMessage));
}

// Over 1 MB each (more than a server sends without the text size the connection
// sets): the grid shows the start, copy and CSV take the whole value.
void TestTypesExport::longValuesCutOnlyInTheGrid()
{
    show(QStringLiteral("select nvcm, vbm from Long"));
    const QString whole = u'a' + QStringLiteral("𠮷").repeated(262144) + u'z';
    const QString shown = m_sorted.index(0, 0).data().toString();
    QCOMPARE(shown.size(), 1001);
    QVERIFY(shown.endsWith(u'\u2026'));
    QVERIFY(whole.startsWith(shown.chopped(1)));
    QVERIFY(m_sorted.index(0, 1).data().toString().startsWith(QStringLiteral("0x6100")));

    m_view.selectionModel()->select(m_sorted.index(0, 0), QItemSelectionModel::ClearAndSelect);
    m_view.findChild<QAction *>(QStringLiteral("actCopy"))->trigger();
    QVERIFY(QApplication::clipboard()->text() == whole);

    const QString path = m_folder.filePath(QStringLiteral("long.csv"));
    exportTo("actExportCsv", path);
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const StrictCsv read = StrictCsv::parse(csv.readAll().mid(3));
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QVERIFY(read.records.value(1).value(0) == whole);
    QCOMPARE(read.records.value(1).value(1).size(), 2 + whole.size() * 4);
}

void TestTypesExport::sortedByValue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QList<int>>("order");   // Kinds.k, ascending; NULL first
    QTest::newRow("money, a text shorter") << "m" << QList<int>{3, 1, 4, 2};
    QTest::newRow("float") << "f" << QList<int>{3, 1, 4, 2};
    QTest::newRow("bit") << "b" << QList<int>{3, 1, 2, 4};
    QTest::newRow("datetimeoffset, by the instant") << "dto3" << QList<int>{3, 1, 4, 2};
    QTest::newRow("decimal") << "d" << QList<int>{3, 1, 4, 2};
}

void TestTypesExport::sortedByValue()
{
    QFETCH(QString, column);
    QFETCH(QList<int>, order);
    show(QStringLiteral("select * from Kinds order by k"));
    m_view.sortByColumn(columnNamed(column), Qt::AscendingOrder);
    QList<int> got;
    for (int row = 0; row < m_sorted.rowCount(); ++row)
        got.append(m_sorted.index(row, 0).data().toInt());
    m_view.sortByColumn(-1, Qt::AscendingOrder);
    m_sorted.sort(-1);
    QCOMPARE(got, order);
}

QTEST_MAIN(TestTypesExport)
#include "tst_typesexport.moc"
