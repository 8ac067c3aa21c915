// The scan's session checking the main window's database and module, without any
// window, against the TDS test server on 127.0.0.1 with the demo database: the
// states it goes through, where Resume goes on, the running time, a stop the server
// confirms or not (given up after a short limit), a failure, and the session
// destroyed mid-run.

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "scan/ScanModel.h"
#include "scan/ScanSession.h"
#include "scan/ScanWorker.h"
#include "sessions/BackgroundTask.h"
#include "support/AllocationServer.h"
#include "support/GoSteps.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;
using State = ScanSession::State;

namespace {

const QString demo = QStringLiteral("DemoAccounts");
constexpr int scanTimeoutMs = 120000;
constexpr int shortGiveUpMs = 100;   // the stop's limit here, not the real one

// What a session told: its states in order, and which accounts its blocks checked.
struct Record
{
    QList<State> states;
    QList<int> checked;   // the place of every account checked, in order

    explicit Record(ScanSession &session)
    {
        QObject::connect(&session, &ScanSession::stateChanged, &session,
                         [this](State state) { states.append(state); });
        QObject::connect(&session, &ScanSession::blockChecked, &session,
                         [this](int, const ScanBlock &block) {
                             for (int i = block.first; i < block.first + block.count; ++i)
                                 checked.append(i);
                         });
    }
};

[[nodiscard]] bool ends(const ScanSession &session)
{
    return QTest::qWaitFor([&session] { return !session.running(); }, scanTimeoutMs);
}

} // namespace

class TestScanSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void runsEveryAccountOnce();
    void stopThenResumeChecksTheRestOnce();
    void unconfirmedStopIsGivenUp();
    void failureKeepsItsBlock();
    void destroyedWhileRunningStopsTheRun_data();
    void destroyedWhileRunningStopsTheRun();

private:
    [[nodiscard]] ScanSession *session(QObject *parent = nullptr);

    AllocationServer m_server;
    QList<Account> m_accounts;
};

void TestScanSession::initTestCase()
{
    QFile script(QStringLiteral(DEMO_SQL));
    QVERIFY2(script.open(QIODevice::ReadOnly), DEMO_SQL);
    m_server.server.addDatabase(demo, QString::fromUtf8(script.readAll()));
    Connection connection;
    connection.setParams(m_server.params(demo));
    Query lookup(connection);
    QVERIFY(loadAccounts(lookup, QStringLiteral("AR")));
    m_accounts = AccountList::accounts(lookup, QStringLiteral("AR"));
    QCOMPARE(m_accounts.size(), 300);
}

void TestScanSession::init()
{
    m_server.server.setFaults({});
    m_server.server.clearLog();
}

ScanSession *TestScanSession::session(QObject *parent)
{
    return new ScanSession(ConnectionString::produce(m_server.params(demo)),
                           QStringLiteral("AR"), m_accounts, parent);
}

void TestScanSession::runsEveryAccountOnce()
{
    QObject owner;
    ScanSession *scan = session(&owner);
    const Record record(*scan);
    QCOMPARE(scan->state(), State::Idle);
    scan->start();
    QVERIFY(scan->running());
    QVERIFY(ends(*scan));
    QCOMPARE(record.states, (QList<State>{State::Running, State::Finished}));
    QCOMPARE(record.checked.size(), m_accounts.size());
    for (int i = 0; i < record.checked.size(); ++i)
        QCOMPARE(record.checked[i], i);
    QVERIFY(scan->finished());
    QVERIFY(!scan->canResume());
    scan->resume();   // nothing is left to resume
    QCOMPARE(scan->state(), State::Finished);

    // Start again: nothing checked, the same accounts, not read again.
    m_server.server.clearLog();
    scan->start();
    QCOMPARE(scan->model()->checked(0), 0);
    QCOMPARE(scan->model()->rowCount(), 0);
    QCOMPARE(scan->model()->totalDifference(0), "0.00");
    QCOMPARE(scan->model()->accounts(0).size(), 300);
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
    QCOMPARE(scan->model()->checked(0), 300);
    for (const QString &batch : m_server.server.batches())
        QVERIFY2(!batch.contains(QStringLiteral("From Client")), qPrintable(batch));
}

void TestScanSession::stopThenResumeChecksTheRestOnce()
{
    QObject owner;
    ScanSession *scan = session(&owner);
    const Record record(*scan);
    m_server.server.setFaults({.batchDelayMs = 1000});
    scan->start();
    QTRY_VERIFY_WITH_TIMEOUT(!record.checked.isEmpty(), scanTimeoutMs);
    m_server.server.setFaults({.batchDelayMs = 60000});
    scan->stop();
    QCOMPARE(scan->state(), State::Stopping);
    QVERIFY(!scan->canStop() && !scan->canResume());
    scan->stop();   // once is enough
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Stopped);
    QVERIFY(!scan->stopGivenUp());
    QCOMPARE(scan->model()->checked(0), record.checked.size());
    QVERIFY(!scan->finished());
    QVERIFY(scan->canResume());
    QCOMPARE(scan->statusText(), QStringLiteral("Stopped after %1 of 300 accounts.")
                                     .arg(record.checked.size()));
    // The running time stands still while the check is stopped.
    const qint64 runningMs = scan->elapsedMs();
    QVERIFY(runningMs >= 1000);   // a block was held a second
    QTest::qWait(50);   // time passes while it is stopped, and does not count
    QCOMPARE(scan->elapsedMs(), runningMs);
    QCOMPARE(scan->timeLeft(), QString());

    m_server.server.setFaults({});
    scan->resume();
    QVERIFY(ends(*scan));
    QCOMPARE(record.states, (QList<State>{State::Running, State::Stopping, State::Stopped,
                                          State::Running, State::Finished}));
    QCOMPARE(record.checked.size(), m_accounts.size());
    for (int i = 0; i < record.checked.size(); ++i)
        QCOMPARE(record.checked[i], i);
    QCOMPARE(m_server.server.logins().size(), 1);
}

// The session ends the run as stopped once the limit has passed; the worker it gave
// up ends with its connection when the server lets go, and the next run connects anew.
void TestScanSession::unconfirmedStopIsGivenUp()
{
    QObject owner;
    ScanSession *scan = session(&owner);
    scan->setGiveUpMs(shortGiveUpMs);
    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = true});
    scan->start();
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    QElapsedTimer timer;
    timer.start();
    scan->stop();
    QVERIFY(ends(*scan));
    QVERIFY(timer.elapsed() >= shortGiveUpMs);
    QCOMPARE(scan->state(), State::Stopped);
    QVERIFY(scan->stopGivenUp());
    QVERIFY2(scan->statusText().startsWith("Stopped after 0 of 300 accounts.\nThe server did"
                                           " not confirm the stop in time"),
             qPrintable(scan->statusText()));
    QCOMPARE(ScanWorker::alive(), 1);

    m_server.server.setFaults({});
    scan->start();
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
    QVERIFY(!scan->stopGivenUp());
    QCOMPARE(m_server.server.logins().size(), 2);

    m_server.server.stop();   // lets go of the run left behind
    QTRY_COMPARE_WITH_TIMEOUT(ScanWorker::alive(), 1, scanTimeoutMs);
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

void TestScanSession::failureKeepsItsBlock()
{
    QObject owner;
    ScanSession *scan = session(&owner);
    // The first block (C0001 to C0010) has six rows; every larger block more.
    m_server.server.setFaults({.closeAfterRows = 6});
    scan->start();
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Failed);
    QCOMPARE(scan->outcome().first, 10);
    QVERIFY(scan->outcome().count > 0);
    QVERIFY2(!scan->outcome().reason.isEmpty(), "the failure says why");
    QCOMPARE(scan->message(), scan->outcome().reason);
    QCOMPARE(scan->model()->checked(0), 10);
    QVERIFY(scan->canResume());

    m_server.server.setFaults({});
    scan->resume();
    QVERIFY(ends(*scan));
    QCOMPARE(scan->state(), State::Finished);
}

void TestScanSession::destroyedWhileRunningStopsTheRun_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("the server confirms the stop") << true;
    QTest::newRow("the server does not confirm it") << false;
}

// Destroying a session with a run under way stops the run and waits for it, at
// most as long as an unconfirmed stop is given; a run given up ends on its own.
void TestScanSession::destroyedWhileRunningStopsTheRun()
{
    QFETCH(bool, confirmed);
    m_server.server.setFaults({.batchDelayMs = 600000, .ignoreAttention = !confirmed});
    ScanSession *scan = session();
    scan->setGiveUpMs(shortGiveUpMs);
    scan->start();
    QTRY_COMPARE(m_server.server.batches().size(), 1);
    QElapsedTimer timer;
    timer.start();
    delete scan;
    QVERIFY(timer.elapsed() < shortGiveUpMs + 1000);
    if (confirmed) {
        QCOMPARE(ScanWorker::alive(), 0);
        QTRY_COMPARE(m_server.server.attentions(), 1);
        return;
    }
    QVERIFY(timer.elapsed() >= shortGiveUpMs);
    QCOMPARE(ScanWorker::alive(), 1);
    m_server.server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(ScanWorker::alive(), 0, scanTimeoutMs);
    QTRY_COMPARE(BackgroundTask::unfinished(), 0);
    QCOMPARE(m_server.server.start(m_server.port), m_server.port);
}

QTEST_MAIN(TestScanSession)
#include "tst_scansession.moc"
