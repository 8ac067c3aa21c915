// What the grids hand on as text: the block of selected cells, tab-separated and
// HTML clipboard text, CSV read back by a strict parser, and files that are
// written whole or not at all.

#include "support/StrictCsv.h"
#include "widgets/GridText.h"

#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

using TestSupport::StrictCsv;

namespace {

// A 3 x 3 model titled A, B, C whose cells read "r<row>c<column>".
std::unique_ptr<QStandardItemModel> smallModel()
{
    auto model = std::make_unique<QStandardItemModel>(3, 3);
    model->setHorizontalHeaderLabels({"A", "B", "C"});
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QString text = QStringLiteral("r%1c%2").arg(row).arg(column);
            // The model takes ownership of each item, so nothing here deletes them.
            model->setItem(row, column, new QStandardItem(text));
        }
    }
    return model;
}

// A QPoint here holds the row in x and the column in y: {1, 2} is row 1, column 2, the cell
// "r1c2". The indexes keep the order of the list, which lets a test pass a selection in any order.
// They belong to the given model and must be used with that one.
QModelIndexList cells(const QAbstractItemModel &model, const QList<QPoint> &rowColumns)
{
    QModelIndexList indexes;
    for (const QPoint &cell : rowColumns)
        indexes.append(model.index(cell.x(), cell.y()));
    return indexes;
}

// Values a ledger really holds, as the grid shows them.
GridText::Block awkwardBlock()
{
    // Each row has four cells, one per title. Between them they hold doubled quotes, both kinds of
    // line break in one cell, commas inside and at the end, a lone quote, a tab, outer spaces and
    // a row with nothing in it, which must still come back as four empty fields.
    return {{"Trandifference", "iFromRecID", "cAllocs", "name"},
            {{"-98753.09", "", "I=1;\"A\"=2", "Müller & Söhne"},
             {"9999999999999999.99", "17", "line one\r\nline two\nthree", "株式会社 山田"},
             {"0.00", "-5", "a,b,,c", "김민준 \"Kim\""},
             {"", "", "", ""},
             {" padded ", "x\ty", "\"", "ends with comma,"}}};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file, so compare the
    // result with bytes that are not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message writeFile throws, or an empty text when it wrote.
QString writeFailure(const QString &path, const QByteArray &bytes)
{
    // Only std::runtime_error is turned into text; an exception of another type passes through to
    // the caller.
    try {
        GridText::writeFile(path, bytes);
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and one with a _data twin once
// for each row the twin adds. Each test builds its own model, block or folder, so none needs
// another to have run first.
class TestGridText : public QObject
{
    Q_OBJECT

private slots:
    void selectionBlock_data();
    void selectionBlock();
    void wholeModel();
    void tabSeparated_data();
    void tabSeparated();
    void htmlTable();
    void csvBytes();
    void csvReadsBackStrictly();
    void writeFileWritesWhole();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

void TestGridText::selectionBlock_data()
{
    QTest::addColumn<QList<QPoint>>("selected");   // (row, column) in any order
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QStringList>>("rows");

    QTest::newRow("one cell") << QList<QPoint>{{1, 2}} << QStringList{"C"}
                              << QList<QStringList>{{"r1c2"}};
    // The cells come last row first and right before left, yet the block is expected in the
    // model's order.
    QTest::newRow("range, picked backwards")
        << QList<QPoint>{{2, 1}, {1, 1}, {2, 0}, {1, 0}} << QStringList{"A", "B"}
        << QList<QStringList>{{"r1c0", "r1c1"}, {"r2c0", "r2c1"}};
    // Row 1 has no selected cell and is left out, not handed on as an empty row.
    QTest::newRow("whole rows")
        << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}}
        << QStringList{"A", "B", "C"}
        << QList<QStringList>{{"r0c0", "r0c1", "r0c2"}, {"r2c0", "r2c1", "r2c2"}};
    // Cells (0, 0) and (2, 2) span rows 0 and 2 and columns A and C. The crossings (0, 2) and (2,
    // 0) were not selected, so they are empty instead of showing "r0c2" and "r2c0".
    QTest::newRow("scattered cells leave gaps empty")
        << QList<QPoint>{{0, 0}, {2, 2}} << QStringList{"A", "C"}
        << QList<QStringList>{{"r0c0", ""}, {"", "r2c2"}};
}

void TestGridText::selectionBlock()
{
    QFETCH(QList<QPoint>, selected);
    QFETCH(QStringList, titles);
    QFETCH(QList<QStringList>, rows);
    const auto model = smallModel();
    const GridText::Block block = GridText::selection(*model, cells(*model, selected));
    QCOMPARE(block.titles, titles);
    QCOMPARE(block.rows, rows);
}

void TestGridText::wholeModel()
{
    const auto model = smallModel();
    const GridText::Block block = GridText::wholeModel(*model);
    QCOMPARE(block.titles, QStringList({"A", "B", "C"}));
    QCOMPARE(block.rows.size(), 3);
    QCOMPARE(block.rows.at(2), QStringList({"r2c0", "r2c1", "r2c2"}));

    // Without rows the titles still come, one for each of the two columns.
    const QStandardItemModel empty(0, 2);
    QCOMPARE(GridText::wholeModel(empty).rows.size(), 0);
    QCOMPARE(GridText::wholeModel(empty).titles.size(), 2);
}

void TestGridText::tabSeparated_data()
{
    QTest::addColumn<GridText::Block>("block");
    QTest::addColumn<bool>("withTitles");
    QTest::addColumn<QString>("text");

    const GridText::Block plain{{"A", "B"}, {{"-1.50", ""}, {"x", "y"}}};
    // The empty last cell keeps the tab before it, and no line break follows the last row.
    QTest::newRow("without titles") << plain << false << "-1.50\t\nx\ty";
    QTest::newRow("with titles") << plain << true << "A\tB\n-1.50\t\nx\ty";
    // A tab, a line break or a leading quote puts the cell in quotes, with inner quotes doubled:
    // "q" x becomes """q"" x". A quote further in leaves the cell as it is.
    QTest::newRow("cells that would split are quoted")
        << GridText::Block{{"A"}, {{"a\tb"}, {"one\ntwo"}, {"\"q\" x"}, {"in \"middle\""}}}
        << false << "\"a\tb\"\n\"one\ntwo\"\n\"\"\"q\"\" x\"\nin \"middle\"";
}

void TestGridText::tabSeparated()
{
    QFETCH(GridText::Block, block);
    QFETCH(bool, withTitles);
    QFETCH(QString, text);
    QCOMPARE(GridText::tabSeparated(block, withTitles), text);
}

void TestGridText::htmlTable()
{
    // The second cell mixes "\r\n" and "\n"; each must become a single <br>. Titles are escaped
    // like cells.
    const GridText::Block block{{"A<", "B"}, {{"1 & 2", "one\r\ntwo\nthree"}, {"", "Ä"}}};
    QCOMPARE(GridText::htmlTable(block, true),
             QStringLiteral("<table><tr><th>A&lt;</th><th>B</th></tr>"
                            "<tr><td>1 &amp; 2</td><td>one<br>two<br>three</td></tr>"
                            "<tr><td></td><td>Ä</td></tr></table>"));
    QVERIFY(!GridText::htmlTable(block, false).contains(QStringLiteral("<th>")));
}

void TestGridText::csvBytes()
{
    const GridText::Block block{{"A", "B"}, {{"-1.50", "x,y"}, {"", "say \"hi\""}}};
    // The byte order mark is a literal of its own because a hex escape takes every hex digit after
    // it: joined up, the A would be read as part of "\xBF". Unlike the tab-separated text, the
    // last record also ends with a line break.
    QCOMPARE(GridText::csv(block),
             QByteArray("\xEF\xBB\xBF" "A,B\r\n-1.50,\"x,y\"\r\n,\"say \"\"hi\"\"\"\r\n"));
    QCOMPARE(GridText::csv({{"A"}, {}}), QByteArray("\xEF\xBB\xBF" "A\r\n"));
}

void TestGridText::csvReadsBackStrictly()
{
    const GridText::Block block = awkwardBlock();
    const QByteArray bytes = GridText::csv(block);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Drops the three bytes of the mark, which would otherwise stand before the first title.
    const StrictCsv parsed = StrictCsv::parse(bytes.mid(3));
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    QCOMPARE(parsed.records.constFirst(), block.titles);
    QCOMPARE(parsed.records.mid(1), block.rows);
}

void TestGridText::writeFileWritesWhole()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("AR-C0001-unbalanced.csv"));
    const QByteArray bytes = GridText::csv(awkwardBlock());
    QCOMPARE(writeFailure(path, bytes), QString());
    QCOMPARE(readAll(path), bytes);
    // The second text is shorter than the first, so bytes left over from the old file would show.
    QCOMPARE(writeFailure(path, "replaced"), QString());
    QCOMPARE(readAll(path), QByteArray("replaced"));
}

void TestGridText::failedWriteLeavesNoFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("folder gone") << QStringLiteral("gone/out.csv");
    QTest::newRow("name of a folder") << QStringLiteral("folder");
}

void TestGridText::failedWriteLeavesNoFile()
{
    QFETCH(QString, relativePath);
    QTemporaryDir folder;
    // Made for both rows, so that the listing below is the same whether the path lies in a missing
    // folder or names this one.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    const QString path = folder.filePath(relativePath);
    const QString message = writeFailure(path, "a,b\r\n");
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    // The path alone would not pass: more than 20 further characters must follow or precede it.
    QVERIFY2(message.size() > path.size() + 20, qPrintable(message));   // and why
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("folder")});
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("folder"))).isDir());
}

// A write that fails half-way (the file size limit stands in for a full disk,
// and works as root too): the file it would replace is untouched, no part file
// is left behind.
void TestGridText::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("size");
    QTest::newRow("small file") << 100 << 1000;
    QTest::newRow("large file") << 4096 << 256 * 1024;
}

void TestGridText::fullDiskKeepsTheOldFile()
{
    QFETCH(int, limit);
    QFETCH(int, size);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    // Written before the limit is lowered, so there is an old file to lose.
    QVERIFY(writeFailure(path, "old").isEmpty());

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
    // writeFile can report.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; with the hard limit kept, the process may raise it again
    // without privileges.
    rlimit small = saved;
    small.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The message is only stored here. A failed check returns from the function at once, so the
    // limit and the signal handling, which hold for the whole process, are put back before the
    // outcome is checked.
    const QString message = writeFailure(path, QByteArray(size, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    QVERIFY2(!message.isEmpty(), "a write beyond the size limit did not fail");
    QCOMPARE(readAll(path), QByteArray("old"));
    // Hidden files are listed too, so a part file whose name starts with a dot would be found.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("out.csv")});
}

QTEST_GUILESS_MAIN(TestGridText)
#include "tst_gridtext.moc"
