// The one kind of session, with works that stand in for statements: each waits on
// its cancellation (a server that confirms a stop) or on a flag only the test
// sets (one that does not). The stop's limit is short, so no case waits for the
// real one.

#include "data/Cancellation.h"
#include "data/DatabaseError.h"
#include "sessions/BackgroundTask.h"
#include "sessions/Session.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using State = Session::State;

constexpr int shortGiveUpMs = 100;

// A session whose work is given by the test; it counts the values the work posts.
class TestSession : public Session
{
public:
    using Session::Session;

    void start(Work work) { QVERIFY(startRun(std::move(work))); }
    bool startAgain(Work work) { return startRun(std::move(work)); }
    int posted = 0;
    int givenUp = 0;

protected:
    void runGivenUp() override { ++givenUp; }
};

// Waits until the released flag is set; cancellation sets it when the server
// confirms stops.
Session::Work held(std::shared_ptr<std::atomic<bool>> released, bool confirms)
{
    return [released, confirms](Cancellation &cancellation, const BackgroundTask::Post &) {
        while (!*released && !(confirms && cancellation.requested()))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (cancellation.requested())
            throw Cancellation::error();
    };
}

bool waitIdle(const Session &session)
{
    return QTest::qWaitFor([&] { return !session.running(); }, 5000);
}

} // namespace

class TestSessionBase : public QObject
{
    Q_OBJECT

private slots:
    void ends_data();
    void ends();
    void postsWhileRunning();
    void oneRunAtATime();
    void stop_data();
    void stop();
    void stopThen();
    void destroyedWhileRunning_data();
    void destroyedWhileRunning();
};

void TestSessionBase::ends_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("finished") << 0 << int(State::Finished) << QString();
    QTest::newRow("database error") << 1 << int(State::Failed)
                                    << QStringLiteral("Invalid object name 'Client'.");
    QTest::newRow("other exception, UTF-8")
        << 2 << int(State::Failed) << QStringLiteral("Speicher ersch\u00f6pft");
    QTest::newRow("cancelled by the work itself") << 3 << int(State::Stopped) << QString();
}

void TestSessionBase::ends()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(QString, message);
    TestSession session;
    QSignalSpy states(&session, &Session::stateChanged);
    session.start([kind](Cancellation &, const BackgroundTask::Post &) {
        if (kind == 1)
            throw DatabaseError(QStringLiteral("Invalid object name 'Client'."));
        if (kind == 2)
            throw std::runtime_error("Speicher ersch\xc3\xb6pft");
        if (kind == 3)
            throw Cancellation::error();
    });
    QCOMPARE(session.state(), State::Running);
    QVERIFY(waitIdle(session));
    QCOMPARE(int(session.state()), state);
    QCOMPARE(session.message(), message);
    QCOMPARE(states.size(), 2);
    QVERIFY(!session.stopGivenUp());
}

void TestSessionBase::postsWhileRunning()
{
    TestSession session;
    QList<int> seen;   // posts first, then the end
    connect(&session, &Session::stateChanged, &session, [&] { seen.append(-1); });
    session.start([&session, &seen](Cancellation &, const BackgroundTask::Post &post) {
        for (int i = 0; i < 3; ++i)
            post([&session, &seen, i] {
                ++session.posted;
                seen.append(i);
            });
    });
    QVERIFY(waitIdle(session));
    QCOMPARE(session.posted, 3);
    QCOMPARE(seen, (QList<int>{-1, 0, 1, 2, -1}));
}

void TestSessionBase::oneRunAtATime()
{
    TestSession session;
    auto released = std::make_shared<std::atomic<bool>>(false);
    session.start(held(released, true));
    QVERIFY(!session.startAgain([](Cancellation &, const BackgroundTask::Post &) {}));
    *released = true;
    QVERIFY(waitIdle(session));
    QCOMPARE(session.state(), State::Finished);
    QVERIFY(session.startAgain([](Cancellation &, const BackgroundTask::Post &) {}));
    QVERIFY(waitIdle(session));
}

void TestSessionBase::stop_data()
{
    QTest::addColumn<bool>("confirms");
    QTest::newRow("the server confirms") << true;
    QTest::newRow("the server does not confirm") << false;
}

// A confirmed stop ends the run as stopped; an unconfirmed one is given up after
// the session's limit, the work going on unobserved until it ends by itself.
void TestSessionBase::stop()
{
    QFETCH(bool, confirms);
    const int before = BackgroundTask::unfinished();
    auto released = std::make_shared<std::atomic<bool>>(false);
    {
        TestSession session;
        session.setGiveUpMs(shortGiveUpMs);
        QCOMPARE(session.giveUpMs(), shortGiveUpMs);
        session.stop();   // nothing runs: nothing happens
        QCOMPARE(session.state(), State::Idle);
        session.start(held(released, confirms));
        QElapsedTimer timer;
        timer.start();
        session.stop();
        QCOMPARE(session.state(), State::Stopping);
        QVERIFY(waitIdle(session));
        QCOMPARE(session.state(), State::Stopped);
        QCOMPARE(session.stopGivenUp(), !confirms);
        QCOMPARE(session.givenUp, confirms ? 0 : 1);
        QCOMPARE(session.message().isEmpty(), confirms);
        if (!confirms)
            QVERIFY(timer.elapsed() >= shortGiveUpMs);
    }
    if (!confirms)
        QCOMPARE(BackgroundTask::unfinished(), before + 1);   // still held
    *released = true;
    QVERIFY(QTest::qWaitFor([&] { return BackgroundTask::unfinished() == before; }, 5000));
}

void TestSessionBase::stopThen()
{
    TestSession session;
    int called = 0;
    session.stopThen([&] { ++called; });   // idle: at once
    QCOMPARE(called, 1);
    auto released = std::make_shared<std::atomic<bool>>(false);
    session.start(held(released, true));
    session.stopThen([&] { called += 10; });
    QCOMPARE(called, 1);
    QVERIFY(waitIdle(session));
    QCOMPARE(called, 11);
    QCOMPARE(session.state(), State::Stopped);
}

void TestSessionBase::destroyedWhileRunning_data()
{
    stop_data();
}

// Destroyed with a run under way, the session stops it and waits no longer than a
// stop waits; a work that does not end by then ends unobserved.
void TestSessionBase::destroyedWhileRunning()
{
    QFETCH(bool, confirms);
    const int before = BackgroundTask::unfinished();
    auto released = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer timer;
    {
        TestSession session;
        session.setGiveUpMs(shortGiveUpMs);
        session.start(held(released, confirms));
        timer.start();
    }
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(BackgroundTask::unfinished(), before + (confirms ? 0 : 1));
    *released = true;
    QVERIFY(QTest::qWaitFor([&] { return BackgroundTask::unfinished() == before; }, 5000));
}

QTEST_GUILESS_MAIN(TestSessionBase)
#include "tst_session.moc"
