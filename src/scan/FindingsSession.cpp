/*
 * Runs the report as one background task. start resets the counters and gives the task copies of
 * its inputs and a shared Result; the task fills that Result, and runEnded moves it into the
 * members that workbook and failedAccounts show. While the task runs, it changes members of the
 * session only through post.
 */
#include "scan/FindingsSession.h"

#include "data/Cancellation.h"
#include "data/ValueText.h"
#include "scan/FindingsRun.h"
#include "scan/ScanText.h"

#include <QDateTime>

FindingsSession::FindingsSession(QString connectionString, QString server, QObject *parent)
    : Session(parent)
    , m_connectionString(std::move(connectionString))
    , m_server(std::move(server))
{
}

void FindingsSession::start(const QList<FindingsReport::ListedAccount> &accounts)
{
    // A second start would replace m_accounts and m_result under the run in progress.
    if (running())
        return;
    m_accounts = accounts;
    m_done = 0;
    m_failed = 0;
    // Cleared at once, so that a run that is stopped or fails does not leave the previous run's
    // workbook to be read.
    m_workbook = {};
    m_result = std::make_shared<Result>();
    const WorkbookSource source =
        FindingsReport::source(m_server, accounts, QDateTime::currentDateTime());
    // The work owns what it touches: a run given up ends with its connection.
    startRun([this, connectionString = m_connectionString, accounts, source,
              result = m_result](Cancellation &cancellation, const BackgroundTask::Post &post) {
        const QList<FindingsReport::AccountFindings> found = FindingsRun::read(
            connectionString, accounts, cancellation, [&](int done) {
                // This callback runs within the task, so m_done is not set here directly but in
                // the posted call.
                post([this, done] {
                    m_done = done;
                    emit progressed(done);
                });
            });
        // A stop asked after the last account was read is caught here, before the workbook is
        // built.
        if (cancellation.requested())
            throw Cancellation::error();
        for (const FindingsReport::AccountFindings &account : found)
            result->failed += account.error.isEmpty() ? 0 : 1;
        result->workbook = Workbook::build(FindingsReport::sheets(found, source));
    });
}

Session::End FindingsSession::runEnded(const std::exception_ptr &error)
{
    // The base class decides how the run ended; the result is taken over only for Finished, and
    // the reset below drops this object's share in either case.
    const End end = Session::runEnded(error);
    if (end.state == State::Finished) {
        m_workbook = std::move(m_result->workbook);
        m_failed = m_result->failed;
    }
    m_result.reset();
    return end;
}

QString FindingsSession::statusText() const
{
    const QString accounts = QStringLiteral("%1 of %2 accounts")
                                 .arg(ValueText::count(m_done), ValueText::count(total()));
    switch (state()) {
    case State::Idle:
        return {};
    case State::Running:
        return QStringLiteral("Reading the findings: ") + accounts + QStringLiteral("…");
    case State::Stopping:
        return QStringLiteral("Stopping the findings report…");
    case State::Finished:
        return m_failed == 0
                   ? QStringLiteral("The findings of %1 accounts were read.")
                         .arg(ValueText::count(total()))
                   : QStringLiteral("The findings of %1 accounts were read; %2 could not be"
                                    " read, and their rows say why.")
                         .arg(ValueText::count(total()), ValueText::count(m_failed));
    case State::Stopped:
        return QStringLiteral("The findings report was stopped after ") + accounts
               + QStringLiteral("; nothing was written.")
               + (stopGivenUp() ? ScanText::notConfirmed() : QString());
    case State::Failed:
        return QStringLiteral("The findings report failed; nothing was written: ") + message();
    }
    return {};
}
