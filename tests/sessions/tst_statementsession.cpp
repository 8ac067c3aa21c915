// The statement session with works that stand in for statements: each waits on a
// flag that its stop sets (a server that confirms a cancel) or that only the test
// sets (one that does not).

#include "data/Cancellation.h"
#include "data/DatabaseError.h"
#include "sessions/BackgroundTask.h"
#include "sessions/StatementSession.h"
#include "sessions/UnconfirmedStop.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A statement that runs until released; cancelling releases it when confirmed.
struct HeldStatement
{
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

    [[nodiscard]] std::function<void()> work() const
    {
        return [released = released, cancelled = cancelled] {
            while (!*released)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (*cancelled)
                throw Cancellation::error();
        };
    }
    [[nodiscard]] std::function<void()> stop(bool confirmed) const
    {
        return [released = released, cancelled = cancelled, confirmed] {
            *cancelled = true;
            if (confirmed)
                *released = true;
        };
    }
};

// What run() threw: empty when nothing, else the message and whether it was a cancel.
QString outcomeOf(StatementSession &session, const std::function<void()> &work,
                  const std::function<void()> &stop)
{
    try {
        session.run(work, stop);
    } catch (const DatabaseError &error) {
        return (error.cancelled() ? QStringLiteral("cancelled: ") : QString()) + error.message();
    }
    return {};
}

} // namespace

class TestStatementSession : public QObject
{
    Q_OBJECT

private slots:
    void endsAndFails();
    void cancel_data();
    void cancel();
    void oneAtATime();
};

void TestStatementSession::endsAndFails()
{
    StatementSession session;
    QSignalSpy running(&session, &StatementSession::runningChanged);
    QCOMPARE(outcomeOf(session, [] {}, [] {}), QString());
    QCOMPARE(outcomeOf(session, [] { throw DatabaseError(QStringLiteral("Invalid object")); },
                       [] {}),
             QStringLiteral("Invalid object"));
    QCOMPARE(running.size(), 4);
    QVERIFY(!session.running());
    session.cancel();   // nothing runs: nothing happens
}

void TestStatementSession::cancel_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("status");
    QTest::newRow("confirmed") << true << "The statement was cancelled.";
    QTest::newRow("not confirmed") << false << "Cancelled.\nConnection closed.";
}

// Esc stops the statement; one the server does not confirm is given up after the
// limit, and the work goes on unobserved until it is let go of.
void TestStatementSession::cancel()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, status);
    StatementSession session;
    QSignalSpy said(&session, &StatementSession::statusChanged);
    const HeldStatement held;
    QTimer::singleShot(50, &session, [&session] {
        session.cancel();
        session.cancel();   // once is enough
    });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(outcomeOf(session, held.work(), held.stop(confirmed)),
             QStringLiteral("cancelled: The statement was cancelled."));
    QVERIFY(!session.running());
    // A coarse timer may fire a twentieth early.
    QVERIFY(confirmed ? timer.elapsed() < UnconfirmedStop::confirmWaitMs
                      : timer.elapsed() >= UnconfirmedStop::confirmWaitMs * 9 / 10);
    QCOMPARE(said.last().at(0).toString(), status);
    QCOMPARE(said.at(1).at(0).toString(), QStringLiteral("Cancelling\u2026"));
    *held.released = true;
    QTRY_COMPARE(BackgroundTask::unfinished(), 0);
}

void TestStatementSession::oneAtATime()
{
    StatementSession session;
    const HeldStatement held;
    QString second;
    QTimer::singleShot(50, &session, [&] {
        second = outcomeOf(session, [] {}, [] {});
        *held.released = true;
    });
    QCOMPARE(outcomeOf(session, held.work(), held.stop(true)), QString());
    QCOMPARE(second, QStringLiteral("Another statement is still running."));
}

QTEST_MAIN(TestStatementSession)
#include "tst_statementsession.moc"
