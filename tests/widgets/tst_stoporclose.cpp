// The keys and the closing of a window whose work runs in a session, with works
// that stand in for a statement: one the server stops when asked, one it keeps
// (its stop is given up after a short limit).

#include "data/Cancellation.h"
#include "sessions/BackgroundTask.h"
#include "sessions/Session.h"
#include "widgets/StopOrClose.h"

#include <QPointer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using State = Session::State;

// A session whose one work waits until the test releases it or, when the server
// confirms stops, until it is cancelled.
class HeldSession : public Session
{
public:
    using Session::Session;

    void start(bool confirms)
    {
        QVERIFY(startRun([released = released, confirms](Cancellation &cancellation,
                                                         const BackgroundTask::Post &) {
            while (!*released && !(confirms && cancellation.requested()))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (cancellation.requested())
                throw Cancellation::error();
        }));
    }

    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
};

} // namespace

class TestStopOrClose : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void closeBoxStopsFirst();
};

void TestStopOrClose::keys_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("confirms");
    QTest::addColumn<QKeySequence>("first");
    QTest::addColumn<bool>("closedAtOnce");   // by the first key, nothing running
    QTest::addColumn<bool>("secondEsc");      // pressed while the stop is awaited
    const QKeySequence esc(Qt::Key_Escape);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    QTest::newRow("Esc, nothing runs: closes") << false << true << esc << true << false;
    QTest::newRow("Ctrl+W, nothing runs: closes") << false << true << ctrlW << true << false;
    QTest::newRow("Esc while running: stops, the window stays")
        << true << true << esc << false << false;
    QTest::newRow("Ctrl+W while running: stops, then closes")
        << true << true << ctrlW << false << false;
    QTest::newRow("Esc, then Esc while the stop is awaited: closes once stopped")
        << true << false << esc << false << true;
}

void TestStopOrClose::keys()
{
    QFETCH(bool, running);
    QFETCH(bool, confirms);
    QFETCH(QKeySequence, first);
    QFETCH(bool, closedAtOnce);
    QFETCH(bool, secondEsc);
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *session = new HeldSession(window);
    session->setGiveUpMs(100);
    StopOrClose::attach(window, session);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto released = session->released;
    if (running)
        session->start(confirms);

    QTest::keySequence(window, first);
    if (closedAtOnce) {
        QTRY_VERIFY(window.isNull());
        return;
    }
    QCOMPARE(session->state(), State::Stopping);
    QVERIFY(window->isVisible());
    if (secondEsc)
        QTest::keyClick(window, Qt::Key_Escape);
    const bool closes = secondEsc || first != QKeySequence(Qt::Key_Escape);
    if (closes) {
        QTRY_VERIFY(window.isNull());
    } else {
        QTRY_COMPARE(session->state(), State::Stopped);
        QVERIFY(window->isVisible());
        delete window;
    }
    *released = true;
    QTRY_COMPARE(BackgroundTask::unfinished(), 0);
}

// The window's close box (or any close()) while the work runs: refused until the
// work has stopped, then the window goes.
void TestStopOrClose::closeBoxStopsFirst()
{
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *session = new HeldSession(window);
    StopOrClose::attach(window, session);
    window->show();
    session->start(true);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QCOMPARE(session->state(), State::Stopping);
    QTRY_VERIFY(window.isNull());
}

QTEST_MAIN(TestStopOrClose)
#include "tst_stoporclose.moc"
