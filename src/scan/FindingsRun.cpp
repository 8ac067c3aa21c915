/*
 * Goes through the accounts in order and gives back one entry for each, be it findings or the
 * reason there are none. One DatabaseLink is carried from account to account and replaced when the
 * database changes; it remembers a failed login, so that neighbouring accounts of that database
 * cost one attempt. A cancelled run leaves by exception and gives back nothing.
 */
#include "scan/FindingsRun.h"

#include "allocations/AllocationsWorker.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"

#include <memory>

namespace FindingsRun {

namespace {

// The connection to one database and why its login failed, if it did.
class DatabaseLink
{
public:
    DatabaseLink(const QString &connectionString, const QString &database)
        : m_database(database)
    {
        m_connection.setConnectionString(Connection::withDatabase(connectionString, database));
        // A failed login is stored rather than thrown, so the constructor succeeds and the loop
        // can report it for each account of the database.
        try {
            m_connection.connect();
        } catch (const DatabaseError &error) {
            m_loginError = error.message();
        }
    }

    [[nodiscard]] const QString &database() const { return m_database; }
    [[nodiscard]] const QString &loginError() const { return m_loginError; }
    [[nodiscard]] Connection &connection() { return m_connection; }
    [[nodiscard]] Query &query() { return m_query; }

private:
    QString m_database;
    QString m_loginError;
    Connection m_connection;
    Query m_query{m_connection};   // goes before the connection it runs on
};

} // namespace

QList<FindingsReport::AccountFindings>
read(const QString &connectionString, const QList<FindingsReport::ListedAccount> &accounts,
     Cancellation &cancellation, const std::function<void(int done)> &progressed)
{
    QList<FindingsReport::AccountFindings> found;
    std::unique_ptr<DatabaseLink> link;
    for (int i = 0; i < accounts.size(); ++i) {
        if (cancellation.requested())
            throw Cancellation::error();
        const FindingsReport::ListedAccount &listed = accounts[i];
        // Just the previous database is compared: accounts ordered A, B, A would log in to A
        // twice.
        if (!link || link->database() != listed.database) {
            link.reset();   // one connection at a time
            link = std::make_unique<DatabaseLink>(connectionString, listed.database);
        }
        if (!link->loginError().isEmpty()) {
            found.append(FindingsReport::failed(listed, link->loginError()));
        } else {
            try {
                found.append(FindingsReport::of(
                    listed, AllocationsWorker::read(link->connection(), link->query(),
                                                    cancellation, listed.account.key,
                                                    listed.account.module)));
            } catch (const DatabaseError &error) {
                // An error that arrives after a stop was asked ends the run even when it is not
                // marked as cancelled; otherwise it would be recorded as the account's finding.
                if (error.cancelled() || cancellation.requested())
                    throw;
                found.append(FindingsReport::failed(listed, error.message()));
            }
        }
        progressed(i + 1);
    }
    return found;
}

} // namespace FindingsRun
