/*
 * Reads a server's database names in a background run as one text and splits it into a list when
 * asked.
 */
#include "scan/ServerDatabases.h"

#include "FDUtils/DatabaseNames.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"

ServerDatabases::ServerDatabases(const QString &connectionString, QObject *parent)
    : Session(parent)
    , m_connectionString(
          ConnectionString::withDatabase(connectionString, QStringLiteral("master")))
{
}

void ServerDatabases::read()
{
    if (running())
        return;
    // A new string for each run: work that was given up may still write to its own copy, not to
    // the names of a later run.
    m_names = std::make_shared<QString>();
    startRun([connectionString = m_connectionString, names = m_names](
                 Cancellation &cancellation, const BackgroundTask::Post &) {
        Connection connection;
        connection.setConnectionString(connectionString);
        connection.connect();
        // A stop asked for while the login went on ends the run here.
        if (cancellation.requested())
            throw Cancellation::error();
        *names = GetDatabaseNames(connection, false);
    });
}

QStringList ServerDatabases::databases() const
{
    // Before the end the worker may still be writing the string, and before the first run the
    // pointer is null.
    if (state() != State::Finished)
        return {};
    return m_names->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
