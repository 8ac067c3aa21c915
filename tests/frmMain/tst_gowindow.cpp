// "GO" in the main window, offscreen, against the TDS test server on 127.0.0.1:
// what the grid shows and the boxes a failure brings.

#include "frmMain/DiscrepancySession.h"
#include "frmMain/TformMain.h"
#include "support/AllocationServer.h"
#include "support/DialogDriver.h"
#include "support/GoSteps.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "tdsserver/DiscrepancyOracle.h"

#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace TestSupport;
using tds::DiscrepancyOracle;

namespace {

// What the grid shows, row by row, cell texts joined by "|".
QStringList gridRows(const TformMain &window)
{
    // Reads the model's display text, the default role of data(). A NULL comes out as an empty
    // cell, so three of them in a row leave four bars side by side.
    QStringList rows;
    const QAbstractItemModel *model = window.wwDBGrid1->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// A model without columns gives an empty list, which is how a failed "GO" is told from a result
// with titles but no rows.
QStringList gridTitles(const TformMain &window)
{
    QStringList titles;
    const QAbstractItemModel *model = window.wwDBGrid1->model();
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal).toString();
    return titles;
}

} // namespace

// Each test opens its own window and logs in anew; only the server is shared between them.
class TestGoWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void windowShowsAndKeepsTheResult();
    void windowFailure_data();
    void windowFailure();
    void windowAfterLostConnection();

private:
    AllocationServer m_server;
};

// Brings the server back if a test ended between stopping and starting it, on the port that the
// logins use.
void TestGoWindow::cleanup()
{
    if (m_server.server.port() == 0)
        m_server.server.start(m_server.port);
}

void TestGoWindow::windowShowsAndKeepsTheResult()
{
    ModalWatcher watcher;
    // Armed before the login and checked at the very end, so a message box at any step in between
    // is noticed.
    const auto box = watcher.closeNextMessageBox();
    TformMain window;
    showConnected(window, watcher, m_server.login(QStringLiteral("Acc")));
    chooseAccount(window, 3);   // ZZN40: 0.1 + 0.2 allocated one way
    // Choosing the account comes first, so the log holds only what "GO" sends.
    m_server.server.clearLog();
    pressGo(window);

    QCOMPARE(m_server.server.batches(), QStringList{DiscrepancyOracle::batch("40", "'AR'")});
    QCOMPARE(gridTitles(window), resultTitles);
    QStringList shown = gridRows(window);
    // Sorted because the order of the rows isn't under test here; "-" sorts before "0", which puts
    // T400 first.
    shown.sort();
    // The amounts show the double sum of 0.1 + 0.2 in full, 0.30000000000000004, while the
    // difference is rounded to 0.30.
    QCOMPARE(shown, (QStringList{"-0.30||||0.30000000000000004|0|T400",
                                 "0.30|401|0.30000000000000004|0|||T401"}));
    const QModelIndex difference = window.wwDBGrid1->model()->index(0, 0);
    // The role holds flags that may include a vertical alignment, so the bit is tested rather than
    // the whole value.
    QVERIFY(difference.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);

    // Another account and another module leave the grid as it is.
    chooseAccount(window, 2);
    chooseModule(window, 1);
    // goBatches() counts discrepancy batches alone, so the one pressed above is still the total,
    // whatever choosing a module sends for the account list.
    QCOMPARE(m_server.goBatches(), 1);
    QStringList kept = gridRows(window);
    kept.sort();
    QCOMPARE(kept, shown);

    pressGo(window);   // AP, the one supplier
    QCOMPARE(m_server.server.batches().last(), DiscrepancyOracle::batch("10", "'AP'"));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);
    QVERIFY2(!box->seen, qPrintable(box->text));
}


// The cases differ in where the failure arises: before anything is sent (0 batches), on the
// server, or while the result is being taken in (1 batch each).
void TestGoWindow::windowFailure_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");   // how the box's text begins
    QTest::addColumn<int>("sent");          // discrepancy batches the server received
    QTest::addColumn<qint64>("bound");      // of the connection's results; 0: as it is

    QTest::newRow("no account") << "NoAccounts" << "No account is selected" << 0 << 0LL;
    QTest::newRow("no allocation function")
        << "NoAllocs" << "Invalid object name 'dbo._efnAllocsARAP'." << 1 << 0LL;
    QTest::newRow("no PostAR") << "NoPostAR" << "Invalid object name 'dbo.PostAR'." << 1
                               << 0LL;
    QTest::newRow("result past the bound")
        << "Acc" << "The result is larger than this program holds: its first " << 1 << 1024LL;
}


void TestGoWindow::windowFailure()
{
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(int, sent);
    QFETCH(qint64, bound);

    ModalWatcher watcher;
    TformMain window;
    showConnected(window, watcher, m_server.login(database));
    // The other cases run with whatever account is current after the login, if there is one.
    if (bound > 0) {
        chooseAccount(window, 1);   // two rows
        // Set after the account list has loaded, so the small bound can only hit the result of
        // "GO".
        window.session->con.setResultBound(bound);
    }
    m_server.server.clearLog();

    // Twice: the window takes the second press as it took the first.
    for (int press = 1; press <= 2; ++press) {
        // A new watch for each press, armed beforehand because the box comes up while pressGo() is
        // still running.
        const auto box = watcher.closeNextMessageBox();
        pressGo(window);
        QVERIFY(box->seen);
        QVERIFY2(box->text.startsWith(message), qPrintable(box->text));
        // The log isn't cleared between presses, so the count grows: 1 then 2 where a batch is
        // sent, and 0 both times where none is.
        QCOMPARE(m_server.goBatches(), press * sent);
        QCOMPARE(window.wwDBGrid1->model()->rowCount(), 0);
        // A failure leaves no titles either, unlike a balanced account, which keeps them over an
        // empty grid.
        QCOMPARE(gridTitles(window), QStringList());
    }
}


void TestGoWindow::windowAfterLostConnection()
{
    ModalWatcher watcher;
    TformMain window;
    showConnected(window, watcher, m_server.login(QStringLiteral("Acc")));
    chooseAccount(window, 1);
    pressGo(window);
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);

    // The server stays down during this press, so the window can't recover by connecting again and
    // has to report the failure.
    m_server.server.stop();
    const auto lost = watcher.closeNextMessageBox();
    pressGo(window);
    QVERIFY(lost->seen);
    // The wording isn't fixed here, only that there is some.
    QVERIFY2(!lost->text.isEmpty(), "the box says nothing");
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 0);

    // The window still holds its login for this port, so the server must return on the same one.
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
    const auto none = watcher.closeNextMessageBox();
    // The same window, with no new login by hand: pressing "GO" alone must bring the connection
    // and the two rows back.
    pressGo(window);
    QVERIFY2(!none->seen, qPrintable(none->text));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);
}


// With Qt Widgets in use QTEST_MAIN creates a QApplication, which must exist before a window is
// made.
QTEST_MAIN(TestGoWindow)
#include "tst_gowindow.moc"
