#include "scan/ServerDatabases.h"

#include "FDUtils/DatabaseNames.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "scan/ScanPairs.h"
#include "sessions/BackgroundTask.h"

ServerDatabases::ServerDatabases(const QString &connectionString, QObject *parent)
    : QObject(parent)
    , m_connectionString(ConnectionString::withDatabase(connectionString, QStringLiteral("master")))
{
}

ServerDatabases::~ServerDatabases()
{
    if (m_run)
        m_run->abandon();
}

void ServerDatabases::read()
{
    if (m_run)
        return;
    auto names = std::make_shared<QString>();
    m_run = BackgroundTask::start(
        this,
        [connectionString = m_connectionString, names](const BackgroundTask::Post &) {
            Connection connection;
            connection.setConnectionString(connectionString);
            *names = GetDatabaseNames(connection, false);
        },
        [this, names](std::exception_ptr error) {
            m_run.reset();
            if (!error) {
                emit listed(names->split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const DatabaseError &e) {
                emit failed(e.message());
            } catch (const std::exception &e) {
                emit failed(QString::fromLocal8Bit(e.what()));
            }
        });
}
