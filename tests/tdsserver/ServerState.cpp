/*
 * Holds the state that the server's connections share, with one mutex guarding the fields. Getters
 * hand out copies made under the lock, so callers work on snapshots; database() is the exception
 * and hands out a pointer. A connection's record is opened, updated by its id and finally closed,
 * which also calls the close log. The logs keep the newest TdsServer::maxLogEntries entries. The
 * mutex isn't recursive, so nothing called while it is held may come back into this class.
 */
#include "tdsserver/ServerState.h"

#include "tdsserver/TlsContext.h"

#include <stdexcept>

namespace tds {

ServerState::ServerState()
{
    // They get the ids 1 to 4 in this order, because addDatabase() numbers by position.
    for (const char *name : {"master", "tempdb", "model", "msdb"})
        addDatabase(QString::fromLatin1(name), DatabaseState::Online);
}

void ServerState::addLogin(const QString &user, const QString &password,
                           const QString &defaultDatabase)
{
    std::lock_guard lock(m_mutex);
    // The folded name is the key, so adding "SA" after "sa" replaces that account.
    m_accounts.insert(user.toCaseFolded(), Account{password, defaultDatabase});
}

std::optional<QString> ServerState::checkLogin(const QString &user,
                                               const QString &password) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_accounts.constFind(user.toCaseFolded());
    // An unknown user and a wrong password give the same empty result. Unlike the user name, the
    // password is compared case-sensitively.
    if (it == m_accounts.constEnd() || it->password != password)
        return std::nullopt;
    return it->defaultDatabase;
}

void ServerState::addDatabase(const QString &name, DatabaseState state, const QString &setUp)
{
    std::lock_guard lock(m_mutex);
    for (const auto &db : m_databases) {
        if (db->name().compare(name, Qt::CaseInsensitive) == 0)
            throw std::runtime_error("TdsServer: database " + name.toStdString()
                                     + " already exists");
    }
    auto db = std::make_unique<Database>(int(m_databases.size()) + 1, name, state);
    // Runs with m_mutex held, so other users of the state wait for the script. If it throws, the
    // new database is destroyed, the catalogue is unchanged and the id goes to the next one added.
    if (!setUp.isEmpty())
        db->exec(setUp);
    m_databases.push_back(std::move(db));
}

Database *ServerState::database(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    for (const auto &db : m_databases) {
        if (db->name().compare(name, Qt::CaseInsensitive) == 0)
            return db.get();
    }
    return nullptr;
}

QList<DatabaseInfo> ServerState::catalogue() const
{
    std::lock_guard lock(m_mutex);
    QList<DatabaseInfo> out;
    for (const auto &db : m_databases)
        out.append(DatabaseInfo{db->id(), db->name(), db->state()});
    return out;
}

void ServerState::setFaults(const Faults &faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

Faults ServerState::faults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults;
}

void ServerState::setEncryption(Encryption encryption)
{
    std::lock_guard lock(m_mutex);
    m_encryption = encryption;
}

void ServerState::setTls(std::shared_ptr<const TlsContext> context)
{
    const std::lock_guard lock(m_mutex);
    m_tls = std::move(context);
}

std::shared_ptr<const TlsContext> ServerState::tls() const
{
    {
        // The inner block releases the lock before TlsContext::standard() is called, so other
        // connections don't wait for it.
        const std::lock_guard lock(m_mutex);
        if (m_tls)
            return m_tls;
    }
    try {
        return TlsContext::standard();
    } catch (const std::runtime_error &) {
        return nullptr;
    }
}

Encryption ServerState::encryption() const
{
    std::lock_guard lock(m_mutex);
    return m_encryption;
}

int ServerState::openConnection()
{
    std::lock_guard lock(m_mutex);
    // m_connectionIds and m_connections are parallel lists: an id's position is its record's
    // position, so both must grow, shrink and clear together.
    m_connectionIds.append(m_nextConnection);
    m_connections.append(ConnectionRecord());
    if (m_connections.size() > TdsServer::maxLogEntries) {
        m_connectionIds.removeFirst();
        m_connections.removeFirst();
    }
    // Ids start at 0 and keep counting when old records are dropped.
    return m_nextConnection++;
}

void ServerState::updateConnection(int id, const ConnectionRecord &record)
{
    std::lock_guard lock(m_mutex);
    // A record that left the log (cleared, or too old) stays out.
    const qsizetype at = m_connectionIds.lastIndexOf(id);
    if (at >= 0)
        m_connections[at] = record;
}

void ServerState::closeConnection(int id, const ConnectionRecord &record)
{
    // The record is stored before the log is told, so a log that reads connections() sees the
    // final state if the record is still kept.
    updateConnection(id, record);
    std::function<void(int, const QString &)> log;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock and called outside it, so the log function may use this state
        // without deadlock, and may be replaced meanwhile.
        log = m_closeLog;
    }
    if (log)
        log(id + 1, record.closedBecause);
}

void ServerState::setCloseLog(std::function<void(int connection, const QString &why)> log)
{
    std::lock_guard lock(m_mutex);
    m_closeLog = std::move(log);
}

void ServerState::setLimits(const Limits &limits)
{
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

Limits ServerState::limits() const
{
    std::lock_guard lock(m_mutex);
    return m_limits;
}

QList<ConnectionRecord> ServerState::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

void ServerState::recordLogin(const LoginRecord &login)
{
    std::lock_guard lock(m_mutex);
    m_logins.append(login);
    // Entries come one at a time, so dropping one is enough to return to the limit.
    if (m_logins.size() > TdsServer::maxLogEntries)
        m_logins.removeFirst();
}

void ServerState::recordBatch(const QString &sql)
{
    std::lock_guard lock(m_mutex);
    m_batches.append(sql);
    if (m_batches.size() > TdsServer::maxLogEntries)
        m_batches.removeFirst();
}

void ServerState::recordSettings(const QString &sql)
{
    std::lock_guard lock(m_mutex);
    m_settingBatches.append(sql);
    if (m_settingBatches.size() > TdsServer::maxLogEntries)
        m_settingBatches.removeFirst();
}

void ServerState::recordAttention()
{
    std::lock_guard lock(m_mutex);
    ++m_attentions;
}

QList<LoginRecord> ServerState::logins() const
{
    std::lock_guard lock(m_mutex);
    return m_logins;
}

QStringList ServerState::batches() const
{
    std::lock_guard lock(m_mutex);
    return m_batches;
}

QStringList ServerState::settingBatches() const
{
    std::lock_guard lock(m_mutex);
    return m_settingBatches;
}

int ServerState::attentions() const
{
    std::lock_guard lock(m_mutex);
    return m_attentions;
}

void ServerState::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_logins.clear();
    m_batches.clear();
    m_settingBatches.clear();
    // m_nextConnection isn't reset: a connection still open keeps an id that no new one gets, and
    // its later updates find no record and are ignored.
    m_attentions = 0;
    m_connectionIds.clear();
    m_connections.clear();
}

} // namespace tds
