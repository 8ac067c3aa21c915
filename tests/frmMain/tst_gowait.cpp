// The main window while the server is slow, silent or gone, offscreen, against the
// TDS test server on 127.0.0.1: the window keeps answering, Esc stops the statement,
// and a link that died while idle is replaced without a word.

#include "data/Query.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/StatusLabel.h"
#include "frmMain/TformMain.h"
#include "support/AllocationServer.h"
#include "support/DialogDriver.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "sessions/BackgroundTask.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace TestSupport;

namespace {

// The time runs on in the middle.
const QRegularExpression running(QStringLiteral("^Running \\d+:\\d\\d \u2014 Esc stops$"));
const QString cancelled = QStringLiteral("The statement was cancelled.");

// Counts what a widget paints.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What the window showed while its statement waited on the server.
struct Meanwhile
{
    bool reached = false;   // the statement got to the server
    bool repainted = false;
    QString status;
    bool goEnabled = true;
    bool moduleEnabled = true;
};

// Once the statement that press() starts has reached the server, looks at the
// window, then presses Esc in it.
Meanwhile escapeWhileWaiting(TformMain &window, const tds::TdsServer &server,
                             const std::function<void()> &press)
{
    Meanwhile seen;
    PaintCounter counter(&window);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (server.batches().isEmpty())
            return;
        poll.stop();
        seen.reached = true;
        const int before = counter.paints;
        window.update();
        seen.repainted = QTest::qWaitFor([&] { return counter.paints > before; }, 5000);
        seen.status = window.lblStatus->toolTip();
        seen.goEnabled = window.BitBtn1->isEnabled();
        seen.moduleEnabled = window.cbModule->isEnabled();
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    poll.start(10);
    press();
    return seen;
}

} // namespace

class TestGoWait : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void escStops_data();
    void escStops();
    void silentServerIsGivenUp();
    void restartBetweenTwoGos();
    void dropAfterRowsIsReported();
    void lastResultStaysWhileGoRuns();

private:
    void showWindow(TformMain &window, ModalWatcher &watcher);

    AllocationServer m_server;
};

void TestGoWait::init()
{
    m_server.server.setFaults({});
}

// Work left behind ends once the server lets go of it.
void TestGoWait::cleanup()
{
    m_server.server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundTask::unfinished(), 0, 20000);
    m_server.server.start(m_server.port);
}

void TestGoWait::showWindow(TformMain &window, ModalWatcher &watcher)
{
    showConnected(window, watcher, m_server.login(QStringLiteral("Acc")));
    chooseAccount(window, 1);
    window.activateWindow();   // from the drop-down list
    QVERIFY(QTest::qWaitForWindowActive(&window));
    m_server.server.clearLog();
}

void TestGoWait::escStops_data()
{
    QTest::addColumn<bool>("accountList");   // else "GO"
    QTest::newRow("GO") << false;
    QTest::newRow("account list") << true;
}

// The server acknowledges the cancel: the connection stays and serves the next one.
void TestGoWait::escStops()
{
    QFETCH(bool, accountList);
    ModalWatcher watcher;
    TformMain window;
    showWindow(window, watcher);
    const auto box = watcher.closeNextMessageBox();
    m_server.server.setFaults({.batchDelayMs = 60000});
    // The account list reloads as the module list closes up.
    const auto press = [&] {
        if (!accountList)
            return pressGo(window);
        window.cbModule->setCurrentIndex(1);
        window.cbModuleCloseUp();
        QVERIFY(waitIdle(window));
    };

    const Meanwhile seen = escapeWhileWaiting(window, m_server.server, press);
    QVERIFY(seen.reached);
    QVERIFY(seen.repainted);
    QVERIFY2(running.match(seen.status).hasMatch(), qPrintable(seen.status));
    QVERIFY(!seen.goEnabled && !seen.moduleEnabled);

    QCOMPARE(window.lblStatus->toolTip(), cancelled);
    QVERIFY2(!box->seen, qPrintable(box->text));
    QCOMPARE(m_server.server.attentions(), 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(window.BitBtn1->isEnabled() && window.cbModule->isEnabled());
    const QAbstractItemModel *stopped =
        accountList ? window.wwDBLookupCombo1->model() : window.wwDBGrid1->model();
    QCOMPARE(stopped->rowCount(), 0);

    m_server.server.setFaults({});
    press();
    QVERIFY(stopped->rowCount() > 0);
    QVERIFY2(!window.lblStatus->toolTip().contains(QStringLiteral("ancel")),
             qPrintable(window.lblStatus->toolTip()));
    QVERIFY(window.session->con.connected());
    QVERIFY(m_server.server.logins().isEmpty());   // the same connection
    QVERIFY2(!box->seen, qPrintable(box->text));
}

// A server that confirms nothing is given up a moment after Esc (here a short
// one); the next "GO" connects anew.
void TestGoWait::silentServerIsGivenUp()
{
    ModalWatcher watcher;
    TformMain window;
    window.session->setGiveUpMs(200);
    showWindow(window, watcher);
    const auto box = watcher.closeNextMessageBox();
    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = true});

    QElapsedTimer waited;
    waited.start();
    const Meanwhile seen =
        escapeWhileWaiting(window, m_server.server, [&] { pressGo(window); });
    QVERIFY(seen.reached);
    QVERIFY(waited.elapsed() < 60000);
    QVERIFY2(window.lblStatus->toolTip().startsWith(cancelled.chopped(1)),
             qPrintable(window.lblStatus->toolTip()));
    QVERIFY2(!box->seen, qPrintable(box->text));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 0);
    QVERIFY(!window.session->con.connected());

    m_server.server.setFaults({});
    pressGo(window);
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);
    QCOMPARE(m_server.server.logins().size(), 1);
    QVERIFY2(!box->seen, qPrintable(box->text));
}

// The server restarted while the window was idle: the first "GO" after it shows
// the rows, through one new login.
void TestGoWait::restartBetweenTwoGos()
{
    ModalWatcher watcher;
    TformMain window;
    showWindow(window, watcher);
    const auto box = watcher.closeNextMessageBox();
    pressGo(window);
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);

    m_server.server.stop();
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
    m_server.server.clearLog();
    pressGo(window);
    QVERIFY2(!box->seen, qPrintable(box->text));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 2);
    QCOMPARE(m_server.server.logins().size(), 1);
    QCOMPARE(m_server.server.batches().size(), 1);
}

// Rows had arrived when the link broke: reported, not sent again.
void TestGoWait::dropAfterRowsIsReported()
{
    ModalWatcher watcher;
    TformMain window;
    showWindow(window, watcher);
    m_server.server.setFaults({.closeAfterRows = 1});
    const auto box = watcher.closeNextMessageBox();
    pressGo(window);
    QVERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("The connection to the server was lost: "
                                       "Unexpected EOF from the server"));
    QCOMPARE(window.wwDBGrid1->model()->rowCount(), 0);
    QCOMPARE(m_server.server.batches().size(), 1);
    QVERIFY(m_server.server.logins().isEmpty());
}

// A slow "GO" after another: the grid keeps the last result until the new one
// arrives, and the status counts the seconds and says what the grid shows.
void TestGoWait::lastResultStaysWhileGoRuns()
{
    ModalWatcher watcher;
    TformMain window;
    showWindow(window, watcher);
    const auto box = watcher.closeNextMessageBox();
    pressGo(window);
    const QAbstractItemModel *grid = window.wwDBGrid1->model();
    QCOMPARE(grid->rowCount(), 2);
    const QString account = window.session->qLookup->fieldAsText(QStringLiteral("account"));

    m_server.server.setFaults({.batchDelayMs = 4000});
    QString status;
    int rowsMeanwhile = -1;
    QTimer::singleShot(2800, &window, [&] {
        status = window.lblStatus->toolTip();
        rowsMeanwhile = grid->rowCount();
    });
    pressGo(window);
    QVERIFY2(!box->seen, qPrintable(box->text));
    QCOMPARE(rowsMeanwhile, 2);
    const QRegularExpression meanwhile(
        QStringLiteral("^Running 0:0[12] \u2014 Esc stops. Until it ends, the grid shows the"
                       " last result, of AR %1.$").arg(account));
    QVERIFY2(meanwhile.match(status).hasMatch(), qPrintable(status));
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY2(!window.lblStatus->toolTip().startsWith(QStringLiteral("Running")),
             qPrintable(window.lblStatus->toolTip()));
}

QTEST_MAIN(TestGoWait)
#include "tst_gowait.moc"
