#pragma once

#include "data/Connection.h"
#include "sessions/Session.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The connection dialog's work with the server, off the dialog's thread and one
// at a time: proving a parameter list ("OK"), the database list, and connecting
// con (the "Other" page's editor). Each first disconnects con and gives it the
// list; it then works on a connection of its own, so that a dialog that closes
// can leave it behind. The database list and the connect leave con connected on
// the link they made.
//
// A login cannot be stopped: a session destroyed with one under way (its dialog
// closed meanwhile) leaves it behind at once, to end unobserved.
class DBConnectSession : public Session
{
    Q_OBJECT
public:
    enum class Task { None, Prove, ListDatabases, Connect };
    Q_ENUM(Task)

    explicit DBConnectSession(QObject *parent = nullptr);

    Connection con;   // the dialog's own connection

    // Each does nothing while a run is under way.
    void prove(const QStringList &params);   // connects once, then disconnects
    void listDatabases(const QStringList &params, bool includeSystem);   // GetDatabaseNames
    void connectWith(const QStringList &params);

    // What the run under way, or the last one, does.
    [[nodiscard]] Task task() const { return m_task; }
    // The last database list: one name a line, each followed by CR LF.
    [[nodiscard]] const QString &databaseNames() const { return m_names; }

protected:
    End runEnded(const std::exception_ptr &error) override;

private:
    void start(Task task, const QStringList &params,
               std::function<void(Connection &trial, QString &names)> work);

    Task m_task = Task::None;
    std::shared_ptr<Connection> m_trial;   // the connection of the run under way
    std::shared_ptr<QString> m_found;      // what its database list found
    QString m_names;
};
