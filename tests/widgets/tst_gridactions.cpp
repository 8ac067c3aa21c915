// A grid with its copy and export actions and its keys, driven as a person does:
// keys, the context menu's actions, the save dialog. The clipboard and the written
// file are read back.

#include "data/TableModel.h"
#include "support/ModalWatcher.h"
#include "support/ReadWorkbook.h"
#include "support/StrictCsv.h"
#include "widgets/GridActions.h"
#include "widgets/GridText.h"
#include "workbook/Workbook.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace TestSupport;

namespace {

// Gives the texts in the order the widget holds its actions, with the mnemonic ampersands kept, so
// one comparison checks wording, access keys and order. It serves both the grid and the menu that
// opens from it.
QStringList actionNames(const QWidget &widget)
{
    QStringList names;
    for (const QAction *action : widget.actions())
        names.append(action->text());
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and around each row of a _data table. Every run therefore starts from a fresh model
// and view.
class TestGridActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contextMenu();
    void ctrlCCopiesTheSelection_data();
    void ctrlCCopiesTheSelection();
    void copyWithTitles();
    void nothingSelectedCopiesNothing();
    void exportWritesTheWholeGrid();
    void failedExportSaysWhy_data();
    void failedExportSaysWhy();
    void exportOpensWhereTheLastOneWent();
    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void menuKeysOpenTheMenuAtTheCell_data();
    void menuKeysOpenTheMenuAtTheCell();
    void workbookTypesTheCells();
    void tooManyRowsWriteNothing();

private:
    // Both are made in init() and deleted in cleanup(). The view does not own its model, so each
    // needs its own delete.
    QStandardItemModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    // One folder for the whole run, removed with the test object. Files stay from one test to the
    // next, so a test that checks that a file is missing needs a name no other test writes.
    QTemporaryDir m_folder;

    QAction *action(const char *name) const;
    // Runs the export action and answers the save dialog with path; gives the name
    // the dialog proposed.
    QString exportTo(const QString &path, ModalWatcher &watcher,
                     const char *actionName = "actExportCsv");
};

// Builds a grid of three rows and three columns. The cell texts cover the awkward cases: a comma
// with quotes, an empty cell, a line break, non-ASCII letters, and an amount of 20 digits, more
// than a double can hold exactly.
void TestGridActions::init()
{
    m_model = new QStandardItemModel(3, 3);
    m_model->setHorizontalHeaderLabels({"Trandifference", "iFromRecID", "cAllocs"});
    const QueryColumn amount{"Trandifference", ColumnType::Decimal, 2};
    const QueryColumn id{"iFromRecID", ColumnType::Integer};
    // Only the first two columns get a QueryColumn. The third stays untyped, and the workbook test
    // expects its cells as text in the General format.
    m_model->setHeaderData(0, Qt::Horizontal, QVariant::fromValue(amount), TableModel::ColumnRole);
    m_model->setHeaderData(1, Qt::Horizontal, QVariant::fromValue(id), TableModel::ColumnRole);
    const QList<QStringList> rows{{"-98753.09", "17", "I=1, \"A\""},
                                  {"0.10", "", "one\ntwo"},
                                  {"123456789012345678.12", "-3", "Müller & Söhne"}};
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 3; ++column)
            m_model->setItem(row, column, new QStandardItem(rows[row][column]));
    }
    m_view = new QTableView;
    m_view->setModel(m_model);
    // The callback supplies the proposed file name. The workbook test expects the same base name
    // with .xlsx, and again as the name of the sheet.
    GridActions::attach(m_view, [] { return QStringLiteral("AR-C0001-unbalanced.csv"); });
    m_view->show();
    // When this fails, init() returns early and Qt Test does not run the test itself.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    m_view->setFocus();
    // The clipboard outlives each test, so text left by an earlier one could otherwise satisfy a
    // later comparison.
    QApplication::clipboard()->clear();
}

void TestGridActions::cleanup()
{
    // The view goes first, so it never refers to a deleted model.
    delete m_view;
    delete m_model;
}

QAction *TestGridActions::action(const char *name) const
{
    // Finds the action by its object name, not its visible text, among the view's children at any
    // depth. An unknown name gives null.
    return m_view->findChild<QAction *>(QLatin1String(name));
}

void TestGridActions::contextMenu()
{
    // Under this policy Qt builds the context menu from the widget's own actions, so the list
    // compared next is the menu's content.
    QCOMPARE(m_view->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(actionNames(*m_view),
             QStringList({"&Copy", "Copy with &titles", "Select a&ll", "Export CS&V…",
                          "Export &workbook…"}));
    QCOMPARE(action("actCopy")->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(action("actSelectAll")->shortcut(), QKeySequence(QKeySequence::SelectAll));
}

void TestGridActions::ctrlCCopiesTheSelection_data()
{
    QTest::addColumn<QRect>("cells");   // x column, y row; empty: Ctrl+A
    QTest::addColumn<QString>("text");

    // Columns 0 to 1 of rows 1 to 2. The empty cell in row 1 still gets its tab, hence "0.10", a
    // tab and nothing before the line break.
    QTest::newRow("range") << QRect(0, 1, 2, 2) << "0.10\t\n123456789012345678.12\t-3";
    QTest::newRow("whole row")
        << QRect(0, 0, 3, 1) << "-98753.09\t17\tI=1, \"A\"";
    // The cell with the line break is expected in quotes, since its break would otherwise read as
    // a new row. The cell with a comma and quotes stays as it is, because neither splits
    // tab-separated text.
    QTest::newRow("everything after Ctrl+A")
        << QRect() << "-98753.09\t17\tI=1, \"A\"\n0.10\t\t\"one\ntwo\"\n"
                      "123456789012345678.12\t-3\tMüller & Söhne";
}

void TestGridActions::ctrlCCopiesTheSelection()
{
    QFETCH(QRect, cells);
    QFETCH(QString, text);
    if (cells.isEmpty()) {
        QTest::keyClick(m_view, Qt::Key_A, Qt::ControlModifier);
    } else {
        // QRect's bottom() and right() name the last row and column inside it, and QItemSelection
        // includes both its corners, so the two fit without adjustment: QRect(0, 1, 2, 2) ends at
        // row 2, column 1.
        m_view->selectionModel()->select(
            QItemSelection(m_model->index(cells.top(), cells.left()),
                           m_model->index(cells.bottom(), cells.right())),
            QItemSelectionModel::ClearAndSelect);
    }
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);

    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), text);
    QVERIFY(copied->hasHtml());
    // The table opens with a plain data cell, so a plain copy carries no title row;
    // copyWithTitles() looks for the th cell instead.
    QVERIFY(copied->html().startsWith(QStringLiteral("<table><tr><td>")));
}

void TestGridActions::copyWithTitles()
{
    m_view->selectionModel()->select(
        QItemSelection(m_model->index(0, 0), m_model->index(1, 0)),
        QItemSelectionModel::ClearAndSelect);
    action("actCopyWithTitles")->trigger();
    // Only the selected column's title appears, above the two selected cells.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Trandifference\n-98753.09\n0.10"));
    QVERIFY(QApplication::clipboard()->mimeData()->html().contains(
        QStringLiteral("<th>Trandifference</th>")));
}

void TestGridActions::nothingSelectedCopiesNothing()
{
    // init() left the clipboard empty, so a known text is put there first. Finding it again shows
    // that the key did not even replace it with an empty copy.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    m_view->clearSelection();
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

QString TestGridActions::exportTo(const QString &path, ModalWatcher &watcher,
                                  const char *actionName)
{
    // Shared with the handler, which the watcher may still hold after this method returns. If no
    // dialog appears, the string stays empty and the caller's comparison fails.
    auto proposed = std::make_shared<QString>();
    // The answer has to be in place before the action is triggered, because the dialog is answered
    // while trigger() is still running.
    watcher.onNext<QFileDialog>([proposed, path](QFileDialog *dialog) {
        *proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
        // QFileDialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();   // as the Save button does
    });
    action(actionName)->trigger();
    return *proposed;
}

void TestGridActions::exportWritesTheWholeGrid()
{
    // A single cell is selected to show that the export takes the whole grid and not the
    // selection.
    m_view->selectionModel()->select(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect);
    ModalWatcher watcher;
    const QString path = m_folder.filePath(QStringLiteral("chosen.csv"));
    QCOMPARE(exportTo(path, watcher), QStringLiteral("AR-C0001-unbalanced.csv"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The first check compares the file with what GridText makes of the model; the strict parser
    // then reads the same bytes independently, starting after the first three.
    QCOMPARE(bytes, GridText::csv(GridText::wholeModel(*m_model)));
    const StrictCsv parsed = StrictCsv::parse(bytes.mid(3));
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    // One title record and three rows, so model row 2 is record 3. The line break inside a cell
    // must not add a record.
    QCOMPARE(parsed.records.size(), 4);
    QCOMPARE(parsed.records.at(3).at(0), QStringLiteral("123456789012345678.12"));
    QCOMPARE(parsed.records.at(2).at(2), QStringLiteral("one\ntwo"));
}

void TestGridActions::failedExportSaysWhy_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("actionName");
    QTest::addColumn<QString>("firstLine");

    // Nothing creates the folder "gone", so neither file can be opened for writing.
    QTest::newRow("CSV") << "gone/out.csv" << QByteArray("actExportCsv")
                         << "The CSV file was not written.";
    QTest::newRow("workbook") << "gone/out.xlsx" << QByteArray("actExportWorkbook")
                              << "The workbook was not written.";
}

void TestGridActions::failedExportSaysWhy()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, actionName);
    QFETCH(QString, firstLine);
    ModalWatcher watcher;
    const QString path = m_folder.filePath(file);
    // Requested before the export starts, since the message box opens and closes inside
    // exportTo(). What it showed is read from the returned record afterwards.
    const auto box = watcher.closeNextMessageBox();
    exportTo(path, watcher, actionName.constData());
    QVERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY2(box->text.startsWith(firstLine), qPrintable(box->text));
    QVERIFY2(box->text.contains(QDir::toNativeSeparators(path)), qPrintable(box->text));
    QVERIFY(!QFileInfo::exists(path));
}

// The save dialog of any grid opens where the last export of the run went.
void TestGridActions::exportOpensWhereTheLastOneWent()
{
    ModalWatcher watcher;
    // The folder must exist for the first export to succeed and be remembered.
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("exports")));
    const QString folder = m_folder.filePath(QStringLiteral("exports"));
    exportTo(folder + QStringLiteral("/first.csv"), watcher);
    // A second grid with its own actions, so the remembered folder has to be shared between grids.
    // It is never shown; its action is triggered directly.
    QTableView other;
    other.setModel(m_model);
    GridActions::attach(&other, [] { return QStringLiteral("other.csv"); });
    QString opened;
    watcher.onNext<QFileDialog>([&opened](QFileDialog *dialog) {
        opened = dialog->directory().absolutePath();
        // Rejecting leaves the second export unwritten; only the folder the dialog opened in
        // matters.
        dialog->reject();
    });
    other.findChild<QAction *>(QStringLiteral("actExportCsv"))->trigger();
    QCOMPARE(opened, QDir(folder).absolutePath());
}

void TestGridActions::tabLeavesTheGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Tab: the next control") << int(Qt::Key_Tab) << "after";
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    QTest::newRow("Shift+Tab: the previous control") << int(Qt::Key_Backtab) << "before";
}

// Tab and Shift+Tab leave a grid with rows; the arrow keys still move between cells.
void TestGridActions::tabLeavesTheGrid()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit(&window));
    // The grid joins the window after the line edit and before the button, which puts it between
    // them in the tab order.
    m_view->setParent(&window);
    layout->addWidget(m_view);
    layout->addWidget(new QPushButton(QStringLiteral("Next"), &window));
    window.findChild<QLineEdit *>()->setObjectName(QStringLiteral("before"));
    window.findChild<QPushButton *>()->setObjectName(QStringLiteral("after"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_view->setCurrentIndex(m_model->index(1, 1));
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_Right);
    // The grid now stands at the last column of row 1. Tab moving between cells would go on to row
    // 2, so the unchanged index checked below shows that the key left the grid instead.
    QCOMPARE(m_view->currentIndex(), m_model->index(1, 2));
    QTest::keyClick(m_view, Qt::Key(key));
    QCOMPARE(window.focusWidget()->objectName(), focus);
    QCOMPARE(m_view->currentIndex(), m_model->index(1, 2));
    // Takes the view back from the window, whose destructor would otherwise delete it before
    // cleanup() does.
    m_view->setParent(nullptr);
}

void TestGridActions::menuKeysOpenTheMenuAtTheCell_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

// The grid's menu at its current cell; "Copy with titles" from it copies the cell.
void TestGridActions::menuKeysOpenTheMenuAtTheCell()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Making a cell current also selects it, which gives the menu's copy action its cell.
    m_view->setCurrentIndex(m_model->index(2, 1));
    QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QMenu *menu = nullptr;
    // Polls until the popup is there, and keeps the pointer for the checks that follow.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(actionNames(*menu), actionNames(*m_view));
    const QRect cell = m_view->visualRect(m_view->currentIndex());
    // visualRect() is in viewport coordinates, so the viewport, not the view, maps it to the
    // screen.
    QCOMPARE(menu->pos(), m_view->viewport()->mapToGlobal(cell.bottomLeft()));
    // The menu opens with no active entry: the first Down reaches "Copy", the second "Copy with
    // titles".
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction()->text(), QStringLiteral("Copy with &titles"));
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("iFromRecID\n-3"));
}

void TestGridActions::tooManyRowsWriteNothing()
{
    auto *actions = m_view->findChild<GridActions *>();
    QVERIFY(actions);
    // Replaces the grid's content with one sheet that claims Workbook::sheetRows rows. A function
    // supplies the cell texts, so no model of that size is needed. The titles take one row of the
    // worksheet, which leaves the sheet exactly one row too long.
    actions->setWorkbookSheets([] {
        return QList<WorkbookSheet>{{QStringLiteral("All AR accounts"), {},
                                     {{QStringLiteral("account")}}, Workbook::sheetRows,
                                     [](int, int) { return QStringLiteral("C0001"); }}};
    });
    ModalWatcher watcher;
    const QString path = m_folder.filePath(QStringLiteral("big.xlsx"));
    const auto box = watcher.closeNextMessageBox();
    exportTo(path, watcher, "actExportWorkbook");
    QVERIFY(box->seen);
    QCOMPARE(box->text,
             QStringLiteral("The workbook was not written.\r\n\u201CAll AR accounts\u201D has "
                            "1,048,576 rows, more than the 1,048,575 a worksheet holds below its "
                            "titles. Export it as CSV instead."));
    QVERIFY(!QFileInfo::exists(path));
}

// Every cell as the grid shows it, typed by its column: the amounts and the
// integers numbers, the amount too long for a number text, which the user is told.
void TestGridActions::workbookTypesTheCells()
{
    ModalWatcher watcher;
    const QString path = m_folder.filePath(QStringLiteral("chosen.xlsx"));
    // This box follows a successful export, so it is expected as information, not as an error.
    const auto box = watcher.closeNextMessageBox();
    QCOMPARE(exportTo(path, watcher, "actExportWorkbook"),
             QStringLiteral("AR-C0001-unbalanced.xlsx"));
    QVERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Information);
    // The one number is 123456789012345678.12, with 20 significant digits; the other amounts have
    // 7 and 2.
    QVERIFY2(box->text.startsWith(QStringLiteral("1 number has more than 15 significant")),
             qPrintable(box->text));

    const ReadBook book = readWorkbook(path);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets.size(), 1);
    const ReadSheet &sheet = book.sheets.at(0);
    // The sheet is named after the proposed file, not after "chosen", the name picked in the
    // dialog.
    QCOMPARE(sheet.name, QStringLiteral("AR-C0001-unbalanced"));
    const QStringList columns{"A", "B", "C"};
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(sheet.cells.value(columns[column] + u'1').value.toString(),
                 m_model->headerData(column, Qt::Horizontal).toString());
    }
    struct Expected
    {
        const char *cell;
        const char *type;   // "" for an empty cell
        const char *format;
    };
    // Row 1 holds the titles, so data starts at row 2. A4 is the long amount, kept as text
    // although its column is Decimal, and B3 is the empty integer.
    const QList<Expected> expected{
        {"A2", "n", "#,##0.00"}, {"B2", "n", "0"}, {"C2", "s", "General"},
        {"A3", "n", "#,##0.00"}, {"B3", "", ""}, {"C3", "s", "General"},
        {"A4", "s", "General"}, {"B4", "n", "0"}, {"C4", "s", "General"}};
    for (const Expected &e : expected) {
        const QString address = QLatin1String(e.cell);
        // B4 becomes row 4 - 2 = 2 and column 'B' - 'A' = 1. This reads single-letter columns
        // only.
        const int row = address.mid(1).toInt() - 2;
        const int column = address.at(0).unicode() - u'A';
        const QString shown = m_model->index(row, column).data().toString();
        const ReadCell cell = sheet.cells.value(address);
        QVERIFY2(cell.type == QLatin1String(e.type), e.cell);
        if (cell.type.isEmpty())
            continue;
        QVERIFY2(cell.format == QLatin1String(e.format), e.cell);
        // Numbers are compared as doubles, since a stored number need not keep the grid's
        // spelling. Text must match exactly, which shows that the long amount lost no digit.
        if (cell.type == u"n")
            QVERIFY2(cell.value.toDouble() == shown.toDouble(), e.cell);
        else
            QVERIFY2(cell.value.toString() == shown, e.cell);
    }
}

// Supplies main() with the application object that widgets and the clipboard need. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGridActions)
#include "tst_gridactions.moc"
