#include "sessions/StatementSession.h"

#include "data/Cancellation.h"
#include "data/DatabaseError.h"

#include <QScopeGuard>

StatementSession::StatementSession(QObject *parent)
    : QObject(parent)
    , m_unconfirmed([this] { m_wait.abandon(); })
{
}

void StatementSession::run(const std::function<void()> &work, const std::function<void()> &stop)
{
    // The connection belongs to the running statement until it ends.
    if (running())
        throw DatabaseError(QStringLiteral("Another statement is still running."));
    m_stop = stop;
    emit runningChanged(true);
    say(QStringLiteral("Running \u2014 Esc stops"));
    const auto over = qScopeGuard([this] {
        m_unconfirmed.confirmed();
        m_stop = nullptr;
        emit runningChanged(false);
    });
    bool ended = false;
    try {
        ended = m_wait.run(work);
    } catch (const DatabaseError &error) {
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
