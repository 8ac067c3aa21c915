// The main window's grid and account box over a million rows, offscreen: they
// read the text of the rows they draw and of a bounded sample, never of every row.

#include "frmMain/LookupCombo.h"
#include "frmMain/TformMain.h"
#include "support/AccountingServer.h"
#include "support/DialogDriver.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace TestSupport;

namespace {

// A million rows made up on demand, remembering which rows were read as text.
class CountingModel : public QAbstractTableModel
{
public:
    static constexpr int rows = 1000000;

    QSet<int> read;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : rows;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const_cast<CountingModel *>(this)->read.insert(index.row());
        return QStringLiteral("row %1 column %2").arg(index.row()).arg(index.column());
    }
};

} // namespace

class TestDrawnRows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void accountBox();
    void grid();

private:
    AccountingServer m_server;
    CountingModel m_model;   // outlives the window that shows it
    std::unique_ptr<ModalWatcher> m_watcher;
    std::unique_ptr<TformMain> m_window;
};

void TestDrawnRows::init()
{
    m_model.read.clear();
    m_window = std::make_unique<TformMain>();
    m_watcher = std::make_unique<ModalWatcher>();
    showConnected(*m_window, *m_watcher, accountingLogin(m_server));
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestDrawnRows::cleanup()
{
    m_window.reset();
}

void TestDrawnRows::accountBox()
{
    LookupCombo *box = m_window->wwDBLookupCombo1;
    box->setLookupModel(&m_model, {20, 150});
    box->setCurrentIndex(CountingModel::rows / 2);
    QCOMPARE(box->currentText(), QStringLiteral("row 500000 column 0"));
    (void)box->sizeHint();
    (void)box->minimumSizeHint();

    box->showPopup();
    QAbstractItemView *list = box->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    runUntilIdle();
    QCOMPARE(list->currentIndex().row(), CountingModel::rows / 2);
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    runUntilIdle();
    QTest::keyClick(list, Qt::Key_PageUp);
    list->verticalScrollBar()->setValue(CountingModel::rows / 4);
    runUntilIdle();
    QVERIFY(list->currentIndex().row() > CountingModel::rows - 100);
    box->hidePopup();

    // A few screens of rows, read once or a few times each.
    QVERIFY2(m_model.read.size() < 500, qPrintable(QString::number(m_model.read.size())));
}

void TestDrawnRows::grid()
{
    QTableView *grid = m_window->wwDBGrid1;
    grid->setModel(&m_model);
    // What the window does when the discrepancy query opens.
    grid->resizeColumnsToContents();
    runUntilIdle();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_PageDown);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    runUntilIdle();
    grid->verticalScrollBar()->setValue(CountingModel::rows / 2);
    runUntilIdle();
    QCOMPARE(grid->currentIndex().row(), CountingModel::rows - 1);

    // The rows drawn, and the sample of rows the column widths are fitted to.
    const int sampled = grid->horizontalHeader()->resizeContentsPrecision();
    QVERIFY2(m_model.read.size() < sampled + 500,
             qPrintable(QString::number(m_model.read.size())));
}

QTEST_MAIN(TestDrawnRows)
#include "tst_drawnrows.moc"
