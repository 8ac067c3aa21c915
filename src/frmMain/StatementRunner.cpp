/*
 * Runs one statement at a time through m_wait, whose local event loop keeps the timers and
 * cancel() working, and reports progress by signals. cancel() asks the statement to stop and
 * starts m_confirmWait; if that runs out first, the wait is abandoned and run() ends as cancelled.
 */
#include "frmMain/StatementRunner.h"

#include "data/Cancellation.h"
#include "data/DatabaseError.h"
#include "frmMain/RunStatus.h"
#include "widgets/WaitCursor.h"

#include <QScopeGuard>

StatementRunner::StatementRunner(QObject *parent)
    : QObject(parent)
{
    m_confirmWait.setSingleShot(true);
    m_confirmWait.setInterval(Cancellation::confirmWaitMs);
    connect(&m_confirmWait, &QTimer::timeout, this, [this] { m_wait.abandon(); });
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // Once a stop is asked for, the tick must not write the running time over the cancelling
        // text.
        if (!m_cancelling)
            say(RunStatus::running(m_runTime.elapsed()));
    });
}

void StatementRunner::run(const std::function<void()> &work, const std::function<void()> &stop)
{
    // The connection belongs to the running statement until it ends.
    if (running())
        throw DatabaseError(QStringLiteral("Another statement is still running."));
    const WaitCursor wait;
    m_stop = stop;
    m_cancelling = false;
    emit runningChanged(true);
    m_runTime.start();
    m_tick.start();
    say(RunStatus::running(0));
    // Runs on return and on throw alike, after the last status was sent, so a listener to
    // runningChanged(false) already has the final text.
    const auto over = qScopeGuard([this] {
        m_tick.stop();
        m_confirmWait.stop();
        m_stop = nullptr;
        emit runningChanged(false);
    });
    bool ended = false;
    try {
        ended = m_wait.run(work);
    } catch (const DatabaseError &error) {
        // A cancelled statement leaves its message standing; another failure clears the status and
        // reaches the caller as the exception.
        say(error.cancelled() ? error.message() : QString());
        throw;
    } catch (...) {
        say(QString());
        throw;
    }
    if (!ended) {
        say(QStringLiteral("Cancelled.\nConnection closed."),
            QStringLiteral("The statement was cancelled; the server did not confirm in time, "
                           "so the connection was closed."));
        throw Cancellation::error();
    }
    say(QString());
}

void StatementRunner::cancel()
{
    if (!running() || m_cancelling)
        return;
    // Set before m_stop is called, so a repeated cancel() does nothing.
    m_cancelling = true;
    say(QStringLiteral("Cancelling\u2026"));
    m_stop();
    m_confirmWait.start();
}

void StatementRunner::say(const QString &brief, const QString &full)
{
    emit statusChanged(brief, full.isEmpty() ? brief : full);
}
