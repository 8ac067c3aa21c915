/*
 * Runs one statement at a time while the caller waits in BackgroundWait, and reports its progress
 * as status texts. cancel() calls the statement's own stop function and starts the wait for
 * confirmation; if that runs out, the wait is abandoned and run() throws a cancellation error.
 */
#include "sessions/StatementSession.h"

#include "data/Cancellation.h"
#include "data/DatabaseError.h"

#include <QScopeGuard>

namespace {

// "Running 0:05 — Esc stops", for a statement under way for elapsedMs.
QString runningStatus(qint64 elapsedMs)
{
    // 65000 ms gives 65 seconds, shown as 1:05; a negative time counts as 0.
    const qint64 seconds = qMax<qint64>(elapsedMs, 0) / 1000;
    return QStringLiteral("Running %1:%2 \u2014 Esc stops")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

StatementSession::StatementSession(QObject *parent)
    : QObject(parent)
    , m_unconfirmed([this] { m_wait.abandon(); })
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // Once a stop is asked, the tick must not overwrite the cancelling text.
        if (!m_unconfirmed.waiting())
            say(runningStatus(m_runTime.elapsed()));
    });
}

void StatementSession::run(const std::function<void()> &work, const std::function<void()> &stop)
{
    // The connection belongs to the running statement until it ends.
    if (running())
        throw DatabaseError(QStringLiteral("Another statement is still running."));
    m_stop = stop;
    emit runningChanged(true);
    m_runTime.start();
    m_tick.start();
    say(runningStatus(0));
    // Runs on return and on throw alike, so the clock, the stop function and listeners are reset
    // however the statement ends.
    const auto over = qScopeGuard([this] {
        m_tick.stop();
        m_unconfirmed.confirmed();
        m_stop = nullptr;
        emit runningChanged(false);
    });
    bool ended = false;
    try {
        ended = m_wait.run(work);
    } catch (const DatabaseError &error) {
        // A cancelled statement leaves its message in the status; other errors clear it and reach
        // the caller as exceptions.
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

void StatementSession::cancel()
{
    // Repeated requests are ignored while the first one awaits its confirmation.
    if (!running() || m_unconfirmed.waiting())
        return;
    say(QStringLiteral("Cancelling\u2026"));
    m_stop();
    m_unconfirmed.asked();
}

void StatementSession::say(const QString &brief, const QString &full)
{
    emit statusChanged(brief, full.isEmpty() ? brief : full);
}
