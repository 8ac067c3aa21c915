/*
 * Runs one connection job at a time on a separate trial connection and hands the outcome to the
 * dialog's own connection when the run ends. The three public calls differ only in their task tag
 * and the work they pass to a common start routine. The trial and the found names are shared
 * between session and job.
 */
#include "DBConnect/DBConnectSession.h"

#include "FDUtils/DatabaseNames.h"

DBConnectSession::DBConnectSession(QObject *parent)
    : Session(parent)
{
    setGiveUpMs(0);
}

void DBConnectSession::prove(const QStringList &params)
{
    start(Task::Prove, params, [](Connection &trial, QString &) {
        trial.connect();
        trial.disconnect();
    });
}

void DBConnectSession::listDatabases(const QStringList &params, bool includeSystem)
{
    start(Task::ListDatabases, params, [includeSystem](Connection &trial, QString &names) {
        names = GetDatabaseNames(trial, includeSystem);
    });
}

void DBConnectSession::connectWith(const QStringList &params)
{
    start(Task::Connect, params, [](Connection &trial, QString &) { trial.connect(); });
}

void DBConnectSession::start(Task task, const QStringList &params,
                             std::function<void(Connection &trial, QString &names)> work)
{
    if (running())
        return;
    con.disconnect();
    con.setParams(params);
    // The job captures these shared pointers and not the session, so the objects it uses outlive a
    // session destroyed during the run.
    auto trial = std::make_shared<Connection>();
    trial->setParams(params);
    trial->setLoginTimeout(con.loginTimeout());
    auto found = std::make_shared<QString>();
    m_task = task;
    m_trial = trial;
    m_found = found;
    startRun([trial, found, work = std::move(work)](Cancellation &,
                                                    const BackgroundTask::Post &) {
        work(*trial, *found);
    });
}

Session::End DBConnectSession::runEnded(const std::exception_ptr &error)
{
    // Emptying the members drops the session's hold on the finished run.
    const std::shared_ptr<Connection> trial = std::exchange(m_trial, nullptr);
    const std::shared_ptr<QString> found = std::exchange(m_found, nullptr);
    // A proving run keeps its link to itself, leaving con disconnected. The other tasks hand
    // theirs over even when the run failed, whereas the names are replaced only on success.
    if (m_task != Task::Prove)
        con.adopt(trial->link());
    if (m_task == Task::ListDatabases && !error)
        m_names = *found;
    return Session::runEnded(error);
}
